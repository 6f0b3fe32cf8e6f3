// The arranger's inner parts, shared by the score's files: the order lengths,
// the plan and level tables (score_tables.cpp), the note placers of each part
// (score_parts.cpp) and the timeline the cues and patterns are cut from
// (score.cpp). Rows count on one timeline: the start of the order plus its row.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "assetgen/music/score.h"

namespace arrange {

constexpr int ROWS = 64;        // rows of most patterns
constexpr int SPIN_OUT_ROWS = 16;  // order 6: the tube spins out and the ball follows within half a second
constexpr int BREAK_ROWS = 8;      // order 20: one beat of held breath before the welcome drops
constexpr int FINALE_ROWS = 144;   // order 27: four bars, then half a bar of drums and the snare roll into the warp
constexpr int LENS_OUT_ROWS = 48;  // order 10: the lens leaves half faded, the wipe follows at once
constexpr int WIPE_ROWS = 32;      // order 11: one bar, so the wipe is still opening when the pole arrives at 12:36
constexpr int CODA_ROWS = 32;      // orders 32-35: one bar each, so the coda ends within 40 s; order 31 has two,
                                   // so the warp's return flash (33:0) falls between the first text page and the next
constexpr int CODA_HOLD_ROWS = 16;  // order 36: two beats on the dominant before the last order
constexpr int WARP_OUT_ROWS = 40;  // order 28: the warp leaves before its fade (from row 40) begins
constexpr int BAR = 32;         // rows per bar
constexpr int STEP = 2;         // rows per melody token

constexpr int rows_of(int order)
{
    switch (order) {
    case 6: return SPIN_OUT_ROWS;
    case 10: return LENS_OUT_ROWS;
    case 11: return WIPE_ROWS;
    case 32: case 33: case 34: case 35: return CODA_ROWS;
    case 36: return CODA_HOLD_ROWS;
    case 20: return BREAK_ROWS;
    case 27: return FINALE_ROWS;
    case 28: return WARP_OUT_ROWS;
    case SONG_ORDERS - 1: return LAST_ORDER_ROWS;
    default: return ROWS;
    }
}
constexpr int start_of(int order)
{
    int start = 0;
    for (int o = 0; o < order; ++o) start += rows_of(o);
    return start;
}
constexpr int TOTAL_ROWS = start_of(SONG_ORDERS);

// One line per order. chords: one per bar. groove, bass: names from the tables
// below ("" silent). Part volumes 0..64. Phrases: names from the phrase table.
struct OrderPlan {
    const char* chords;
    const char* groove;
    const char* bass;
    int pad, arp, lead, counter;
    const char* lead_phrase;
    const char* counter_phrase;
    bool counter_bell;  // counter line on the bell instead of the lead voice
};
extern const OrderPlan PLAN[SONG_ORDERS];

// Global volume of each order (Vxx, 0..128): the climax (24-27) alone plays at
// full level. The intro sits under the tube's entry, the breakdown (17-19)
// drops well under everything around it, and after the climax the warp and the
// coda release it: the song's loudness range comes from these steps.
extern const int LEVEL[SONG_ORDERS];

// Drum grooves, one character per row over a bar: x loud, o medium, h soft;
// on the hats line o is the open hat.
struct Groove {
    const char* name;
    const char* kick;
    const char* snare;
    const char* hats;
    const char* perc;
};

struct Chord {
    int root;  // 0..11, C = 0
    bool minor;
};

Chord parse_chord(const std::string& name);
std::vector<Chord> order_chords(int order);
int parse_note(const std::string& token);  // "C#5" -> IT note number
std::vector<std::string> tokens_of(const char* text);
const char* phrase_text(const char* name);  // null when there is none of that name
const Groove* find_groove(const char* name);
const char* bass_text(const char* name);
inline int order_start(int order) { return start_of(order); }
uint8_t clamp_vol(double v);

class Arranger {
public:
    Arranger() : cells_(static_cast<size_t>(TOTAL_ROWS) * CH_COUNT) {}

    NoteCell& at(int row, int ch) { return cells_[static_cast<size_t>(row) * CH_COUNT + ch]; }

    // A note at `row` lasting `len` rows. Looped samples need `release`: a volume
    // slide (every tick, so it is smooth) takes it down over its last rows to 0,
    // unless another note already sits on the row after.
    void note(int ch, int row, int len, int note, int sample, double vol, bool release)
    {
        if (row < 0 || row >= TOTAL_ROWS || vol < 0.5) return;
        NoteCell& c = at(row, ch);
        c.note = static_cast<uint8_t>(note);
        c.instrument = static_cast<uint8_t>(sample);
        c.vol = clamp_vol(vol);
        if (!release) return;
        int end = std::min(row + len, TOTAL_ROWS);
        int ramp = std::min(3, len - 1);
        // Three sliding ticks a row at speed 4.
        const uint8_t rate = static_cast<uint8_t>(std::clamp(static_cast<int>(std::ceil(vol / (3.0 * std::max(ramp, 1)))), 1, 15));
        for (int i = 1; i <= ramp; ++i) {
            NoteCell& r = at(end - ramp - 1 + i, ch);
            if (r.note == NOTE_NONE) {
                r.effect = FX_VOL_SLIDE;
                r.param = rate;
            }
        }
        if (end < TOTAL_ROWS && at(end, ch).note == NOTE_NONE && at(end, ch).vol == VOL_NONE) at(end, ch).vol = 0;
    }

    // Vibrato on a held note: from `delay` rows after its start to the row before `until`.
    void vibrato(int ch, int row, int until, int delay, uint8_t param)
    {
        for (int r = row + delay; r < std::min(until, TOTAL_ROWS); ++r) {
            NoteCell& c = at(r, ch);
            if (c.note != NOTE_NONE || c.effect != FX_NONE) break;
            c.effect = FX_VIBRATO;
            c.param = param;
        }
    }

    void effect(int ch, int row, uint8_t fx, uint8_t param)
    {
        at(row, ch).effect = fx;
        at(row, ch).param = param;
    }

    // Copies a channel `delay` rows later at `gain` of its volume: the echo taps.
    void echo(int from, int to, int delay, double gain)
    {
        for (int row = TOTAL_ROWS - 1 - delay; row >= 0; --row) {
            const NoteCell& src = at(row, from);
            if (src.note == NOTE_NONE && src.vol == VOL_NONE) continue;
            NoteCell& dst = at(row + delay, to);
            dst.note = src.note;
            dst.instrument = src.instrument;
            dst.vol = src.vol == VOL_NONE ? VOL_NONE : clamp_vol(src.vol * gain);
        }
    }

    std::vector<NoteCell> cells_;
};

// The parts (score_parts.cpp).
double part_gain(int order, int row);
bool drums_muted(int order, int row);
bool quiet(int order);
int chord_tone(const Chord& c, int i, int low);
void place_drums(Arranger& a, int order);
void place_wide(Arranger& a, int order);
void place_harmony(Arranger& a, int order);
void place_line(Arranger& a, int order, int ch, const char* name, int sample, double vol, bool looped, int transpose = 0);

}  // namespace arrange
