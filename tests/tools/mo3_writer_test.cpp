// MO3 writer: the LZ compressor and the delta packer against the decoders
// in support/mo3_decoder.h, and the music chunk's fixed layout.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "assetgen/music/mo3_writer.h"
#include "assetgen/music/score.h"
#include "support/mo3_decoder.h"

namespace {

std::vector<uint8_t> random_bytes(size_t n, uint32_t seed, int alphabet)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (uint8_t& b : v) b = static_cast<uint8_t>(rng() % alphabet);
    return v;
}

}  // namespace

TEST(Mo3Compress, RoundTripsThroughTheDecoder)
{
    std::vector<uint8_t> far_repeat = random_bytes(3000, 7, 256);
    std::vector<uint8_t> gap = random_bytes(40000, 8, 256);
    far_repeat.insert(far_repeat.end(), gap.begin(), gap.end());
    far_repeat.insert(far_repeat.end(), far_repeat.begin(), far_repeat.begin() + 3000);  // distance 43000
    std::vector<uint8_t> mid_repeat = random_bytes(2000, 9, 256);
    mid_repeat.insert(mid_repeat.end(), mid_repeat.begin(), mid_repeat.begin() + 500);  // distance 2000
    std::vector<uint8_t> periodic;
    for (int i = 0; i < 20000; ++i) periodic.push_back(static_cast<uint8_t>("abcab"[i % 5]));

    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        double max_ratio;  // packed size / size at most (random bytes cost 9/8: a literal and its control bit)
    } cases[] = {
        {"one byte", {42}, 2.0},
        {"two bytes", {1, 2}, 2.0},
        {"random 100", random_bytes(100, 1, 256), 1.2},
        {"random 70000", random_bytes(70000, 2, 256), 1.15},
        {"random small alphabet", random_bytes(50000, 3, 4), 0.6},
        {"zeros", std::vector<uint8_t>(100000, 0), 0.01},
        {"periodic", periodic, 0.01},
        // The random head costs 9/8 of its size; the repeated tail must cost almost nothing.
        {"repeat at distance 2000", mid_repeat, (2000 * 9 / 8 + 16) / 2500.0},
        {"repeat at distance 43000", far_repeat, (43000 * 9 / 8 + 16) / 46000.0},
        {"music chunk", mo3_music_chunk(build_song()), 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> packed = mo3_compress(c.data);
        std::optional<std::vector<uint8_t>> unpacked = mo3_decode(packed, c.data.size());
        ASSERT_TRUE(unpacked.has_value());
        EXPECT_EQ(*unpacked, c.data);
        EXPECT_LE(static_cast<double>(packed.size()), c.max_ratio * static_cast<double>(c.data.size()) + 2);
    }
}

TEST(Mo3DeltaPack, RoundTripsThroughTheDecoder)
{
    std::mt19937 rng(5);
    std::vector<int16_t> noise(5000), sine(20000), extremes;
    for (int16_t& v : noise) v = static_cast<int16_t>(rng());
    for (size_t i = 0; i < sine.size(); ++i) sine[i] = static_cast<int16_t>(std::lround(20000.0 * std::sin(i * 0.01)));
    for (int i = 0; i < 64; ++i) extremes.push_back(static_cast<int16_t>(i % 3 == 0 ? -32768 : i % 3 == 1 ? 32767 : 0));
    struct Case {
        const char* name;
        std::vector<int16_t> pcm;
    } cases[] = {
        {"silence", std::vector<int16_t>(1000, 0)}, {"full-scale noise", noise},
        {"slow sine", sine},                        {"extremes", extremes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::vector<int16_t>> back = mo3_delta_unpack(mo3_delta_pack(c.pcm), c.pcm.size());
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, c.pcm);
    }
    // A smooth wave packs well below its 2 bytes per value; silence settles at
    // 4 bits per value (dh 1: a 2-bit group, its "more" bit, one low bit).
    EXPECT_LT(mo3_delta_pack(sine).size(), sine.size() * 2 * 2 / 3);
    EXPECT_EQ(mo3_delta_pack(std::vector<int16_t>(1000, 0)).size(), 502u);
}

TEST(Mo3Writer, ContainerHeaderAndChunkLayout)
{
    Song song = build_song();
    std::vector<uint8_t> music = mo3_music_chunk(song);
    std::vector<uint8_t> file = write_mo3(song);
    ASSERT_GT(file.size(), 12u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 3), "MO3");
    EXPECT_EQ(file[3], 5);
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(file[at] | file[at + 1] << 8 | file[at + 2] << 16 | file[at + 3] << 24);
    };
    EXPECT_EQ(u32(4), music.size());
    size_t pcm_bytes = 0;
    for (const Sample& s : song.samples) pcm_bytes += mo3_delta_pack(s.pcm).size();
    EXPECT_EQ(file.size(), 12 + u32(8) + pcm_bytes);
    // Song name "tavrin", empty message, then the header: channels, orders.
    const std::vector<uint8_t> start = {'t', 'a', 'v', 'r', 'i', 'n', 0, 0, CH_COUNT, SONG_ORDERS, 0};
    EXPECT_EQ(std::vector<uint8_t>(music.begin(), music.begin() + 11), start);
}
