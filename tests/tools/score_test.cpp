// Rules the score keeps: no stab clashes with the pad or the bass under it, no
// order repeats another, the song ends on one hit that rings out to silence,
// and no second of the show holds more than two of the flashes the music
// cues (the sections' loudness is measured in mo3_song_test). Notes
// are followed through the song's patterns in play order, with each note
// sounding until the next note, a key off or cut, a volume of 0 or the end of
// its (unlooped) sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "assetgen/music/score.h"
#include "assetgen/music/synth.h"

namespace {

constexpr double ROW_SECONDS = 0.08;  // speed 4 at tempo 125

struct Sounding {
    int channel;
    int note;      // IT note number
    int first;     // song row where it starts
    int end;       // first song row where it no longer sounds
    int order, row;  // where it starts
};

// Rows a one-shot sample lasts at `note`; looped samples last forever.
int sample_rows(const Song& song, int sample, int note)
{
    const Sample& s = song.samples[static_cast<size_t>(sample - 1)];
    if (s.loop_end > s.loop_start) return 1 << 30;
    double rate = s.c5_speed * std::pow(2.0, (note - 60) / 12.0);
    return static_cast<int>(std::ceil(static_cast<double>(s.pcm.size()) / rate / ROW_SECONDS));
}

// Every note of `channels` played with `sample`, with the rows it sounds.
std::vector<Sounding> notes_of(const Song& song, const std::vector<int>& channels, int sample)
{
    std::vector<Sounding> out;
    for (int ch : channels) {
        int base = 0;
        bool open = false;
        for (uint8_t pattern : song.orders) {
            const Pattern& p = song.patterns[pattern];
            for (int row = 0; row < p.rows; ++row) {
                const NoteCell& c = song.at(pattern, row, ch);
                const int at = base + row;
                bool stops = c.note != NOTE_NONE || c.vol == 0;
                if (open && stops) {
                    out.back().end = std::min(out.back().end, at);
                    open = false;
                }
                if (c.note < NOTE_CUT && c.instrument == sample && c.vol != 0) {
                    out.push_back({ch, c.note, at, at + sample_rows(song, sample, c.note), pattern, row});
                    open = true;
                }
            }
            base += p.rows;
        }
    }
    return out;
}

// Clashes between the stab's chord notes and pad or bass notes that overlap them:
// a semitone apart in any octave (minor second, major seventh, minor ninth...).
std::vector<std::string> stab_clashes(const Song& song)
{
    std::vector<Sounding> stabs = notes_of(song, {CH_PERC, CH_WIDE_L, CH_WIDE_R}, SMP_STAB);
    std::vector<Sounding> under = notes_of(song, {CH_PAD1, CH_PAD2, CH_PAD3}, SMP_PAD);
    std::vector<Sounding> bass = notes_of(song, {CH_BASS}, SMP_BASS);
    under.insert(under.end(), bass.begin(), bass.end());
    std::vector<std::string> clashes;
    for (const Sounding& s : stabs) {
        for (const Sounding& u : under) {
            if (u.first >= s.end || s.first >= u.end) continue;
            for (int interval : STAB_INTERVALS) {
                int d = std::abs(s.note + interval - u.note) % 12;
                if (d == 1 || d == 11) {
                    std::ostringstream msg;
                    msg << "order " << s.order << " row " << s.row << ": stab note " << s.note + interval
                        << " against note " << u.note << " on channel " << u.channel;
                    clashes.push_back(msg.str());
                }
            }
        }
    }
    return clashes;
}

// A two-row song with the real samples: one pad voice and one stab.
Song fixture(int pad_note, int stab_note)
{
    Song s;
    s.samples = synth_samples();
    s.channels.assign(CH_COUNT, Channel{});
    Pattern p;
    p.rows = 2;
    p.cells.assign(static_cast<size_t>(p.rows) * CH_COUNT, NoteCell{});
    s.patterns.push_back(p);
    s.orders.push_back(0);
    s.at(0, 0, CH_PAD1) = NoteCell{static_cast<uint8_t>(pad_note), SMP_PAD, 40, FX_NONE, 0};
    s.at(0, 1, CH_PERC) = NoteCell{static_cast<uint8_t>(stab_note), SMP_STAB, 50, FX_NONE, 0};
    return s;
}

}  // namespace

TEST(Score, TheClashScanFindsASemitoneInAnyOctave)
{
    struct Case {
        int pad, stab;
        bool clash;
    } cases[] = {
        {68, 67, true},   // a stab on G over a G# pad: a minor second
        {68, 57, true},   // root A a major seventh below the G#, its octave a minor second above
        {56, 69, true},   // root A a minor ninth above the G#
        {68, 64, false},  // E power chord (E, B, E) over G#
        {59, 64, false},  // and over B
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pad " << c.pad << ", stab " << c.stab);
        EXPECT_EQ(!stab_clashes(fixture(c.pad, c.stab)).empty(), c.clash);
    }
    // A pad that was silenced before the stab does not count.
    Song quiet = fixture(68, 67);
    quiet.at(0, 1, CH_PAD1).vol = 0;
    EXPECT_TRUE(stab_clashes(quiet).empty());
}

TEST(Score, NoStabClashesWithThePadOrBassUnderIt)
{
    const Song song = build_song();
    ASSERT_FALSE(notes_of(song, {CH_PERC}, SMP_STAB).empty());
    for (const std::string& clash : stab_clashes(song)) ADD_FAILURE() << clash;
}

// An order's notes as (row, channel, note, sample), volumes aside: the rows a
// note starts on, or with `held` every row it sounds on.
using Events = std::set<std::tuple<int, int, int, int>>;

Events events_of(const Song& song, int order, bool held)
{
    Events out;
    const uint8_t p = song.orders[static_cast<size_t>(order)];
    for (int ch = 0; ch < CH_COUNT; ++ch) {
        int note = -1, sample = 0;
        for (int row = 0; row < song.patterns[p].rows; ++row) {
            const NoteCell& c = song.at(p, row, ch);
            if (c.note != NOTE_NONE || c.vol == 0) note = -1;
            if (c.note < NOTE_CUT && c.vol != 0) {
                note = c.note;
                sample = c.instrument;
                out.insert({row, ch, note, sample});
            } else if (held && note >= 0) {
                out.insert({row, ch, note, sample});
            }
        }
    }
    return out;
}

// Shared events over all events of the two orders (0 nothing shared, 1 the same).
double overlap(const Events& a, const Events& b)
{
    size_t shared = 0;
    for (const auto& e : a) shared += b.count(e);
    const size_t all = a.size() + b.size() - shared;
    return all == 0 ? 1.0 : static_cast<double>(shared) / static_cast<double>(all);
}

TEST(Score, EveryRepriseIsVaried)
{
    const Song song = build_song();
    // The measure itself: an order against itself, against a copy with one part
    // changed, and against a silent order.
    const Events theme = events_of(song, 5, false);
    Events changed = theme;
    for (auto it = changed.begin(); it != changed.end();)
        it = std::get<1>(*it) == CH_BASS ? changed.erase(it) : std::next(it);
    EXPECT_DOUBLE_EQ(overlap(theme, theme), 1.0);
    EXPECT_LT(overlap(theme, changed), 1.0);
    EXPECT_DOUBLE_EQ(overlap(theme, Events{}), 0.0);

    // Returns of a section bring new parts, figures, chords or voicings. Reprises
    // that differed only in a part or two shared 85 % or more of their note starts
    // (a theme over the same groove) or of their sounding notes (held pads and
    // drones over the same chords), and sounded nearly the same.
    struct Measure {
        const char* name;
        bool held;
        double limit;
    } measures[] = {{"note starts", false, 0.85}, {"sounding notes", true, 0.84}};
    for (const Measure& m : measures) {
        SCOPED_TRACE(m.name);
        std::vector<Events> orders;
        for (int o = 0; o < SONG_ORDERS; ++o) orders.push_back(events_of(song, o, m.held));
        double most = 0;
        for (int a = 0; a < SONG_ORDERS; ++a)
            for (int b = a + 1; b < SONG_ORDERS; ++b) {
                const double o = overlap(orders[static_cast<size_t>(a)], orders[static_cast<size_t>(b)]);
                most = std::max(most, o);
                EXPECT_LT(o, m.limit) << "orders " << a << " and " << b;
            }
        std::printf("%s: most shared between two orders %.2f\n", m.name, most);
    }
}

TEST(Score, TheSongEndsOnOneHitThatRingsOut)
{
    const Song song = build_song();
    const int last = SONG_ORDERS - 1;
    const int hit = [&] {
        int at = 0;
        for (int o = 0; o < last; ++o) at += song.patterns[song.orders[static_cast<size_t>(o)]].rows;
        return at + FINAL_HIT_ROW;
    }();
    const int show_end = hit - FINAL_HIT_ROW + 122;  // the show ends at order 37, row 122
    EXPECT_GE((show_end - hit) * ROW_SECONDS, 1.5) << "time for the hit to ring out";

    // Kick, impact, crash and a stab together on the hit, and no note after it.
    const uint8_t p = song.orders[last];
    for (auto [ch, sample] : {std::pair{CH_KICK, SMP_KICK}, {CH_FX, SMP_IMPACT}, {CH_FX2, SMP_CRASH}, {CH_PERC, SMP_STAB}}) {
        SCOPED_TRACE(ch);
        EXPECT_EQ(song.at(p, FINAL_HIT_ROW, ch).instrument, sample);
    }
    for (int row = FINAL_HIT_ROW + 1; row < song.patterns[p].rows; ++row)
        for (int ch = 0; ch < CH_COUNT; ++ch) EXPECT_EQ(song.at(p, row, ch).note, NOTE_NONE) << "row " << row << " channel " << ch;

    // Everything sounding before the hit stops on it: only the hit rings.
    std::vector<int> all(CH_COUNT);
    for (int ch = 0; ch < CH_COUNT; ++ch) all[static_cast<size_t>(ch)] = ch;
    for (int sample = 1; sample <= SAMPLE_COUNT; ++sample)
        for (const Sounding& n : notes_of(song, all, sample))
            if (n.first < hit) {
                EXPECT_LE(n.end, hit) << "channel " << n.channel << " from order " << n.order << " row " << n.row;
            }

    // The hit rings at full level for half a second, then the global volume
    // takes what is left of it down to silence before the show ends.
    int level = 128, silent_from = -1;
    for (int row = 0; row < song.patterns[p].rows; ++row) {
        const NoteCell& g = song.at(p, row, CH_GLOBAL);
        if (g.effect != FX_GLOBAL_VOL) continue;
        if (row <= FINAL_HIT_ROW) level = g.param;
        else if ((row - FINAL_HIT_ROW) * ROW_SECONDS < 0.5) EXPECT_GE(g.param, level) << "row " << row;
        if (g.param == 0 && silent_from < 0) silent_from = row;
    }
    EXPECT_GT(silent_from, FINAL_HIT_ROW);
    EXPECT_LT(silent_from, 122);
}

namespace {

// When each row of the song starts, in seconds, with the tempo changes (Txx) of
// the patterns: a row lasts speed x 2.5 / tempo seconds.
std::vector<std::vector<double>> row_times(const Song& song)
{
    std::vector<std::vector<double>> at;
    double t = 0.0;
    int tempo = song.tempo;
    for (uint8_t pattern : song.orders) {
        at.emplace_back();
        for (int row = 0; row < song.patterns[pattern].rows; ++row) {
            for (int ch = 0; ch < CH_COUNT; ++ch) {
                const NoteCell& c = song.at(pattern, row, ch);
                if (c.effect == FX_TEMPO && c.param >= 0x20) tempo = c.param;
            }
            at.back().push_back(t);
            t += song.speed * 2.5 / tempo;
        }
    }
    return at;
}

// The flashes the pictures make on music positions: the welcome's three at
// 23:56, 23:59 and 23:62, the white openings of orders 24-28 and 33, and every
// sync cue. Seconds, sorted.
std::vector<double> flash_times(const Song& song)
{
    const auto at = row_times(song);
    std::vector<double> t;
    for (int row : {56, 59, 62}) t.push_back(at[23][static_cast<size_t>(row)]);
    for (int order : {24, 25, 26, 27, 28, 33}) t.push_back(at[static_cast<size_t>(order)][0]);
    for (size_t o = 0; o < song.orders.size(); ++o)
        for (int row = 0; row < song.patterns[song.orders[o]].rows; ++row)
            if (song.at(song.orders[o], row, CH_SYNC).effect == FX_EXTENDED) t.push_back(at[o][static_cast<size_t>(row)]);
    std::sort(t.begin(), t.end());
    return t;
}

// The most flashes any one second holds.
int most_in_a_second(const std::vector<double>& t)
{
    int most = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        int n = 0;
        for (size_t j = i; j < t.size() && t[j] < t[i] + 1.0; ++j) ++n;
        most = std::max(most, n);
    }
    return most;
}

}  // namespace

// Accessibility rules allow three general flashes a second; the show keeps to
// two. The welcome's flashes fall on fixed rows, so the bar they sit in slows down.
TEST(Score, NoSecondHoldsMoreThanTwoCuedFlashes)
{
    EXPECT_EQ(most_in_a_second({0.0, 0.5, 0.9}), 3);  // the measure
    EXPECT_EQ(most_in_a_second({0.0, 0.5, 1.0}), 2);
    Song steady = build_song();
    for (Pattern& p : steady.patterns)
        for (NoteCell& c : p.cells)
            if (c.effect == FX_TEMPO) c = NoteCell{};
    EXPECT_GT(most_in_a_second(flash_times(steady)), 2) << "without the slower bar the countdown flashes crowd";

    const std::vector<double> t = flash_times(build_song());
    ASSERT_EQ(t.size(), 9 + std::size(SYNC_CUES));
    EXPECT_LE(most_in_a_second(t), 2);
}
