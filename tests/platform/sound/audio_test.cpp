// Module layer: load errors, the sync row scan, and offline stepping (rows
// change exactly at row boundaries, sync rows fire once, jumps and loops are
// followed, output is deterministic).
#include "platform/sound/audio.h"

#include <gtest/gtest.h>

#include <libopenmpt/libopenmpt.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/checksum.h"
#include "platform/file_read.h"
#include "shell/headless.h"
#include "support/data_dir.h"
#include "support/tiny_it.h"

// Speed 4, tempo 125: a tick is 882 frames (20 ms), a row 3528 frames (80 ms).
constexpr uint64_t ROW_FRAMES = 3528;

static TinyIt plain_module(int rows, std::vector<uint8_t> orders)
{
    TinyIt it;
    it.patterns[0].rows = rows;
    it.patterns[0].cells = {tiny_it_note(0)};
    it.orders = std::move(orders);
    return it;
}

static OfflineMusic* open_offline(const TinyIt& it, int fps_num, int fps_den)
{
    std::vector<uint8_t> bytes = write_tiny_it(it);
    int error = -1;
    OfflineMusic* music = offline_music_open_memory(bytes.data(), bytes.size(), fps_num, fps_den, &error);
    EXPECT_EQ(error, AUDIO_OK);
    return music;
}

TEST(AudioVersion, RuntimeMustBeAtLeastTheBuiltVersion)
{
    struct Case {
        uint32_t runtime, built;
        bool ok;
    } cases[] = {
        {0x00060009, 0x00060009, true},
        {0x0006000A, 0x00060009, true},
        {0x00070000, 0x00060009, true},
        {0x00060008, 0x00060009, false},
        {0x00050010, 0x00060009, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.runtime));
        EXPECT_EQ(audio_version_sufficient(c.runtime, c.built), c.ok);
    }
    EXPECT_TRUE(audio_library_version_ok());
    EXPECT_STREQ(audio_library_name(), "libopenmpt");
    EXPECT_STREQ(audio_library_built_version(), "0.6");
}

TEST(AudioModuleOpen, BadFilesGiveTheirErrorClass)
{
    ScopedDataDir dir;
    dir.write("empty.mo3", std::string());
    dir.write("garbage.mo3", std::string("this is not a tracker module at all, just text\n"));
    std::filesystem::create_directories(dir.root() / "data" / "folder.mo3");
    std::vector<uint8_t> good = write_tiny_it(plain_module(32, {0}));
    dir.write("good.it", good);
    // The first 100 bytes of a module: the header promises more than is there.
    dir.write("cut.it", std::vector<uint8_t>(good.begin(), good.begin() + 100));
    struct Case {
        const char* path;
        int error;
    } cases[] = {
        {"data/missing.mo3", AUDIO_ERROR_FILE_OPEN},
        {"data/folder.mo3", AUDIO_ERROR_FILE_OPEN},
        {"data/empty.mo3", AUDIO_ERROR_FILE_EMPTY},
        {"data/garbage.mo3", AUDIO_ERROR_NOT_A_MODULE},
        {"data/cut.it", AUDIO_ERROR_NOT_A_MODULE},
        {"data/good.it", AUDIO_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        int error = -1;
        AudioModule* module = audio_module_open_file(c.path, &error);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(module != nullptr, c.error == AUDIO_OK);
        audio_module_close(module);
    }
}

TEST(AudioModuleSync, ScanFindsS2xOnAnyChannelInEveryOrderOfItsPattern)
{
    TinyIt it;
    it.channels = 4;
    TinyItPattern with_sync;
    with_sync.rows = 32;
    with_sync.cells = {tiny_it_note(0), tiny_it_sync(3, 2, 0), tiny_it_sync(17, 0, 0xF)};
    // S3x (vibrato waveform) and S21 on a row together with a note: only S2x counts.
    with_sync.cells.push_back(TinyItCell{20, 1, 0, 0, IT_EFFECT_S, 0x31});
    with_sync.cells.push_back(tiny_it_note(25, 3));
    with_sync.cells.push_back(tiny_it_sync(25, 3, 1));
    TinyItPattern without_sync;
    without_sync.rows = 32;
    without_sync.cells = {tiny_it_note(0), TinyItCell{3, 0, 0, 0, IT_EFFECT_S, 0x10}};
    it.patterns = {with_sync, without_sync};
    it.orders = {1, 0, 1, 0};
    std::vector<uint8_t> bytes = write_tiny_it(it);
    int error = -1;
    AudioModule* module = audio_module_open_memory(bytes.data(), bytes.size(), &error);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(audio_module_sync_row_count(module), 6u);
    for (int order = 0; order < 4; ++order) {
        for (int row = 0; row < 32; ++row) {
            bool expected = (order == 1 || order == 3) && (row == 3 || row == 17 || row == 25);
            EXPECT_EQ(audio_module_is_sync_row(module, order, row), expected) << order << ":" << row;
        }
    }
    EXPECT_FALSE(audio_module_is_sync_row(module, -1, 3));
    audio_module_close(module);
}

// The expected position at sample frame f of a module of `rows`-row patterns
// played through `orders` orders and looped.
static AudioPosition expected_at(uint64_t frame, int rows, int orders)
{
    uint64_t row_index = frame / ROW_FRAMES;
    return {static_cast<int32_t>((row_index / rows) % orders), static_cast<int32_t>(row_index % rows)};
}

TEST(OfflineMusic, RowsChangeExactlyAtRowBoundariesAtSeveralFrameRates)
{
    struct Case {
        int num, den;
    } cases[] = {{50, 1}, {60, 1}, {30, 1}, {25, 1}, {30000, 1001}, {44100, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.num) + "/" + std::to_string(c.den));
        OfflineMusic* music = open_offline(plain_module(32, {0, 0, 0}), c.num, c.den);
        ASSERT_NE(music, nullptr);
        uint64_t total = 0;
        int mismatches = 0;
        // 8 s: past two order changes and the loop back to order 0.
        const int frames = 8 * c.num / c.den;
        for (int k = 0; k < frames; ++k) {
            const uint64_t start = static_cast<uint64_t>(k) * AUDIO_RATE * c.den / c.num;
            ASSERT_EQ(total, start);
            OfflineFrame f = offline_music_step(music);
            AudioPosition want = expected_at(start, 32, 3);
            if (f.position.order != want.order || f.position.row != want.row) {
                ++mismatches;
                ADD_FAILURE() << "frame " << k << ": " << f.position.order << ":" << f.position.row
                              << " expected " << want.order << ":" << want.row;
            }
            EXPECT_FALSE(f.sync);
            total += f.sample_frames;
            if (mismatches > 3) break;
        }
        offline_music_close(music);
    }
}

TEST(OfflineMusic, At50FpsEveryFourthFrameStartsARow)
{
    OfflineMusic* music = open_offline(plain_module(32, {0, 0}), 50, 1);
    ASSERT_NE(music, nullptr);
    struct Case {
        int frame, order, row;
    } cases[] = {{0, 0, 0}, {3, 0, 0}, {4, 0, 1}, {7, 0, 1}, {8, 0, 2}, {127, 0, 31}, {128, 1, 0}, {255, 1, 31},
                 {256, 0, 0}};
    int k = 0;
    for (const Case& c : cases) {
        OfflineFrame f{};
        while (k <= c.frame) {
            f = offline_music_step(music);
            EXPECT_EQ(f.sample_frames, 882u);
            ++k;
        }
        SCOPED_TRACE("frame " + std::to_string(c.frame));
        EXPECT_EQ(f.position.order, c.order);
        EXPECT_EQ(f.position.row, c.row);
    }
    offline_music_close(music);
}

TEST(OfflineMusic, SyncRowFiresOnceOnTheFrameItIsFirstHeard)
{
    // Sync on rows 2 and 3 (back to back), and 10. At 30 fps (1470 frames per
    // video frame) row r starts at 3528 r: rows 2, 3, 10 are first heard at
    // frames ceil(7056 / 1470) = 5, ceil(10584 / 1470) = 8, ceil(35280 / 1470) = 24.
    TinyIt it = plain_module(32, {0});
    it.patterns[0].cells.push_back(tiny_it_sync(2));
    it.patterns[0].cells.push_back(tiny_it_sync(3));
    it.patterns[0].cells.push_back(tiny_it_sync(10));
    OfflineMusic* music = open_offline(it, 30, 1);
    ASSERT_NE(music, nullptr);
    std::vector<int> fired;
    for (int k = 0; k < 60; ++k) {
        if (offline_music_step(music).sync) fired.push_back(k);
    }
    EXPECT_EQ(fired, (std::vector<int>{5, 8, 24}));
    offline_music_close(music);

    // Two sync rows inside one video frame (2 fps: 22050 frames, rows of 3528)
    // give one sync frame; row 10 (35280) is first heard at frame 2 (44100).
    music = open_offline(it, 2, 1);
    fired.clear();
    for (int k = 0; k < 4; ++k) {
        if (offline_music_step(music).sync) fired.push_back(k);
    }
    EXPECT_EQ(fired, (std::vector<int>{1, 2}));  // rows 2 and 3 both lie in (0, 22050]
    offline_music_close(music);
}

TEST(OfflineMusic, SyncOnTheFirstRowFiresOnFrameZero)
{
    TinyIt it = plain_module(32, {0});
    it.patterns[0].cells.push_back(tiny_it_sync(0));
    OfflineMusic* music = open_offline(it, 50, 1);
    EXPECT_TRUE(offline_music_step(music).sync);
    EXPECT_FALSE(offline_music_step(music).sync);
    offline_music_close(music);
}

TEST(OfflineMusic, PositionJumpIsFollowedInTheSameFrame)
{
    // Order 0 row 5 jumps to order 2 (B02); order 2 breaks at row 1 to order 3 row 4 (C04).
    TinyIt it = plain_module(32, {0, 1, 2, 1});
    TinyItPattern jump = it.patterns[0];
    jump.cells.push_back(TinyItCell{5, 0, 0, 0, IT_EFFECT_B, 2});
    TinyItPattern brk = it.patterns[0];
    brk.cells.push_back(TinyItCell{1, 0, 0, 0, IT_EFFECT_C, 4});
    it.patterns = {jump, it.patterns[0], brk};
    OfflineMusic* music = open_offline(it, 50, 1);
    std::vector<std::pair<int, int>> seen;
    for (int k = 0; k < 40; ++k) {
        OfflineFrame f = offline_music_step(music);
        if (k % 4 == 0) seen.emplace_back(f.position.order, f.position.row);
    }
    std::vector<std::pair<int, int>> want = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4},
                                             {0, 5}, {2, 0}, {2, 1}, {3, 4}, {3, 5}};
    EXPECT_EQ(seen, want);
    offline_music_close(music);
}

TEST(OfflineMusic, DeterministicAndAudible)
{
    auto run = [] {
        OfflineMusic* music = open_offline(plain_module(32, {0}), 50, 1);
        uint64_t sum = FNV1A64_SEED;
        int nonzero = 0;
        for (int k = 0; k < 100; ++k) {
            OfflineFrame f = offline_music_step(music);
            sum = fnv1a64(f.samples, f.sample_frames * AUDIO_CHANNELS * sizeof(int16_t), sum);
            for (uint32_t i = 0; i < f.sample_frames * AUDIO_CHANNELS; ++i) nonzero += f.samples[i] != 0;
        }
        offline_music_close(music);
        return std::make_pair(sum, nonzero);
    };
    auto a = run();
    auto b = run();
    EXPECT_EQ(a.first, b.first);
    EXPECT_GT(a.second, 100 * 882);  // the looped square wave sounds for most of the 2 s
}

// The end check against the player itself: a fresh decoder of the same bytes
// plays once through (no repeat) at a low rate, and every row it is at after
// each 16 frames (2 ms; the shortest row here lasts 9.8 ms) is noted.
static bool heard_when_played(const std::vector<uint8_t>& bytes, int32_t order, int32_t row)
{
    openmpt_module* mod = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr,
                                                             nullptr, nullptr, nullptr, nullptr, nullptr);
    if (mod == nullptr) {
        return false;
    }
    openmpt_module_set_repeat_count(mod, 0);
    int16_t buffer[16];
    bool heard = false;
    while (!heard && openmpt_module_read_mono(mod, 8000, 16, buffer) > 0) {
        heard = openmpt_module_get_current_order(mod) == order && openmpt_module_get_current_row(mod) == row;
    }
    openmpt_module_destroy(mod);
    return heard;
}

// Fast modules (speed 1, tempo 255: a row is 9.8 ms): 37 orders of a 32-row
// pattern, then the 128-row pattern at order 37 where the show ends. Each
// case changes one thing on the way.
TEST(AudioEndCheck, FollowsThePlayPathAsThePlayerPlaysIt)
{
    constexpr int32_t END_ORDER_37 = 37;
    constexpr int32_t END_ROW_122 = 122;
    auto base = [] {
        TinyIt it;
        it.speed = 1;
        it.tempo = 255;
        it.patterns[0].rows = 32;
        it.patterns[0].cells = {tiny_it_note(0)};
        tiny_it_reach_show_end(it);  // pattern 1 is the 128-row end pattern
        return it;
    };
    // A 32-row pattern with one effect at the given row, used at `order`.
    auto with_effect_at = [](TinyIt& it, size_t order, int row, uint8_t effect, uint8_t param) {
        TinyItPattern p;
        p.rows = 32;
        p.cells = {TinyItCell{row, 0, 0, 0, effect, param}};
        it.patterns.push_back(p);
        it.orders[order] = static_cast<uint8_t>(it.patterns.size() - 1);
    };
    auto on_end_pattern = [](TinyIt& it, TinyItCell cell) { it.patterns[1].cells.push_back(cell); };

    struct Case {
        const char* name;
        std::function<void(TinyIt&)> change;
        bool reaches;
    };
    const std::vector<Case> cases = {
        {"straight through", [](TinyIt&) {}, true},
        {"jump back to the start at order 5", [&](TinyIt& it) { with_effect_at(it, 5, 10, IT_EFFECT_B, 0); }, false},
        {"break at order 37 row 100", [&](TinyIt& it) { on_end_pattern(it, {100, 0, 0, 0, IT_EFFECT_C, 0}); }, false},
        {"jump over order 37", [&](TinyIt& it) { with_effect_at(it, 36, 5, IT_EFFECT_B, 38); }, false},
        {"end marker at order 20", [](TinyIt& it) { it.orders[20] = IT_ORDER_END; }, false},
        {"jump forward to order 37", [&](TinyIt& it) { with_effect_at(it, 2, 3, IT_EFFECT_B, 37); }, true},
        {"break from order 36 straight to row 122",
         [&](TinyIt& it) { with_effect_at(it, 36, 0, IT_EFFECT_C, 0x7A); }, true},
        {"break from order 36 to row 123", [&](TinyIt& it) { with_effect_at(it, 36, 0, IT_EFFECT_C, 0x7B); }, false},
        {"pattern loop before row 122",
         [&](TinyIt& it) {
             on_end_pattern(it, {10, 0, 0, 0, IT_EFFECT_S, 0xB0});
             on_end_pattern(it, {20, 0, 0, 0, IT_EFFECT_S, 0xB3});
         },
         true},
        {"jump back just after row 122", [&](TinyIt& it) { on_end_pattern(it, {123, 0, 0, 0, IT_EFFECT_B, 0}); }, true},
        {"jump back on row 122 itself", [&](TinyIt& it) { on_end_pattern(it, {122, 0, 0, 0, IT_EFFECT_B, 0}); }, true},
        {"jump back on row 121", [&](TinyIt& it) { on_end_pattern(it, {121, 0, 0, 0, IT_EFFECT_B, 0}); }, false},
        {"end pattern too short", [](TinyIt& it) { it.patterns[1].rows = 122; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TinyIt it = base();
        c.change(it);
        const std::vector<uint8_t> bytes = write_tiny_it(it);
        EXPECT_EQ(heard_when_played(bytes, END_ORDER_37, END_ROW_122), c.reaches) << "the fixture itself";
        EXPECT_EQ(audio_module_reaches_row(bytes.data(), bytes.size(), END_ORDER_37, END_ROW_122), c.reaches);
    }
}

TEST(AudioEndCheck, TheShowsOwnMusicReachesTheEnd)
{
    ASSERT_TRUE(std::filesystem::exists("data/tavrin.mo3")) << "data/ is generated by ./test.sh";
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(read_regular_file("data/tavrin.mo3", FileLimit{"the music", size_t{16} << 20}, &bytes, &error))
        << error;
    EXPECT_TRUE(audio_module_reaches_row(bytes.data(), bytes.size(), 37, 122));
    EXPECT_FALSE(audio_module_reaches_row(bytes.data(), bytes.size(), 37, 200));
    EXPECT_FALSE(audio_module_reaches_row(bytes.data(), bytes.size(), -1, 0));
    EXPECT_FALSE(audio_module_reaches_row(bytes.data(), 100, 37, 122));  // cut short: not a module
}
