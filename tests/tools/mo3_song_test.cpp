// The song as libopenmpt reads and plays it: layout, timing, the sync rows,
// pattern contents against the score, determinism, and the master's peak and
// loudness (loudness measured with ffmpeg's EBU R128 filter).
#include <gtest/gtest.h>

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <unistd.h>

#include "assetgen/music/it_writer.h"
#include "assetgen/music/mo3_writer.h"
#include "assetgen/music/score.h"
#include "assetgen/music/synth.h"

namespace {

struct ModuleDeleter {
    void operator()(openmpt_module* m) const { openmpt_module_destroy(m); }
};
using Module = std::unique_ptr<openmpt_module, ModuleDeleter>;

Module load(const std::vector<uint8_t>& bytes)
{
    return Module(openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr, nullptr, nullptr,
                                                     nullptr, nullptr, nullptr));
}

const Song& song()
{
    static const Song s = build_song();
    return s;
}

const std::vector<uint8_t>& mo3_bytes()
{
    static const std::vector<uint8_t> b = write_mo3(song());
    return b;
}

// Integrated loudness and loudness range of `length` seconds of a WAV file
// from `start`, by ffmpeg's EBU R128 filter.
struct Loudness {
    double integrated = 0, range = 0;
};
Loudness ebur128(const std::string& wav, double start, double length)
{
    char span[64];
    std::snprintf(span, sizeof span, " -ss %.4f -t %.4f", start, length);
    std::string cmd = "ffmpeg -hide_banner -nostats" + std::string(span) + " -i " + wav + " -af ebur128 -f null - 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    if (pipe == nullptr) return {};
    std::string out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, pipe)) out += buf;
    pclose(pipe);
    Loudness l;
    const size_t summary = out.rfind("Summary:");
    if (summary == std::string::npos) return l;
    const size_t i = out.find("I:", summary), lra = out.find("LRA:", summary);
    if (i != std::string::npos) l.integrated = std::atof(out.c_str() + i + 2);
    if (lra != std::string::npos) l.range = std::atof(out.c_str() + lra + 4);
    return l;
}

// Level in dB of the mid (L + R) / 2 of interleaved stereo between two
// times, band-limited to lo..hi Hz by two Butterworth high-passes and two
// low-passes (24 dB an octave each side).
double band_db(const std::vector<float>& pcm, double from, double to, double lo, double hi)
{
    struct Biquad {
        double b0, b1, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        double run(double x)
        {
            double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1, x1 = x, y2 = y1, y1 = y;
            return y;
        }
    };
    auto make = [](double hz, bool high) {
        const double w = 2 * std::numbers::pi * hz / 44100, alpha = std::sin(w) * std::numbers::sqrt2 / 2, c = std::cos(w), a0 = 1 + alpha;
        const double k = high ? (1 + c) / 2 : (1 - c) / 2;
        return Biquad{k / a0, (high ? -2 * k : 2 * k) / a0, k / a0, -2 * c / a0, (1 - alpha) / a0};
    };
    Biquad f[4] = {make(lo, true), make(lo, true), make(hi, false), make(hi, false)};
    double sum = 0;
    size_t first = static_cast<size_t>(from * 44100), last = std::min(pcm.size() / 2, static_cast<size_t>(to * 44100));
    for (size_t i = 0; i < last; ++i) {
        double v = (static_cast<double>(pcm[2 * i]) + pcm[2 * i + 1]) / 2;
        for (Biquad& b : f) v = b.run(v);
        if (i >= first) sum += v * v;
    }
    return 10 * std::log10(std::max(sum / static_cast<double>(last - first), 1e-20));
}

// Float output: libopenmpt's 16-bit output is dithered differently on every run.
std::vector<float> render(openmpt_module* mod)
{
    std::vector<float> pcm, block(2 * 4096);
    for (;;) {
        size_t frames = openmpt_module_read_interleaved_float_stereo(mod, 44100, 4096, block.data());
        if (frames == 0) break;
        pcm.insert(pcm.end(), block.begin(), block.begin() + static_cast<long>(2 * frames));
    }
    return pcm;
}

std::string letter(openmpt_module* mod, int pattern, int row, int channel)
{
    const char* s = openmpt_module_format_pattern_row_channel_command(mod, pattern, row, channel,
                                                                      OPENMPT_MODULE_COMMAND_EFFECT);
    std::string out = s ? s : "";
    openmpt_free_string(s);
    return out;
}

uint8_t command(openmpt_module* mod, int pattern, int row, int channel, int which)
{
    return openmpt_module_get_pattern_row_channel_command(mod, pattern, row, channel, which);
}

}  // namespace

TEST(Music, LibopenmptLoadsTheLayout)
{
    Module mod = load(mo3_bytes());
    ASSERT_TRUE(mod);
    EXPECT_EQ(openmpt_module_get_num_orders(mod.get()), SONG_ORDERS);
    EXPECT_EQ(openmpt_module_get_num_channels(mod.get()), CH_COUNT);
    EXPECT_EQ(openmpt_module_get_num_samples(mod.get()), SAMPLE_COUNT);
    for (int order = 0; order < SONG_ORDERS; ++order) {
        SCOPED_TRACE(order);
        int pattern = openmpt_module_get_order_pattern(mod.get(), order);
        // The spin-out (order 6), the lens fade-out (order 10), the warp (order 28), the
        // wipe (order 11) and the break before the welcome (order 20) are cut short; the
        // climax's last order runs four and a half bars, orders 32-35 one bar, order 36
        // half a bar, the last order past the end of the show.
        const int rows = order == 37 ? 128 : order == 27 ? 144 : order == 6 ? 16 : order == 10 ? 48 : order == 11 ? 32
                       : order == 20 ? 8 : order == 28 ? 40 : order >= 32 && order <= 35 ? 32 : order == 36 ? 16 : 64;
        EXPECT_EQ(openmpt_module_get_pattern_num_rows(mod.get(), pattern), rows);
    }
    EXPECT_EQ(openmpt_module_get_current_speed(mod.get()), 4);
    EXPECT_EQ(openmpt_module_get_current_tempo(mod.get()), 125);
}

TEST(Music, ShowEndsBetween170And210SecondsWithTheCodaInForty)
{
    Module mod = load(mo3_bytes());
    ASSERT_TRUE(mod);
    // 26 x 64 + 16 + 48 + 32 + 8 + 144 + 40 + 4 x 32 + 16 + 122 rows of 4 ticks, at 20 ms but
    // for the countdown's slower last bar of order 23 (8 rows at tempo 45, 55.6 ms a tick).
    double end = openmpt_module_set_position_order_row(mod.get(), 37, 122);
    EXPECT_NEAR(end, 2210 * 0.08 + 8 * 4 * 2.5 / RIT_TEMPO, 0.01);
    EXPECT_LE(end - openmpt_module_set_position_order_row(mod.get(), 28, 0), 40.0) << "the coda after the climax";
    EXPECT_NEAR(openmpt_module_set_position_order_row(mod.get(), 24, 0) - openmpt_module_set_position_order_row(mod.get(), 23, 56),
                8 * 4 * 2.5 / RIT_TEMPO, 0.01);
    EXPECT_GE(end, 170.0);
    EXPECT_LE(end, 210.0);
    EXPECT_NEAR(openmpt_module_set_position_order_row(mod.get(), 4, 0), 20.48, 0.01);
}

// Every cell libopenmpt reads back, from the MO3 and from the IT file, equals the score.
TEST(Music, PatternsReadBackAsScored)
{
    const Song& s = song();
    for (const char* format : {"mo3", "it"}) {
        SCOPED_TRACE(format);
        Module mod = load(std::string(format) == "mo3" ? mo3_bytes() : write_it(s));
        ASSERT_TRUE(mod);
        int mismatches = 0;
        for (int p = 0; p < static_cast<int>(s.patterns.size()); ++p) {
            for (int row = 0; row < s.patterns[p].rows; ++row) {
                for (int ch = 0; ch < CH_COUNT; ++ch) {
                    const NoteCell& c = s.at(p, row, ch);
                    uint8_t want_note = c.note == NOTE_NONE ? 0 : c.note == NOTE_OFF ? 255 : c.note == NOTE_CUT ? 254 : c.note + 1;
                    bool ok = command(mod.get(), p, row, ch, OPENMPT_MODULE_COMMAND_NOTE) == want_note;
                    ok = ok && command(mod.get(), p, row, ch, OPENMPT_MODULE_COMMAND_INSTRUMENT) == c.instrument;
                    if (c.vol != VOL_NONE) ok = ok && command(mod.get(), p, row, ch, OPENMPT_MODULE_COMMAND_VOLUME) == c.vol;
                    else ok = ok && command(mod.get(), p, row, ch, OPENMPT_MODULE_COMMAND_VOLUMEEFFECT) == 0;
                    std::string want_letter = c.effect == FX_NONE ? "." : std::string(1, static_cast<char>('A' + c.effect - 1));
                    ok = ok && letter(mod.get(), p, row, ch) == want_letter;
                    if (c.effect != FX_NONE) ok = ok && command(mod.get(), p, row, ch, OPENMPT_MODULE_COMMAND_PARAMETER) == c.param;
                    if (!ok && ++mismatches < 10) ADD_FAILURE() << "pattern " << p << " row " << row << " channel " << ch;
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST(Music, SyncEffectsOnChosenClimaxDownbeatsOnANoteFreeChannel)
{
    Module mod = load(mo3_bytes());
    ASSERT_TRUE(mod);
    int syncs = 0;
    for (int order = 0; order < SONG_ORDERS; ++order) {
        int p = openmpt_module_get_order_pattern(mod.get(), order);
        for (int row = 0; row < openmpt_module_get_pattern_num_rows(mod.get(), p); ++row) {
            SCOPED_TRACE(testing::Message() << "order " << order << " row " << row);
            bool want_sync = std::any_of(std::begin(SYNC_CUES), std::end(SYNC_CUES),
                                         [&](const SyncCue& c) { return c.order == order && c.row == row; });
            for (int ch = 0; ch < CH_COUNT; ++ch) {
                bool sync = letter(mod.get(), p, row, ch) == "S" &&
                            (command(mod.get(), p, row, ch, OPENMPT_MODULE_COMMAND_PARAMETER) & 0xF0) == 0x20;
                EXPECT_EQ(sync, want_sync && ch == CH_SYNC) << "channel " << ch;
                syncs += sync;
            }
            // Each flash lands on a kick, inside the climax.
            if (want_sync) {
                EXPECT_NE(command(mod.get(), p, row, CH_KICK, OPENMPT_MODULE_COMMAND_NOTE), 0);
                EXPECT_TRUE(order >= 24 && order <= 27);
            }
            EXPECT_EQ(command(mod.get(), p, row, CH_SYNC, OPENMPT_MODULE_COMMAND_NOTE), 0);
            EXPECT_EQ(command(mod.get(), p, row, CH_SYNC, OPENMPT_MODULE_COMMAND_INSTRUMENT), 0);
        }
    }
    EXPECT_EQ(syncs, static_cast<int>(std::size(SYNC_CUES)));
}

TEST(Music, CuesSitWhereThePicturesExpectThem)
{
    const Song& s = song();
    struct Cue {
        const char* what;
        int order, row, channel, sample;
    } cues[] = {
        {"drums arrive", 4, 0, CH_KICK, SMP_KICK},     {"spin-out", 6, 11, CH_FX, SMP_SWEEP},
        {"hit 1", 7, 32, CH_FX, SMP_IMPACT},          {"hit 2", 8, 0, CH_FX, SMP_IMPACT},
        {"hit 3", 8, 32, CH_FX, SMP_IMPACT},          {"crash 25", 25, 0, CH_FX2, SMP_CRASH},
        {"crash 26", 26, 0, CH_FX2, SMP_CRASH},       {"crash 27", 27, 0, CH_FX2, SMP_CRASH},
        {"crash 33", 33, 0, CH_FX2, SMP_CRASH},       {"stab 1", 23, 56, CH_PERC, SMP_STAB},
        {"stab 2", 23, 59, CH_PERC, SMP_STAB},        {"stab 3", 23, 62, CH_PERC, SMP_STAB},
    };
    for (const Cue& c : cues) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(s.at(s.orders[c.order], c.row, c.channel).instrument, c.sample);
    }
    // No drums before order 4.
    for (int order = 0; order < 4; ++order)
        for (int row = 0; row < 64; ++row) EXPECT_EQ(s.at(s.orders[order], row, CH_KICK).note, NOTE_NONE);
    // Global-volume fades end lower than they start.
    struct Fade {
        int order, first_row, last_row;
    } fades[] = {{10, 32, 46}, {12, 36, 62}, {15, 0, 14}, {16, 48, 62}, {28, 24, 38}};
    for (const Fade& f : fades) {
        SCOPED_TRACE(f.order);
        const NoteCell& a = s.at(s.orders[f.order], f.first_row, CH_GLOBAL);
        const NoteCell& b = s.at(s.orders[f.order], f.last_row, CH_GLOBAL);
        ASSERT_EQ(a.effect, FX_GLOBAL_VOL);
        ASSERT_EQ(b.effect, FX_GLOBAL_VOL);
        EXPECT_GT(a.param, b.param);
    }
}

TEST(Music, TwoRunsGiveIdenticalBytes)
{
    Song again = build_song();
    EXPECT_EQ(write_mo3(again), mo3_bytes());
    EXPECT_EQ(write_it(again), write_it(song()));
}

// Samples start and end at silence, and loops join without a step.
TEST(Music, SamplesHaveCleanEdgesAndLoops)
{
    for (const Sample& smp : song().samples) {
        SCOPED_TRACE(smp.name);
        ASSERT_GT(smp.pcm.size(), 100u);
        EXPECT_LE(std::abs(smp.pcm.front()), 330);  // 1 % of full scale
        if (smp.loop_end > smp.loop_start) {
            ASSERT_LE(smp.loop_end, smp.pcm.size());
            int predicted = 2 * smp.pcm[smp.loop_end - 1] - smp.pcm[smp.loop_end - 2];
            EXPECT_LE(std::abs(predicted - smp.pcm[smp.loop_start]), 660);
        } else {
            EXPECT_LE(std::abs(smp.pcm.back()), 330);
        }
    }
}

// The whole song through libopenmpt: the MO3 and the IT render alike; peak at
// most -1 dBFS, no DC, integrated loudness -16.5..-13 LUFS, and the dynamics:
// a loudness range of 6 LU or more, the breakdown (17-19) 4 LU under the
// climax (24-27), the warp and coda (28-37) 2 LU under it, and the tube's
// drums (order 4) 1 LU over the intro's last order.
TEST(Music, MasterPeakAndLoudness)
{
    Module mod = load(mo3_bytes());
    ASSERT_TRUE(mod);
    std::vector<float> pcm = render(mod.get());
    Module it = load(write_it(song()));
    ASSERT_TRUE(it);
    EXPECT_TRUE(render(it.get()) == pcm);

    ASSERT_GT(pcm.size(), 2u * 44100 * 170);
    double peak = 0.0, sum[2] = {0, 0};
    for (size_t i = 0; i < pcm.size(); ++i) {
        peak = std::max(peak, std::fabs(static_cast<double>(pcm[i])));
        sum[i & 1] += pcm[i];
    }
    double peak_db = 20.0 * std::log10(peak);
    EXPECT_LE(peak_db, -1.0);
    for (double s : sum) EXPECT_LT(std::fabs(s / static_cast<double>(pcm.size() / 2)), 0.001);

    std::filesystem::path wav = std::filesystem::temp_directory_path() / ("tavrin-music-test-" + std::to_string(getpid()) + ".wav");  // one per process: test runs may overlap
    {
        std::ofstream f(wav, std::ios::binary);
        auto put = [&](uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i) f.put(static_cast<char>((v >> (8 * i)) & 0xFF));
        };
        uint32_t data = static_cast<uint32_t>(pcm.size() * 2);
        f << "RIFF";
        put(36 + data, 4);
        f << "WAVEfmt ";
        put(16, 4);
        put(1, 2);
        put(2, 2);
        put(44100, 4);
        put(44100 * 4, 4);
        put(4, 2);
        put(16, 2);
        f << "data";
        put(data, 4);
        for (float v : pcm) put(static_cast<uint16_t>(std::lround(std::clamp(v * 32768.0, -32768.0, 32767.0))), 2);
    }
    // Loudness of the whole song and of its sections, from positions libopenmpt gives.
    auto seconds = [&](int order) {
        Module m = load(mo3_bytes());
        return order < SONG_ORDERS ? openmpt_module_set_position_order_row(m.get(), order, 0)
                                   : openmpt_module_set_position_order_row(m.get(), SONG_ORDERS - 1, 122);
    };
    auto measure = [&](int from, int to) { return ebur128(wav.string(), seconds(from), seconds(to + 1) - seconds(from)); };
    const Loudness whole = ebur128(wav.string(), 0, 1e6);
    const double climax = measure(24, 27).integrated;
    const double breakdown = measure(17, 19).integrated;
    const double release = measure(28, SONG_ORDERS - 1).integrated;
    const double lift = measure(4, 4).integrated - measure(3, 3).integrated;
    std::filesystem::remove(wav);
    const double lufs = whole.integrated;
    // The quiet sections pull the integrated level under the louder middle's -15.
    EXPECT_GE(lufs, -16.5);
    EXPECT_LE(lufs, -13.0);
    EXPECT_GE(whole.range, 6.0);
    EXPECT_GE(climax - breakdown, 4.0) << "the breakdown under the climax";
    EXPECT_GE(climax - release, 2.0) << "the release after the climax";
    EXPECT_GE(lift, 1.0) << "the tube's entry over the intro";
    std::printf("loudness range %.1f LU; climax %.1f LUFS, breakdown %.1f, release %.1f, order 4 over 3 %+.1f LU\n",
                whole.range, climax, breakdown, release, lift);

    // The climax grows from the low end: its 60-250 Hz band at least 2 dB over
    // the tube-to-pole stretch (orders 4-14), and rising at least as much as each
    // band above it, within 1 dB.
    auto rise = [&](double lo, double hi) {
        return band_db(pcm, seconds(24), seconds(28), lo, hi) - band_db(pcm, seconds(4), seconds(15), lo, hi);
    };
    const double low = rise(60, 250);
    EXPECT_GE(low, 2.0) << "the climax's low end";
    struct Band {
        double lo, hi;
    } above[] = {{250, 2000}, {2000, 8000}, {8000, 20000}};
    for (const Band& b : above) {
        SCOPED_TRACE(b.lo);
        const double r = rise(b.lo, b.hi);
        EXPECT_GE(low, r - 1.0) << "this band rises by " << r << " dB, the low end by " << low;
    }
    std::printf("render: %.2f s, peak %.2f dBFS, integrated %.1f LUFS\n", pcm.size() / 2 / 44100.0, peak_db, lufs);
}
