// The score's harmony: no stab clashes with the pad or the bass under it.
// Notes are followed through the song's patterns in play order, with each
// note sounding until the next note, a key off or cut, a volume of 0 or the
// end of its (unlooped) sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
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
                    out.push_back({ch, c.note, at, at + sample_rows(song, sample, c.note)});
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
    std::vector<Sounding> stabs = notes_of(song, {CH_PERC}, SMP_STAB);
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
                    msg << "order " << s.first / 64 << " row " << s.first % 64 << ": stab note " << s.note + interval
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
