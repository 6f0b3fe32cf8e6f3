// The song from the score: the arranger's parts for every order, then the
// cues the pictures follow, the echo channels and the sync and tempo effects
// on one long timeline of rows, cut into one pattern per order.
#include "assetgen/music/score.h"

#include <algorithm>
#include <cmath>

#include "assetgen/music/arranger.h"
#include "assetgen/music/synth.h"

using namespace arrange;

namespace {

// A global-volume ramp within an order; volumes are fractions of 128 of the order's level.
void place_global_fade(Arranger& a, int order, int from_row, int to_row, int from_vol, int to_vol)
{
    for (int r = from_row; r <= to_row; r += 2) {
        double f = to_row == from_row ? 1.0 : static_cast<double>(r - from_row) / (to_row - from_row);
        int v = static_cast<int>(std::lround((from_vol + (to_vol - from_vol) * f) * LEVEL[order] / 128.0));
        a.effect(CH_GLOBAL, order_start(order) + r, FX_GLOBAL_VOL, static_cast<uint8_t>(v));
    }
}

// The end: everything stops on one hit on the tonic (kick, impact, crash, a stab
// across the stereo field, bass, sub and a bell) that rings out by itself.
void place_final_hit(Arranger& a)
{
    const int row = order_start(SONG_ORDERS - 1) + FINAL_HIT_ROW;
    for (int ch = 0; ch < CH_COUNT; ++ch)
        if (ch != CH_GLOBAL && ch != CH_SYNC && a.at(row, ch).note == NOTE_NONE) a.at(row, ch).vol = 0;
    // Phrases written past the hit (a line or its echo) are dropped.
    for (int r = row + 1; r < order_start(SONG_ORDERS - 1) + LAST_ORDER_ROWS; ++r) {
        for (int ch = 0; ch < CH_COUNT; ++ch) {
            NoteCell& c = a.at(r, ch);
            if (c.note != NOTE_NONE) {
                c.note = NOTE_NONE;
                c.instrument = 0;
                c.vol = VOL_NONE;
            }
        }
    }
    a.note(CH_KICK, row, 1, 60, SMP_KICK, 44, false);
    a.note(CH_FX, row, 1, 60, SMP_IMPACT, 40, false);
    a.note(CH_FX2, row, 1, 60, SMP_CRASH, 44, false);
    a.note(CH_PERC, row, 1, 57, SMP_STAB, 34, false);
    a.note(CH_WIDE_L, row, 1, 57, SMP_STAB, 24, false);
    a.note(CH_WIDE_R, row, 1, 69, SMP_STAB, 22, false);
    a.note(CH_BASS, row, 1, 45, SMP_BASS, 40, false);
    a.note(CH_COUNTER, row, 1, 69, SMP_BELL, 40, false);
    a.note(CH_SUB, row, 1, 33, SMP_SUB, 32, false);
    // The sub dies away over a second: one step down a tick.
    for (int r = row + 1; r < order_start(SONG_ORDERS - 1) + LAST_ORDER_ROWS; ++r) a.effect(CH_SUB, r, FX_VOL_SLIDE, 1);
}

void place_cues(Arranger& a)
{
    auto at_row = [](int order, int row) { return order_start(order) + row; };
    // Fade-in of the whole song over order 0.
    place_global_fade(a, 0, 0, 62, 24, 128);
    // The flares: swells that grow over orders 1-3 and return, fewer and lower, for
    // orders 17-19; each a step higher than the last, so no two sound alike.
    static const int SWELLS[][4] = {{1, 0, 26, 55}, {2, 0, 42, 59}, {2, 32, 46, 62}, {3, 0, 54, 67},
                                    {17, 0, 40, 53}, {18, 0, 44, 57}, {19, 32, 42, 60}};
    for (const auto& s : SWELLS) a.note(CH_FX, at_row(s[0], s[1]), 1, s[3], SMP_SWELL, s[2], false);
    // Build-ups: a riser and a snare roll into the drums; the second riser higher and shorter.
    a.note(CH_FX2, at_row(3, 30), 1, 60, SMP_RISER, 44, false);
    a.note(CH_FX2, at_row(21, -26), 1, 64, SMP_RISER, 44, false);  // 26 rows: it peaks as order 21 drops
    for (int order : {3, 20})
        for (int r = 0; r < 16; r += (r < 8 ? 2 : 1))
            a.note(CH_SNARE, at_row(order, order_rows(order) - 16 + r), 1, 60, SMP_SNARE, 16 + r * 1.8, false);
    // Snare fills that close the four-bar phrases of the grooves, and a roll that
    // tops the climax.
    static const char FILL[] = "x.o.x.oox.o.xoxx";  // rows 48..63
    for (int r = 0; r < 16; ++r) a.note(CH_SNARE, at_row(27, FINALE_ROWS - 16 + r), 1, 60, SMP_SNARE, 24 + r * 1.8, false);
    for (int order : {5, 9, 13, 22, 26})
        for (int r = 0; r < 16; ++r)
            if (FILL[r] != '.')
                a.note(CH_SNARE, at_row(order, 48 + r), 1, 60, SMP_SNARE, (FILL[r] == 'x' ? 36.0 : 24.0) + r, false);
    // Crashes where the drums arrive and on the scene changes of the climax.
    for (int order : {4, 21, 24, 25, 26, 27}) a.note(CH_FX2, at_row(order, 0), 1, 60, SMP_CRASH, 40, false);
    for (int r : {32, 64, 96}) a.note(CH_FX2, at_row(27, r), 1, 60, SMP_CRASH, 36, false);
    a.note(CH_FX2, at_row(33, 0), 1, 60, SMP_CRASH, 40, false);
    // The spin-out: a falling sweep, the band stops.
    a.note(CH_FX, at_row(6, 11), 1, 60, SMP_SWEEP, 60, false);
    for (int ch : {CH_BASS, CH_LEAD, CH_COUNTER})
        if (a.at(at_row(6, 11), ch).note == NOTE_NONE) a.at(at_row(6, 11), ch).vol = 0;
    // Three accented hits on the ball: impact, crash and a stab on the chord.
    static const int HITS[][3] = {{7, 32, 57}, {8, 0, 62}, {8, 32, 64}};
    for (const auto& h : HITS) {
        a.note(CH_FX, at_row(h[0], h[1]), 1, 60, SMP_IMPACT, 54, false);
        a.note(CH_FX2, at_row(h[0], h[1]), 1, 60, SMP_CRASH, 50, false);
        a.note(CH_PERC, at_row(h[0], h[1]), 1, h[2], SMP_STAB, 50, false);
    }
    // Three stabs closing the welcome, rising over its E major: E, B, E an octave up.
    static const int STABS[][2] = {{56, 64}, {59, 71}, {62, 76}};
    for (const auto& s : STABS) {
        a.note(CH_PERC, at_row(23, s[0]), 1, s[1], SMP_STAB, 58, false);
        a.note(CH_SNARE, at_row(23, s[0]), 1, 60, SMP_SNARE, 50, false);
    }
    a.note(CH_FX, at_row(23, 56), 1, 60, SMP_IMPACT, 44, false);
    // The last one stops as the climax lands on F: E against F would rub.
    if (a.at(at_row(24, 0), CH_PERC).note == NOTE_NONE) a.at(at_row(24, 0), CH_PERC).note = NOTE_CUT;
    // Fades that follow the pictures: dips where the groove stops and comes back, deep only into the quiet parts.
    place_global_fade(a, 10, 32, 46, 128, 72);
    place_global_fade(a, 11, 0, 0, 128, 128);
    place_global_fade(a, 12, 36, 62, 128, 88);
    place_global_fade(a, 13, 0, 0, 128, 128);
    place_global_fade(a, 15, 0, 14, 128, 56);
    place_global_fade(a, 15, 16, 22, 72, 128);
    place_global_fade(a, 16, 48, 62, 128, 24);
    place_global_fade(a, 17, 0, 0, 128, 128);
    place_global_fade(a, 28, WARP_OUT_ROWS - 16, WARP_OUT_ROWS - 2, 128, 64);
    place_global_fade(a, 29, 0, 0, 128, 128);
    // The final hit dies away to silence before the show ends at 37:122.
    place_global_fade(a, SONG_ORDERS - 1, FINAL_HIT_ROW + 8, 120, 128, 0);
    // Every other order starts at its own level.
    for (int order = 0; order < SONG_ORDERS; ++order)
        if (a.at(order_start(order), CH_GLOBAL).effect == FX_NONE)
            a.effect(CH_GLOBAL, order_start(order), FX_GLOBAL_VOL, static_cast<uint8_t>(LEVEL[order]));
}

}  // namespace

int order_rows(int order) { return rows_of(order); }

Song build_song()
{
    Song song;
    song.name = "tavrin";
    song.speed = 4;
    song.tempo = 125;
    song.global_volume = 128;
    song.mix_volume = 70;  // one the MO3 header can hold; with the part volumes and levels about -15 LUFS, peaks under -1 dBFS
    song.samples = synth_samples();
    // Panning 0 (left) .. 64 (right): drums and bass in the middle, pads wide,
    // echoes on the side opposite their source.
    static const uint8_t PAN[CH_COUNT] = {32, 30, 42, 32, 15, 49, 32, 22, 44, 28, 46, 40, 18, 32, 36, 24, 2, 62, 4, 60, 32, 32, 32};
    for (int ch = 0; ch < CH_COUNT; ++ch) song.channels.push_back({PAN[ch], 64});

    Arranger a;
    for (int order = 0; order < SONG_ORDERS; ++order) {
        const OrderPlan& p = PLAN[order];
        place_drums(a, order);
        place_wide(a, order);
        place_harmony(a, order);
        place_line(a, order, CH_LEAD, p.lead_phrase, order >= 24 && order <= 27 ? SMP_SAW_LEAD : SMP_LEAD, p.lead, true);
        // The climax's hook spread across the stereo field: an octave below on the
        // left, plucked an octave above on the right.
        if (order >= 24 && order <= 27) {
            place_line(a, order, CH_HOOK_L, p.lead_phrase, SMP_SAW_LEAD, p.lead * 0.5, true, -12);
            place_line(a, order, CH_HOOK_R, p.lead_phrase, SMP_ARP, p.lead * 0.5, false, 12);
        }
        if (p.counter_bell) place_line(a, order, CH_COUNTER, p.counter_phrase, SMP_BELL, p.counter * 1.1, false);
        else place_line(a, order, CH_COUNTER, p.counter_phrase, SMP_LEAD, p.counter * 0.8, true);
    }
    place_cues(a);
    a.echo(CH_ARP, CH_ARP_ECHO, 3, 0.45);
    a.echo(CH_LEAD, CH_LEAD_ECHO, 3, 0.4);
    a.echo(CH_COUNTER, CH_COUNTER_ECHO, 6, 0.35);
    place_final_hit(a);  // after the echoes: the hit rings dry
    // The sync effect on its own note-free channel, on the climax's chosen downbeats.
    for (const SyncCue& cue : SYNC_CUES) a.effect(CH_SYNC, order_start(cue.order) + cue.row, FX_EXTENDED, SYNC_PARAM);
    // The countdown's slower bar, on the same channel: no cue falls there.
    a.effect(CH_SYNC, order_start(RIT_ORDER) + RIT_ROW, FX_TEMPO, RIT_TEMPO);
    a.effect(CH_SYNC, order_start(RIT_ORDER + 1), FX_TEMPO, 125);

    for (int order = 0; order < SONG_ORDERS; ++order) {
        Pattern p;
        p.rows = order_rows(order);
        auto first = a.cells_.begin() + static_cast<long>(order_start(order)) * CH_COUNT;
        p.cells.assign(first, first + static_cast<long>(p.rows) * CH_COUNT);
        song.patterns.push_back(std::move(p));
        song.orders.push_back(static_cast<uint8_t>(order));
    }
    return song;
}
