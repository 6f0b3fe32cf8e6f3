// The arranger's note placers, one part each: drums, the wide stab layer, pad,
// sub, bass and arpeggio under the chords, and the melodic lines.
#include "assetgen/music/arranger.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "assetgen/music/synth.h"

namespace arrange {

// Gain of the melodic parts at a row: the cues that shape them.
double part_gain(int order, int row)
{
    if (order == 1) return 0.25 + 0.35 * row / 64.0;  // the flares fade in over orders 1-2
    if (order == 2) return 0.6 + 0.4 * row / 64.0;
    if (order == 3 && row >= 32) return std::max(0.0, 1.0 - (row - 32) / 27.0);  // dying by row 59
    if (order == 6 && row >= 11) return 0.0;  // spin-out
    return 1.0;
}

// The drums stop where the pictures fade out: the fade is a breath, and the next
// section comes back as an entry rather than a jump in level.
bool drums_muted(int order, int row)
{
    return (order == 6 && row >= 11) || (order == 23 && row >= 56) || (order == 10 && row >= 40) ||
           (order == 12 && row >= 44) || (order == 28 && row >= 32) || (order == SONG_ORDERS - 1 && row >= FINAL_HIT_ROW);
}

void place_drums(Arranger& a, int order)
{
    const Groove* g = find_groove(PLAN[order].groove);
    if (!g) return;
    for (int r = 0; r < order_rows(order); ++r) {
        if (drums_muted(order, r)) continue;
        int row = order_start(order) + r;
        int i = r % BAR;
        auto vel = [](char c) { return c == 'x' ? 60.0 : c == 'o' ? 46.0 : c == 'h' ? 30.0 : 0.0; };
        const bool climax = order >= 24 && order <= 27;
        // The kick leads the mix; the pad and arpeggio leave it room. The coda's pulse stays soft.
        const double kick_gain = climax ? 0.76 : order >= 33 ? 0.55 : 0.88;
        if (g->kick[i] != '.') a.note(CH_KICK, row, 1, 60, SMP_KICK, vel(g->kick[i]) * kick_gain, false);
        if (g->snare[i] != '.') a.note(CH_SNARE, row, 1, 60, SMP_SNARE, vel(g->snare[i]) * (order >= 33 ? 0.6 : 0.8), false);
        // The climax's hats ride higher: brightness that lifts it without adding peaks.
        if (g->hats[i] == 'o') a.note(CH_HATS, row, 1, 60, SMP_HAT_OPEN, climax ? 32 : 26, false);
        else if (g->hats[i] != '.') a.note(CH_HATS, row, 1, 60, SMP_HAT_CLOSED, vel(g->hats[i]) * (climax ? 0.85 : 0.6), false);
        if (g->perc[i] != '.') a.note(CH_PERC, row, 1, 72, SMP_SNARE, vel(g->perc[i]) * 0.35, false);
    }
}

// Chord tone i (0 root, 1 third, 2 fifth, 3 root an octave up, ...) at or above `low`.
int chord_tone(const Chord& c, int i, int low)
{
    static const int TRIAD[2][3] = {{0, 4, 7}, {0, 3, 7}};  // major, minor
    int semis = TRIAD[c.minor ? 1 : 0][i % 3] + 12 * (i / 3);
    int base = low + ((c.root - low) % 12 + 12) % 12;  // lowest root at or above low
    return base + semis;
}

// The sections without drums, or nearly: intro, breakdown and coda.
bool quiet(int order) { return order <= 3 || (order >= 17 && order <= 20) || order >= 29; }

// The wide layer: power-chord stabs on the off-beats, hard left and right in
// turn; from order 26 on both sides at once, the right an octave up.
void place_wide(Arranger& a, int order)
{
    static const int VOL[SONG_ORDERS] = {0, 0, 0, 0, 26, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                         0, 24, 20, 20, 32, 34, 24, 28};
    if (order >= 28 || VOL[order] == 0) return;
    std::vector<Chord> chords = order_chords(order);
    for (int r = 4; r < order_rows(order); r += 8) {
        // The stabs stop at the bar line: no ringing over the next chord.
        for (int ch : {CH_WIDE_L, CH_WIDE_R})
            if (r % BAR == 28 && order_start(order) + r + 4 < TOTAL_ROWS) a.at(order_start(order) + r + 4, ch).vol = 0;
        if (drums_muted(order, r)) continue;
        // Past the last chord (order 27's closing half bar) the stabs rest.
        if (static_cast<size_t>(r / BAR) >= chords.size()) continue;
        const Chord& c = chords[static_cast<size_t>(r / BAR)];
        const int n = chord_tone(c, 0, 57);
        const int row = order_start(order) + r;
        const bool both = order >= 26;
        if (both || (r / 8) % 2 == 0) a.note(CH_WIDE_L, row, 1, n, SMP_STAB, VOL[order], false);
        if (both || (r / 8) % 2 == 1) a.note(CH_WIDE_R, row, 1, both ? n + 12 : n, SMP_STAB, VOL[order] * (both ? 0.8 : 1.0), false);
    }
}

// True when the pad plays on in the bar after `bar` of `order` (no release needed).
bool pad_follows(int order, size_t bar)
{
    if (bar + 1 < order_chords(order).size()) return true;
    return order + 1 < SONG_ORDERS && PLAN[order + 1].pad > 0;
}

void place_harmony(Arranger& a, int order)
{
    const OrderPlan& p = PLAN[order];
    std::vector<Chord> chords = order_chords(order);
    const char* bass = bass_text(p.bass);
    for (size_t bar = 0; bar < chords.size() && static_cast<int>(bar) * BAR < order_rows(order); ++bar) {
        const Chord& c = chords[bar];
        int bar_row = order_start(order) + static_cast<int>(bar) * BAR;
        const int bar_rows = std::min(BAR, order_rows(order) - static_cast<int>(bar) * BAR);
        // Pad. The quiet sections: three voices within G-4..F#-5 (notes 55..66), the
        // breakdown spread open from A-4 up (root, fifth, third an octave up). Under the
        // drums only the third and the fifth, within F-5..E-6: the bass has the root and
        // the low middle stays clear.
        if (p.pad) {
            static const int PAD_CH[3] = {CH_PAD1, CH_PAD2, CH_PAD3};
            const bool breakdown = order >= 17 && order <= 20;
            const bool thin = !quiet(order);
            // The third voice also stops where the next bar is voiced thin.
            const bool next_thin = bar + 1 < chords.size() ? thin : order + 1 < SONG_ORDERS && !quiet(order + 1);
            for (int v = 0; v < (thin ? 2 : 3); ++v) {
                const int tone = thin ? v + 1 : v;
                int n = 0;
                if (breakdown) {
                    static const int OPEN[3][2] = {{0, 57}, {2, 64}, {1, 67}};  // chord tone, lowest note
                    n = chord_tone(c, OPEN[v][0], OPEN[v][1]);
                } else {
                    const int low = thin ? 65 : 55;
                    n = chord_tone(c, tone, low);
                    if (n > low + 11) n -= 12;
                }
                const bool follows = pad_follows(order, bar) && !(v == 2 && next_thin);
                a.note(PAD_CH[v], bar_row, bar_rows, n, SMP_PAD, p.pad * (thin ? 0.85 : v == 2 ? 0.8 : 1.0), !follows);
            }
        }
        // Sub: a sine on the root between E-2 and D#-3 (notes 28..39) under the quiet
        // sections, and under the climax, whose low end must weigh at least the intro's.
        auto has_sub = [](int o) { return std::strcmp(PLAN[o].bass, "long") == 0 || (o >= 24 && o <= 27); };
        if (has_sub(order)) {
            const bool follows = static_cast<int>(bar) + 1 < static_cast<int>(chords.size()) ||
                                 (order + 1 < SONG_ORDERS && has_sub(order + 1));
            const bool climax = order >= 24 && order <= 27;  // there an octave up, under the bass: the weight of the drop
            a.note(CH_SUB, bar_row, bar_rows, chord_tone(c, 0, climax ? 40 : 28), SMP_SUB, climax ? 38 : 28, !follows);
        }
        // Bass from the figure; roots between E-3 and D#-4 (notes 40..51).
        if (bass) {
            std::vector<std::string> t = tokens_of(bass);
            int root = chord_tone(c, 0, 40);
            for (size_t i = 0; i < t.size() && static_cast<int>(i) * STEP < bar_rows; ++i) {
                int r = static_cast<int>(i) * STEP;
                int row = bar_row + r;
                double gain = (order == 6 && static_cast<int>(bar) * BAR + r >= 11) ? 0.0 : 1.0;
                double vol = quiet(order) ? 30.0 : order >= 24 && order <= 27 ? 58.0 : 52.0;
                if (t[i] == "-") {
                    if (a.at(row, CH_BASS).note == NOTE_NONE) a.at(row, CH_BASS).vol = 10;
                    if (a.at(row + 1, CH_BASS).note == NOTE_NONE) a.at(row + 1, CH_BASS).vol = 0;
                    continue;
                }
                if (t[i] == ".") continue;
                int n = t[i] == "R" ? root : t[i] == "F" ? root + 7 : root + 12;
                a.note(CH_BASS, row, STEP, n, SMP_BASS, vol * gain, false);
            }
        }
        // Arpeggio: chord tones up and down two octaves, one every 2 rows.
        if (p.arp) {
            static const int SHAPE[16] = {0, 1, 2, 3, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 4, 3};
            static const int FALLING[16] = {5, 4, 3, 2, 1, 2, 3, 1, 4, 3, 2, 0, 1, 2, 4, 3};  // the breakdown's
            const int* shape = order >= 17 && order <= 20 ? FALLING : SHAPE;
            for (int i = 0; i < 16 && i * STEP < bar_rows; ++i) {
                int r = static_cast<int>(bar) * BAR + i * STEP;
                double vol = p.arp * part_gain(order, r) * (i % 4 == 0 ? 1.0 : 0.8);
                a.note(CH_ARP, bar_row + i * STEP, STEP, chord_tone(c, shape[i], 57), SMP_ARP, vol, false);
            }
        }
    }
}

void place_line(Arranger& a, int order, int ch, const char* name, int sample, double vol, bool looped, int transpose)
{
    const char* text = phrase_text(name);
    if (!text || vol <= 0) return;
    std::vector<std::string> t = tokens_of(text);
    int start = order_start(order);
    // The climax's hook and the second theme glide between legato steps.
    const bool glides = ch == CH_LEAD && ((order >= 24 && order <= 27) || std::strncmp(name, "B", 1) == 0);
    int previous = -1;  // the note still held when this one starts, or -1
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == "-") previous = -1;
        if (t[i] == "." || t[i] == "-") continue;
        size_t end = i + 1;
        while (end < t.size() && t[end] == ".") ++end;
        int r = static_cast<int>(i) * STEP;
        if (r >= order_rows(order)) break;  // a short order cuts the phrase
        const int written_len = static_cast<int>(end - i) * STEP;
        int len = std::min(written_len, order_rows(order) - r);
        if (order == 6 && r < 11 && r + len > 11) len = 11 - r;  // the spin-out cuts the line
        // A note that runs into the next note is not released: the new note takes over.
        bool rest_after = end >= t.size() || t[end] == "-" || len < written_len || r + len >= order_rows(order);
        const int n = parse_note(t[i]) + transpose;
        a.note(ch, start + r, len, n, sample, vol * part_gain(order, r), looped && rest_after);
        if (glides && previous >= 0 && n != previous && std::abs(n - previous) <= 2)
            a.effect(ch, start + r, FX_TONE_PORTA, 0x0C);  // 3/4 semitone a tick: a step takes a row or less
        previous = n;
        // Held lead notes sing: a gentle vibrato after the attack, kept clear of the release.
        if (ch == CH_LEAD && looped && len >= 6)
            a.vibrato(ch, start + r, start + r + len - (rest_after ? 3 : 0), 3, order >= 24 && order <= 27 ? 0x46 : 0x34);
    }
}

}  // namespace arrange
