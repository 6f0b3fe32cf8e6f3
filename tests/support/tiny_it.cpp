// Tiny IT writer: 0xC0-byte header, orders, sample header offsets, pattern
// offsets, one 0x50-byte sample header, packed patterns, sample data.
// All multi-byte fields little-endian.
#include "support/tiny_it.h"

#include <cstring>

static void put16(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

static void put32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    put16(out, at, v & 0xFFFF);
    put16(out, at + 2, v >> 16);
}

static void put_text(std::vector<uint8_t>& out, size_t at, const char* text)
{
    std::memcpy(out.data() + at, text, std::strlen(text));
}

constexpr size_t HEADER_SIZE = 0xC0;
constexpr size_t SAMPLE_HEADER_SIZE = 0x50;
constexpr int SAMPLE_LENGTH = 64;  // one period of a square wave, looped

static std::vector<uint8_t> pack_pattern(const TinyItPattern& pattern)
{
    std::vector<uint8_t> data;
    for (int row = 0; row < pattern.rows; ++row) {
        for (const TinyItCell& cell : pattern.cells) {
            if (cell.row != row) {
                continue;
            }
            uint8_t mask = 0;
            if (cell.note != 0) mask |= 1;
            if (cell.instrument != 0) mask |= 2;
            if (cell.effect != 0) mask |= 8;
            data.push_back(static_cast<uint8_t>((cell.channel + 1) | 0x80));  // a mask byte follows
            data.push_back(mask);
            if (mask & 1) data.push_back(cell.note);
            if (mask & 2) data.push_back(cell.instrument);
            if (mask & 8) {
                data.push_back(cell.effect);
                data.push_back(cell.param);
            }
        }
        data.push_back(0);  // end of row
    }
    return data;
}

std::vector<uint8_t> write_tiny_it(const TinyIt& module)
{
    std::vector<uint8_t> orders = module.orders;
    orders.push_back(IT_ORDER_END);
    const size_t order_count = orders.size();
    const size_t pattern_count = module.patterns.size();

    std::vector<uint8_t> out(HEADER_SIZE + order_count + 4 * (1 + pattern_count), 0);
    put_text(out, 0x00, "IMPM");
    put_text(out, 0x04, "tiny");
    put16(out, 0x1E, 0x1004);        // row highlights
    put16(out, 0x20, static_cast<uint32_t>(order_count));
    put16(out, 0x22, 0);             // instruments
    put16(out, 0x24, 1);             // samples
    put16(out, 0x26, static_cast<uint32_t>(pattern_count));
    put16(out, 0x28, 0x0214);        // made with / compatible with 2.14
    put16(out, 0x2A, 0x0214);
    put16(out, 0x2C, 0x0009);        // stereo, linear slides, sample mode
    out[0x30] = 128;                 // global volume
    out[0x31] = 48;                  // mix volume
    out[0x32] = static_cast<uint8_t>(module.speed);
    out[0x33] = static_cast<uint8_t>(module.tempo);
    out[0x34] = 128;                 // stereo separation
    for (int c = 0; c < 64; ++c) {
        out[0x40 + c] = c < module.channels ? 32 : 32 + 128;  // centre; +128 disables
        out[0x80 + c] = 64;
    }
    std::memcpy(out.data() + HEADER_SIZE, orders.data(), order_count);

    const size_t sample_offset_at = HEADER_SIZE + order_count;
    const size_t pattern_offsets_at = sample_offset_at + 4;

    // Sample header.
    const size_t sample_header = out.size();
    put32(out, sample_offset_at, static_cast<uint32_t>(sample_header));
    out.resize(out.size() + SAMPLE_HEADER_SIZE, 0);
    put_text(out, sample_header, "IMPS");
    out[sample_header + 0x11] = 64;    // global volume
    out[sample_header + 0x12] = 0x11;  // has data, looped, 8 bit
    out[sample_header + 0x13] = 64;    // volume
    out[sample_header + 0x2E] = 0x01;  // signed samples
    put32(out, sample_header + 0x30, SAMPLE_LENGTH);
    put32(out, sample_header + 0x34, 0);
    put32(out, sample_header + 0x38, SAMPLE_LENGTH);
    put32(out, sample_header + 0x3C, 8363);

    for (size_t p = 0; p < pattern_count; ++p) {
        const TinyItPattern& pattern = module.patterns[p];
        std::vector<uint8_t> packed = pack_pattern(pattern);
        const size_t at = out.size();
        put32(out, pattern_offsets_at + 4 * p, static_cast<uint32_t>(at));
        out.resize(out.size() + 8, 0);
        put16(out, at, static_cast<uint32_t>(packed.size()));
        put16(out, at + 2, static_cast<uint32_t>(pattern.rows));
        out.insert(out.end(), packed.begin(), packed.end());
    }

    put32(out, sample_header + 0x48, static_cast<uint32_t>(out.size()));
    for (int i = 0; i < SAMPLE_LENGTH; ++i) {
        out.push_back(i < SAMPLE_LENGTH / 2 ? 0x40 : 0xC0);  // +64 / -64
    }
    return out;
}

TinyItCell tiny_it_note(int row, int channel)
{
    TinyItCell cell{row, channel};
    cell.note = IT_NOTE_C5;
    cell.instrument = 1;
    return cell;
}

TinyItCell tiny_it_sync(int row, int channel, int x)
{
    TinyItCell cell{row, channel};
    cell.effect = IT_EFFECT_S;
    cell.param = static_cast<uint8_t>(0x20 | (x & 0x0F));
    return cell;
}

void tiny_it_reach_show_end(TinyIt& module)
{
    const uint8_t last = static_cast<uint8_t>(module.patterns.size());
    TinyItPattern end;
    end.rows = 128;
    module.patterns.push_back(end);
    while (module.orders.size() < 37) {
        module.orders.push_back(0);
    }
    module.orders.push_back(last);
}
