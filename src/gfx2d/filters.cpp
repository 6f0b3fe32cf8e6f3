// Fade, brighten and blur on packed words: channels are masked in place so
// their sums stay in their own bit ranges and never carry.
#include "gfx2d/filters.h"

#include "core/globals.h"

void fade_frame(Pixel* frame, int32_t amount)
{
    if (amount < 0) {
        return;
    }
    if (amount > 255) {
        amount = 255;
    }
    const int32_t a = amount;
    for (int i = 0; i < FRAME_SIZE; ++i) {
        Pixel p = frame[i];
        int32_t r = static_cast<int32_t>(p & 0xff) - a;
        int32_t g = static_cast<int32_t>(p & 0xff00) - (a << 8);
        int32_t b = static_cast<int32_t>(p & 0xff0000) - (a << 16);
        frame[i] = (r < 0 ? 0u : static_cast<Pixel>(r)) | (g < 0 ? 0u : static_cast<Pixel>(g)) |
                   (b < 0 ? 0u : static_cast<Pixel>(b));
    }
}

void brighten_frame(Pixel* frame, int32_t amount)
{
    if (amount < 0) {
        return;
    }
    if (amount > 255) {
        amount = 255;
    }
    const uint32_t a = static_cast<uint32_t>(amount);
    for (int i = 0; i < FRAME_SIZE; ++i) {
        Pixel p = frame[i];
        uint32_t r = (p & 0xff) + a;
        uint32_t g = (p & 0xff00) + (a << 8);
        uint32_t b = (p & 0xff0000) + (a << 16);
        frame[i] = (r > 0xff ? 0xffu : r) | (g > 0xff00 ? 0xff00u : g) |
                   (b > 0xff0000 ? 0xff0000u : b);
    }
}

// floor(n / 3) for the channel sums here (n < 2^26), exact: high half of n * 0x55555556.
static inline uint32_t div3(uint32_t n)
{
    return static_cast<uint32_t>((static_cast<uint64_t>(n) * 0x55555556u) >> 32);
}

// Halves (neighbours' share + centre) per channel in one shift: green and blue
// drop the low bit that would otherwise slide into the channel below.
static inline Pixel halve_sum(uint32_t r, uint32_t g, uint32_t b)
{
    return ((r & 0x1ff) | (g & 0x1fe00) | (b & 0x1fe0000)) >> 1;
}

// Interior: (sum4 >> 2 + centre) >> 1 = floor((sum4 + 4 centre) / 8).
static inline Pixel blur4(Pixel l, Pixel rt, Pixel u, Pixel d, Pixel c)
{
    uint32_t r = ((l & 0xff) + (rt & 0xff) + (u & 0xff) + (d & 0xff)) >> 2;
    uint32_t g = (((l & 0xff00) + (rt & 0xff00) + (u & 0xff00) + (d & 0xff00)) >> 2) & 0xff00;
    uint32_t b = (((l & 0xff0000) + (rt & 0xff0000) + (u & 0xff0000) + (d & 0xff0000)) >> 2) & 0xff0000;
    return halve_sum(r + (c & 0xff), g + (c & 0xff00), b + (c & 0xff0000));
}

// Edges: (floor(sum3 / 3) + centre) >> 1 = floor((sum3 + 3 centre) / 6).
static inline Pixel blur3(Pixel a, Pixel b2, Pixel d, Pixel c)
{
    uint32_t r = div3((a & 0xff) + (b2 & 0xff) + (d & 0xff));
    uint32_t g = div3(((a & 0xff00) + (b2 & 0xff00) + (d & 0xff00)) >> 8) << 8;
    uint32_t b = div3(((a & 0xff0000) + (b2 & 0xff0000) + (d & 0xff0000)) >> 16) << 16;
    return halve_sum(r + (c & 0xff), g + (c & 0xff00), b + (c & 0xff0000));
}

void blur_frame(Pixel* frame)
{
    Pixel* s = g_scratch;
    for (int i = 0; i < FRAME_SIZE; ++i) {
        s[i] = frame[i];
    }
    constexpr int W = FRAME_W;
    for (int y = 1; y < FRAME_H - 1; ++y) {
        for (int x = 1; x < W - 1; ++x) {
            int i = y * W + x;
            frame[i] = blur4(s[i - 1], s[i + 1], s[i - W], s[i + W], s[i]);
        }
    }
    for (int x = 1; x < W - 1; ++x) {
        int top = x;
        int bottom = (FRAME_H - 1) * W + x;
        frame[top] = blur3(s[top - 1], s[top + 1], s[top + W], s[top]);
        frame[bottom] = blur3(s[bottom - 1], s[bottom + 1], s[bottom - W], s[bottom]);
    }
    for (int y = 1; y < FRAME_H - 1; ++y) {
        int left = y * W;
        int right = y * W + W - 1;
        frame[left] = blur3(s[left - W], s[left + W], s[left + 1], s[left]);
        frame[right] = blur3(s[right - W], s[right + W], s[right - 1], s[right]);
    }
    // The four corners keep their values.
}
