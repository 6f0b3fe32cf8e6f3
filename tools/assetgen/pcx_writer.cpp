// PCX writing: median-cut quantiser over the picture's own colours, nearest
// palette entry per colour, and the run-length encoder.
#include "assetgen/pcx_writer.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/numeric.h"

namespace {

// One distinct colour of the picture; count is the number of pixels that have it and serves as its
// weight in scores, medians and means.
struct ColourCount {
    Pixel colour;
    uint32_t count;
};

// Half-open, begin included and end not. The boxes together cover the list without overlap, so
// sorting inside one leaves the others' ranges valid.
struct Box {
    size_t begin, end;  // range in the sorted colour list
};

// c picks a byte from the low end: for 0x0A8010, channel 1 is 0x80. box_mean hands its means to
// make_pixel in this same order.
int channel(Pixel p, int c) { return static_cast<int>((p >> (8 * c)) & 0xFF); }

// Finds the lowest and highest value per channel, unweighted, and returns the channel with the
// widest gap; the strict comparison below keeps green on a tie.
int box_longest_channel(const std::vector<ColourCount>& colours, const Box& box, int* spread)
{
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    for (size_t i = box.begin; i < box.end; ++i) {
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], channel(colours[i].colour, c));
            hi[c] = std::max(hi[c], channel(colours[i].colour, c));
        }
    }
    int best = 1;  // green first on ties: the eye is most sensitive to it
    for (int c : {0, 2}) {
        if (hi[c] - lo[c] > hi[best] - lo[best]) best = c;
    }
    *spread = hi[best] - lo[best];
    return best;
}

// Pixel-weighted mean, rounded to nearest: values 10 (3 pixels) and 20 (1 pixel) give 50 / 4 =
// 12.5, stored as 13. The box must not be empty, or this divides by zero.
Pixel box_mean(const std::vector<ColourCount>& colours, const Box& box)
{
    double sum[3] = {0, 0, 0}, n = 0;
    for (size_t i = box.begin; i < box.end; ++i) {
        for (int c = 0; c < 3; ++c) sum[c] += static_cast<double>(channel(colours[i].colour, c)) * colours[i].count;
        n += colours[i].count;
    }
    int v[3];
    for (int c = 0; c < 3; ++c) v[c] = clamp_channel(static_cast<int>(sum[c] / n + 0.5));
    return make_pixel(v[0], v[1], v[2]);
}

// Splits the colour list into at most `wanted` boxes; each split cuts the box
// with the widest channel spread (weighted by its pixel count) at its median.
std::vector<Pixel> median_cut(std::vector<ColourCount> colours, size_t wanted)
{
    std::vector<Box> boxes{{0, colours.size()}};
    while (boxes.size() < wanted) {
        // An index past the end means that no box has been picked yet.
        size_t pick = boxes.size();
        double pick_score = 0;
        int pick_channel = 0;
        for (size_t b = 0; b < boxes.size(); ++b) {
            if (boxes[b].end - boxes[b].begin < 2) continue;
            int spread = 0;
            int c = box_longest_channel(colours, boxes[b], &spread);
            uint64_t n = 0;
            for (size_t i = boxes[b].begin; i < boxes[b].end; ++i) n += colours[i].count;
            // Spread counts more than population: spread 40 over 100 pixels scores 1600 * 10 =
            // 16000, ahead of spread 10 over 10000 pixels with 100 * 100 = 10000.
            double score = static_cast<double>(spread) * static_cast<double>(spread) * std::sqrt(static_cast<double>(n));
            if (spread > 0 && score > pick_score) {
                pick_score = score;
                pick = b;
                pick_channel = c;
            }
        }
        // Each box is down to a single colour, so the palette comes out shorter than wanted.
        if (pick == boxes.size()) break;
        Box box = boxes[pick];
        int c = pick_channel;
        // The tie-break on the whole colour gives distinct colours one fixed order; std::sort is
        // not stable, so the cut could otherwise vary between libraries.
        std::sort(colours.begin() + static_cast<long>(box.begin), colours.begin() + static_cast<long>(box.end),
                  [c](const ColourCount& a, const ColourCount& b) {
                      int va = channel(a.colour, c), vb = channel(b.colour, c);
                      return va != vb ? va < vb : a.colour < b.colour;
                  });
        uint64_t total = 0;
        for (size_t i = box.begin; i < box.end; ++i) total += colours[i].count;
        uint64_t half = 0;
        size_t cut = box.begin + 1;
        // Stopping before the last colour keeps both halves non-empty. Counts 1, 1, 6 never reach
        // half of 8 in the loop, so the cut falls before the 6; counts 5, 1, 1, 1 cut after the
        // first.
        for (size_t i = box.begin; i < box.end - 1; ++i) {
            half += colours[i].count;
            cut = i + 1;
            if (2 * half >= total) break;
        }
        boxes[pick] = {box.begin, cut};
        boxes.push_back({cut, box.end});
    }
    std::vector<Pixel> palette;
    for (const Box& b : boxes) palette.push_back(box_mean(colours, b));
    return palette;
}

// Squared, so only good for comparing; the largest value, 9 * 255 * 255 = 585225, fits an int.
int distance2(Pixel a, Pixel b)
{
    int d = 0;
    // Weighted towards green, as the eye sees it.
    static const int weight[3] = {3, 4, 2};
    for (int c = 0; c < 3; ++c) {
        int e = channel(a, c) - channel(b, c);
        d += weight[c] * e * e;
    }
    return d;
}

}  // namespace

void quantise(const std::vector<Pixel>& pixels, const PcxOptions& options,
              std::vector<uint8_t>* indices, std::vector<Pixel>* palette)
{
    // The top byte is masked off here and again in the final lookup, so both use the same key. The
    // map's sorted order keeps the result repeatable.
    std::map<Pixel, uint32_t> histogram;
    for (Pixel p : pixels) ++histogram[p & 0xFFFFFF];

    // Fixed entries: black at 0, then the keys; key entries only take their own colour.
    std::vector<Pixel> fixed{0};
    // Black and repeated keys take no second slot. Keys are compared unmasked, so their top byte
    // must be zero to match a histogram colour.
    for (Pixel k : options.keys) {
        if (std::find(fixed.begin(), fixed.end(), k) == fixed.end()) fixed.push_back(k);
    }
    std::vector<ColourCount> rest;
    for (const auto& [colour, count] : histogram) {
        if (std::find(fixed.begin(), fixed.end(), colour) == fixed.end()) rest.push_back({colour, count});
    }

    palette->assign(fixed.begin(), fixed.end());
    // Needs fewer than 256 fixed entries: the subtraction is unsigned, and median_cut returns at
    // least one colour even when asked for none.
    size_t free_slots = 256 - fixed.size();
    if (rest.size() <= free_slots) {
        for (const ColourCount& c : rest) palette->push_back(c.colour);  // exact, in colour order
    } else {
        std::vector<Pixel> cut = median_cut(rest, free_slots);
        std::sort(cut.begin(), cut.end());
        palette->insert(palette->end(), cut.begin(), cut.end());
    }
    // Taken before the padding, so the search below skips the filler entries.
    size_t used = palette->size();
    palette->resize(256, 0);

    std::map<Pixel, uint8_t> lookup;
    for (const auto& [colour, count] : histogram) {
        (void)count;
        size_t best = 0;
        int best_d = -1;
        for (size_t i = 0; i < used; ++i) {
            // Index 0 is not treated as a key, so dark colours may still map to black.
            bool is_key = i > 0 && i < fixed.size();
            if (is_key && (*palette)[i] != colour) continue;
            int d = distance2(colour, (*palette)[i]);
            // Strict, so the lowest index wins a tie.
            if (best_d < 0 || d < best_d) {
                best_d = d;
                best = i;
            }
        }
        lookup[colour] = static_cast<uint8_t>(best);
    }
    indices->resize(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i) (*indices)[i] = lookup[pixels[i] & 0xFFFFFF];
}

// Expects width * height indices and a palette of 256 entries, as quantise delivers them.
std::vector<uint8_t> encode_pcx(int width, int height, const std::vector<uint8_t>& indices,
                                const std::vector<Pixel>& palette)
{
    std::vector<uint8_t> out(128, 0);
    auto put16 = [&out](size_t at, int v) {
        out[at] = static_cast<uint8_t>(v & 0xFF);
        out[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
    };
    out[0] = 10;  // manufacturer
    out[1] = 5;   // version 3.0 with a 256-colour palette
    out[2] = 1;   // run-length encoding
    out[3] = 8;   // bits per pixel
    put16(4, 0);  // Xmin
    put16(6, 0);  // Ymin
    // The header holds the last coordinate, not the size: width 320 is stored as 319.
    put16(8, width - 1);
    put16(10, height - 1);
    put16(12, 72);  // dots per inch
    put16(14, 72);
    out[65] = 1;  // planes
    put16(66, width);  // bytes per line
    put16(68, 1);      // colour palette
    for (int y = 0; y < height; ++y) {
        // Runs start afresh on each line and never cross into the next.
        const uint8_t* line = indices.data() + static_cast<size_t>(y) * width;
        int x = 0;
        while (x < width) {
            int run = 1;
            while (x + run < width && run < 63 && line[x + run] == line[x]) ++run;
            // A byte with its top two bits set is a count in its low six bits, hence the limit of
            // 63. Seventy equal pixels of value 5 become 255, 5, 199, 5; a lone 200 becomes 193,
            // 200.
            if (run > 1 || line[x] >= 192) out.push_back(static_cast<uint8_t>(192 + run));
            out.push_back(line[x]);
            x += run;
        }
    }
    out.push_back(12);
    for (int i = 0; i < 256; ++i) {
        out.push_back(static_cast<uint8_t>(pixel_r(palette[i])));
        out.push_back(static_cast<uint8_t>(pixel_g(palette[i])));
        out.push_back(static_cast<uint8_t>(pixel_b(palette[i])));
    }
    return out;
}

std::vector<uint8_t> make_pcx(int width, int height, const std::vector<Pixel>& pixels, const PcxOptions& options)
{
    std::vector<uint8_t> indices;
    std::vector<Pixel> palette;
    quantise(pixels, options, &indices, &palette);
    return encode_pcx(width, height, indices, palette);
}
