// The composition in A minor, and the arranger. The tables below are the
// score; the functions after them place notes on one long timeline of rows
// (order x 64 + row), add the cues the pictures follow, derive the echo
// channels and cut the timeline into one pattern per order.
#include "assetgen/music/score.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "assetgen/music/synth.h"

namespace {

constexpr int ROWS = 64;        // rows per pattern (all but the last)
constexpr int BAR = 32;         // rows per bar
constexpr int STEP = 2;         // rows per melody token
constexpr int TOTAL_ROWS = (SONG_ORDERS - 1) * ROWS + LAST_ORDER_ROWS;

// ---------------------------------------------------------------- the score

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

const OrderPlan PLAN[SONG_ORDERS] = {
    // flare tunnel intro: pad and drone, the flares fade in with the arpeggio
    {"Am Am", "", "long", 52, 0, 0, 0, "", "", false},                   // 0
    {"F F", "", "long", 52, 46, 0, 0, "", "", false},                    // 1
    {"C G", "", "long", 52, 46, 0, 0, "", "", false},                    // 2
    {"Am F", "", "long", 52, 55, 0, 0, "", "", false},                   // 3
    // tube: the drums arrive, then the lead; the spin-out empties order 6
    {"Am F", "four", "drive", 34, 36, 0, 0, "", "", false},              // 4
    {"C G", "four", "drive", 34, 36, 44, 0, "A2", "", false},            // 5
    {"Am F", "four", "drive", 34, 36, 44, 0, "A1", "", false},           // 6
    // ball: half time with three hits
    {"Dm Am", "half", "half", 36, 0, 46, 30, "C1", "KDmAm", false},      // 7
    {"F Em", "half", "half", 36, 0, 46, 30, "C2", "KFEm", false},        // 8
    // lens
    {"Am F", "break", "pulse", 32, 34, 0, 40, "", "KAmF", false},        // 9
    {"C G", "break", "pulse", 32, 34, 0, 40, "", "KCG", false},          // 10
    // wipe, then the pole fades in
    {"F G", "break", "drive", 32, 0, 44, 0, "B1", "", false},            // 11
    {"Em Am", "break", "drive", 32, 0, 44, 40, "B2", "KEmAm", true},     // 12
    {"Am F", "four", "drive", 32, 34, 44, 36, "A1", "KAmF", true},       // 13
    {"C G", "four", "drive", 32, 34, 44, 36, "A2", "KCG", true},         // 14
    // machine room
    {"Am Am", "machine", "machine", 28, 0, 0, 36, "", "KAmAm", true},    // 15
    {"F Em", "machine", "machine", 28, 36, 0, 0, "", "", false},         // 16
    // flare tunnel again: a breakdown that builds
    {"Am F", "", "long", 52, 46, 0, 0, "", "", false},                   // 17
    {"C G", "", "long", 52, 46, 0, 41, "", "KCG", false},                // 18
    {"Dm E", "", "long", 52, 50, 0, 41, "", "KDmE", false},              // 19
    // welcome: the main theme
    {"Am F", "four", "drive", 34, 36, 48, 0, "A1", "", false},           // 20
    {"C G", "four", "drive", 34, 36, 48, 30, "A2", "KCG", false},        // 21
    {"Am F", "four", "drive", 34, 36, 48, 30, "A1", "KAmF", false},      // 22
    {"Dm E", "four", "drive", 34, 36, 48, 30, "A3", "KDmE", false},      // 23
    // twin tunnels: the climax, kicks carry the sync effect
    {"Am F", "drive", "pulse", 34, 40, 46, 34, "A1", "KAmF", true},      // 24
    {"C G", "drive", "pulse", 34, 40, 46, 34, "A2", "KCG", true},        // 25
    {"Am F", "drive", "pulse", 34, 40, 46, 34, "A1", "KAmF", true},      // 26
    {"Dm E", "drive", "pulse", 34, 40, 46, 34, "A3", "KDmE", true},      // 27
    // warp
    {"Am F", "break", "drive", 34, 36, 44, 0, "A1", "", false},          // 28
    // tangent lens, then the closing text pages
    {"F G", "calm", "long", 46, 36, 0, 43, "", "KFG", true},             // 29
    {"Em Am", "calm", "long", 46, 36, 0, 43, "", "KEmAm", true},         // 30
    {"F G", "calm", "long", 46, 36, 45, 0, "B1", "", false},             // 31
    {"Em Am", "calm", "long", 46, 36, 45, 0, "B2", "", false},           // 32
    {"F C", "", "long", 46, 31, 0, 45, "", "KFC", true},                 // 33
    {"Dm Am", "", "long", 44, 31, 40, 0, "C1", "", false},               // 34
    {"F G", "", "long", 41, 28, 0, 43, "", "KFG", true},                 // 35
    {"Dm E", "", "long", 39, 26, 36, 0, "A3", "", false},                // 36
    {"F G Am Am", "", "long", 39, 0, 36, 36, "END", "KEND", true},       // 37: 128 rows
};

// Melodies: one token per 2 rows; a note name starts a note, "." holds it,
// "-" ends it. "|" marks bars and is skipped.
struct Phrase {
    const char* name;
    const char* tokens;
};

const Phrase PHRASES[] = {
    {"A1", "E5 . . . A5 . . . B5 . C6 . B5 . A5 . | C6 . . . . . A5 . F5 . . . A5 . C6 ."},
    {"A2", "E6 . . . D6 . C6 . G5 . . . . . E5 . | D6 . . . . . . . B5 . G5 . A5 . B5 ."},
    {"A3", "F6 . . . E6 . D6 . A5 . . . F5 . A5 . | G#5 . . . B5 . . . E6 . . . - . . ."},
    {"B1", "A5 . . . . . C6 . . . B5 . A5 . G5 . | B5 . . . . . D6 . . . C6 . B5 . G5 ."},
    {"B2", "B5 . . . G5 . . . E5 . . . G5 . B5 . | C6 . . . . . . . . . . . - . . ."},
    {"C1", "D6 . . . . . . . F6 . E6 . D6 . . . | C6 . . . . . . . E5 . . . - . . ."},
    {"C2", "C6 . . . A5 . . . F5 . . . A5 . . . | G5 . . . . . . . B5 . . . - . . ."},
    {"END",
     "C6 . . . . . . . B5 . . . . . . . | D6 . . . . . . . B5 . . . . . . . | "
     "A5 . . . . . . . . . . . . . . . | . . . . . . . . - . . . . . . ."},
    {"KAmF", "C5 . . . . . . . B4 . . . A4 . . . | A4 . . . . . . . C5 . . . . . . -"},
    {"KCG", "G4 . . . . . . . E4 . . . G4 . . . | B4 . . . . . . . D5 . . . . . . -"},
    {"KDmE", "A4 . . . . . . . F4 . . . A4 . . . | B4 . . . . . . . G#4 . . . . . . -"},
    {"KDmAm", "F4 . . . . . . . A4 . . . . . . . | E4 . . . . . . . C5 . . . . . . -"},
    {"KFEm", "A4 . . . . . . . C5 . . . . . . . | B4 . . . . . . . G4 . . . . . . -"},
    {"KFG", "F5 . . . . . . . A5 . . . . . . . | G5 . . . . . . . B5 . . . . . . -"},
    {"KEmAm", "G5 . . . . . . . B5 . . . . . . . | A5 . . . . . . . E6 . . . . . . -"},
    {"KAmAm", "A5 . . . E5 . . . C6 . . . E5 . . . | A5 . . . E5 . . . B5 . . . E5 . . -"},
    {"KFC", "A5 . . . . . . . C6 . . . . . . . | G5 . . . . . . . E5 . . . . . . -"},
    {"KEND",
     "A5 . . . . . . . F5 . . . . . . . | G5 . . . . . . . D5 . . . . . . . | "
     "E5 . . . C5 . . . A4 . . . . . . . | . . . . . . . . . . . . . . . -"},
};

// Drum grooves, one character per row over a bar: x loud, o medium, h soft;
// on the hats line o is the open hat.
struct Groove {
    const char* name;
    const char* kick;
    const char* snare;
    const char* hats;
    const char* perc;
};

const Groove GROOVES[] = {
    {"four", "x.......x.......x.......x.......", "........x...............x.......",
     "h.h.o.h.h.h.o.h.h.h.o.h.h.h.o.h.", "................................"},
    {"drive", "x.......x.......x.......x.....x.", "........x.......h.......x...h.o.",
     "x.h.o.h.x.h.o.h.x.h.o.h.x.h.o.hh", "......h.......h.......h.......h."},
    {"break", "x.........x.x...........x.....x.", "........x.......h.......x.....o.",
     "x.h.h.h.x.h.h.h.x.h.h.h.x.h.o.h.", "................................"},
    {"half", "x...............x.x.............", "................x...............",
     "h...o...h...o...h...o...h...o...", "................................"},
    {"machine", "x.....x.....x...x.....x.....x...", "........x...............x...o...",
     "xhhxhhxhxhhxhhxhxhhxhhxhxhhxhhxh", "..o...o.o...o.....o...o.o...o..."},
    {"calm", "x...............................", "................................",
     "....h.......h.......h.......h...", "................................"},
};

// Bass figures, one token per 2 rows over a bar: R root, F fifth, O octave,
// "." hold, "-" end.
struct BassFigure {
    const char* name;
    const char* tokens;
};

const BassFigure BASS[] = {
    {"long", "R . . . . . . . . . . . . . . ."},
    {"drive", "R . . R . . R . - R . . O . R ."},
    {"half", "R . . . . . . . . . . . R . F ."},
    {"pulse", "R - R - R - R - R - R - O - R -"},
    {"machine", "R - - R - - R - O - R - - R F -"},
};

// ---------------------------------------------------------------- arranger

struct Chord {
    int root;  // 0..11, C = 0
    bool minor;
};

Chord parse_chord(const std::string& name)
{
    static const int SEMITONES[7] = {9, 11, 0, 2, 4, 5, 7};  // A..G
    Chord c{SEMITONES[name[0] - 'A'], false};
    size_t i = 1;
    if (i < name.size() && name[i] == '#') {
        c.root = (c.root + 1) % 12;
        ++i;
    }
    c.minor = i < name.size() && name[i] == 'm';
    return c;
}

std::vector<Chord> order_chords(int order)
{
    std::vector<Chord> chords;
    std::istringstream in(PLAN[order].chords);
    std::string name;
    while (in >> name) chords.push_back(parse_chord(name));
    return chords;
}

// "C#5" -> IT note number (octave x 12 + semitone).
int parse_note(const std::string& token)
{
    static const int SEMITONES[7] = {9, 11, 0, 2, 4, 5, 7};
    int n = SEMITONES[token[0] - 'A'];
    size_t i = 1;
    if (token[i] == '#') {
        ++n;
        ++i;
    }
    return (token[i] - '0') * 12 + n;
}

std::vector<std::string> tokens_of(const char* text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string t;
    while (in >> t)
        if (t != "|") out.push_back(t);
    return out;
}

const char* phrase_text(const char* name)
{
    for (const Phrase& p : PHRASES)
        if (std::strcmp(p.name, name) == 0) return p.tokens;
    return nullptr;
}

const Groove* find_groove(const char* name)
{
    for (const Groove& g : GROOVES)
        if (std::strcmp(g.name, name) == 0) return &g;
    return nullptr;
}

const char* bass_text(const char* name)
{
    for (const BassFigure& b : BASS)
        if (std::strcmp(b.name, name) == 0) return b.tokens;
    return nullptr;
}

int order_start(int order) { return order * ROWS; }
int order_rows(int order) { return order == SONG_ORDERS - 1 ? LAST_ORDER_ROWS : ROWS; }

uint8_t clamp_vol(double v) { return static_cast<uint8_t>(std::clamp(static_cast<int>(std::lround(v)), 0, 64)); }

class Arranger {
public:
    Arranger() : cells_(static_cast<size_t>(TOTAL_ROWS) * CH_COUNT) {}

    NoteCell& at(int row, int ch) { return cells_[static_cast<size_t>(row) * CH_COUNT + ch]; }

    // A note at `row` lasting `len` rows. Looped samples need `release`: the
    // volume steps down over the last rows and ends at 0, unless another note
    // already sits on the row after.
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
        for (int i = 1; i <= ramp; ++i) {
            NoteCell& r = at(end - ramp - 1 + i, ch);
            if (r.note == NOTE_NONE) r.vol = clamp_vol(vol * (ramp + 1 - i) / (ramp + 1));
        }
        if (end < TOTAL_ROWS && at(end, ch).note == NOTE_NONE && at(end, ch).vol == VOL_NONE) at(end, ch).vol = 0;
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

// Gain of the melodic parts at a row: the cues that shape them.
double part_gain(int order, int row)
{
    if (order == 1) return 0.25 + 0.35 * row / 64.0;  // the flares fade in over orders 1-2
    if (order == 2) return 0.6 + 0.4 * row / 64.0;
    if (order == 3 && row >= 32) return std::max(0.0, 1.0 - (row - 32) / 27.0);  // dying by row 59
    if (order == 6 && row >= 11) return 0.0;  // spin-out
    return 1.0;
}

bool drums_muted(int order, int row)
{
    return (order == 6 && row >= 11) || (order == 23 && row >= 56);
}

void place_drums(Arranger& a, int order, std::vector<int>& kick_rows)
{
    const Groove* g = find_groove(PLAN[order].groove);
    if (!g) return;
    for (int r = 0; r < order_rows(order); ++r) {
        if (drums_muted(order, r)) continue;
        int row = order_start(order) + r;
        int i = r % BAR;
        auto vel = [](char c) { return c == 'x' ? 60.0 : c == 'o' ? 46.0 : c == 'h' ? 30.0 : 0.0; };
        // Kick and snare sit below the other hits: their joint peaks set the master's headroom.
        const double kick_gain = 0.8;
        if (g->kick[i] != '.') {
            a.note(CH_KICK, row, 1, 60, SMP_KICK, vel(g->kick[i]) * kick_gain, false);
            kick_rows.push_back(row);
        }
        if (g->snare[i] != '.') a.note(CH_SNARE, row, 1, 60, SMP_SNARE, vel(g->snare[i]) * 0.75, false);
        if (g->hats[i] == 'o') a.note(CH_HATS, row, 1, 60, SMP_HAT_OPEN, 26, false);
        else if (g->hats[i] != '.') a.note(CH_HATS, row, 1, 60, SMP_HAT_CLOSED, vel(g->hats[i]) * 0.6, false);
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
    for (size_t bar = 0; bar < chords.size(); ++bar) {
        const Chord& c = chords[bar];
        int bar_row = order_start(order) + static_cast<int>(bar) * BAR;
        bool last = order == SONG_ORDERS - 1 && bar == chords.size() - 1;
        // Pad: three voices kept within G-4..F#-5 (notes 55..66).
        if (p.pad) {
            static const int PAD_CH[3] = {CH_PAD1, CH_PAD2, CH_PAD3};
            for (int v = 0; v < 3; ++v) {
                int n = chord_tone(c, v, 55);
                if (n > 66) n -= 12;
                a.note(PAD_CH[v], bar_row, last ? 24 : BAR, n, SMP_PAD, p.pad * (v == 2 ? 0.8 : 1.0),
                       !pad_follows(order, bar));
            }
        }
        // Bass from the figure; roots between E-3 and D#-4 (notes 40..51).
        if (bass) {
            std::vector<std::string> t = tokens_of(bass);
            int root = chord_tone(c, 0, 40);
            for (size_t i = 0; i < t.size(); ++i) {
                int r = static_cast<int>(i) * STEP;
                int row = bar_row + r;
                double gain = (order == 6 && static_cast<int>(bar) * BAR + r >= 11) ? 0.0 : 1.0;
                double vol = (order <= 3 || order >= 29 || (order >= 17 && order <= 19)) ? 34.0 : 52.0;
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
            for (int i = 0; i < 16; ++i) {
                int r = static_cast<int>(bar) * BAR + i * STEP;
                double vol = p.arp * part_gain(order, r) * (i % 4 == 0 ? 1.0 : 0.8);
                a.note(CH_ARP, bar_row + i * STEP, STEP, chord_tone(c, SHAPE[i], 57), SMP_ARP, vol, false);
            }
        }
    }
}

void place_line(Arranger& a, int order, int ch, const char* name, int sample, double vol, bool looped)
{
    const char* text = phrase_text(name);
    if (!text || vol <= 0) return;
    std::vector<std::string> t = tokens_of(text);
    int start = order_start(order);
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == "." || t[i] == "-") continue;
        size_t end = i + 1;
        while (end < t.size() && t[end] == ".") ++end;
        int r = static_cast<int>(i) * STEP;
        const int written_len = static_cast<int>(end - i) * STEP;
        int len = written_len;
        if (order == 6 && r < 11 && r + len > 11) len = 11 - r;  // the spin-out cuts the line
        // A note that runs into the next note is not released: the new note takes over.
        bool rest_after = end >= t.size() || t[end] == "-" || len < written_len;
        a.note(ch, start + r, len, parse_note(t[i]), sample, vol * part_gain(order, r), looped && rest_after);
    }
}

void place_global_fade(Arranger& a, int order, int from_row, int to_row, int from_vol, int to_vol)
{
    for (int r = from_row; r <= to_row; r += 2) {
        double f = to_row == from_row ? 1.0 : static_cast<double>(r - from_row) / (to_row - from_row);
        int v = static_cast<int>(std::lround(from_vol + (to_vol - from_vol) * f));
        a.effect(CH_GLOBAL, order_start(order) + r, FX_GLOBAL_VOL, static_cast<uint8_t>(v));
    }
}

void place_cues(Arranger& a)
{
    auto at_row = [](int order, int row) { return order_start(order) + row; };
    // Fade-in of the whole song over order 0.
    place_global_fade(a, 0, 0, 62, 24, 128);
    // The flares: swells that grow over orders 1-2 and return for orders 17-19.
    static const int SWELLS[][3] = {{1, 0, 26}, {1, 32, 34}, {2, 0, 42}, {2, 32, 50}, {3, 0, 54},
                                    {17, 0, 40}, {17, 32, 40}, {18, 0, 44}, {18, 32, 48}};
    for (const auto& s : SWELLS) a.note(CH_FX, at_row(s[0], s[1]), 1, 60, SMP_SWELL, s[2], false);
    // Build-ups: a riser and a snare roll into the drums.
    for (int order : {3, 19}) {
        a.note(CH_FX2, at_row(order, 30), 1, 60, SMP_RISER, 44, false);
        for (int r = 48; r < 64; r += (r < 56 ? 2 : 1))
            a.note(CH_SNARE, at_row(order, r), 1, 60, SMP_SNARE, 20 + (r - 48) * 2.2, false);
    }
    a.note(CH_FX2, at_row(6, 30), 1, 60, SMP_RISER, 36, false);
    // Snare fills that close the four-bar phrases of the grooves.
    static const char FILL[] = "x.o.x.oox.o.xoxx";  // rows 48..63
    for (int order : {5, 9, 13, 21, 26})
        for (int r = 0; r < 16; ++r)
            if (FILL[r] != '.')
                a.note(CH_SNARE, at_row(order, 48 + r), 1, 60, SMP_SNARE, (FILL[r] == 'x' ? 36.0 : 24.0) + r, false);
    // Crashes where the drums arrive and on the scene changes of the climax.
    for (int order : {4, 20, 24, 25, 26, 27}) a.note(CH_FX2, at_row(order, 0), 1, 60, SMP_CRASH, 46, false);
    a.note(CH_FX2, at_row(33, 0), 1, 60, SMP_CRASH, 40, false);
    // The spin-out: a falling sweep, the band stops.
    a.note(CH_FX, at_row(6, 11), 1, 60, SMP_SWEEP, 60, false);
    for (int ch : {CH_BASS, CH_LEAD, CH_COUNTER})
        if (a.at(at_row(6, 11), ch).note == NOTE_NONE) a.at(at_row(6, 11), ch).vol = 0;
    // Three accented hits on the ball: impact, crash and a stab on the chord.
    static const int HITS[][3] = {{7, 32, 57}, {8, 0, 62}, {8, 32, 64}};
    for (const auto& h : HITS) {
        a.note(CH_FX, at_row(h[0], h[1]), 1, 60, SMP_IMPACT, 62, false);
        a.note(CH_FX2, at_row(h[0], h[1]), 1, 60, SMP_CRASH, 50, false);
        a.note(CH_PERC, at_row(h[0], h[1]), 1, h[2], SMP_STAB, 50, false);
    }
    // Three stabs closing the welcome: E minor, G minor, A minor.
    static const int STABS[][2] = {{56, 64}, {59, 67}, {62, 69}};
    for (const auto& s : STABS) {
        a.note(CH_PERC, at_row(23, s[0]), 1, s[1], SMP_STAB, 58, false);
        a.note(CH_SNARE, at_row(23, s[0]), 1, 60, SMP_SNARE, 50, false);
    }
    a.note(CH_FX, at_row(23, 56), 1, 60, SMP_IMPACT, 44, false);
    // Fades that follow the pictures.
    place_global_fade(a, 10, 32, 62, 128, 40);
    place_global_fade(a, 11, 0, 0, 128, 128);
    place_global_fade(a, 12, 36, 62, 128, 72);
    place_global_fade(a, 13, 0, 0, 128, 128);
    place_global_fade(a, 15, 0, 14, 128, 56);
    place_global_fade(a, 15, 16, 22, 72, 128);
    place_global_fade(a, 16, 48, 62, 128, 24);
    place_global_fade(a, 17, 0, 0, 128, 128);
    place_global_fade(a, 28, 40, 62, 128, 36);
    place_global_fade(a, 29, 0, 0, 128, 128);
    place_global_fade(a, SONG_ORDERS - 1, 96, 124, 128, 0);
}

}  // namespace

Song build_song()
{
    Song song;
    song.name = "tavrin";
    song.speed = 4;
    song.tempo = 125;
    song.global_volume = 128;
    song.mix_volume = 52;  // with the part volumes: about -14 LUFS, peaks near -1.5 dBFS
    song.samples = synth_samples();
    // Panning 0 (left) .. 64 (right): drums and bass in the middle, pads wide,
    // echoes on the side opposite their source.
    static const uint8_t PAN[CH_COUNT] = {32, 30, 42, 32, 12, 52, 32, 22, 44, 28, 46, 40, 18, 32, 36, 24, 32, 32};
    for (int ch = 0; ch < CH_COUNT; ++ch) song.channels.push_back({PAN[ch], 64});

    Arranger a;
    std::vector<int> kick_rows;
    for (int order = 0; order < SONG_ORDERS; ++order) {
        const OrderPlan& p = PLAN[order];
        place_drums(a, order, kick_rows);
        place_harmony(a, order);
        place_line(a, order, CH_LEAD, p.lead_phrase, SMP_LEAD, p.lead, true);
        if (p.counter_bell) place_line(a, order, CH_COUNTER, p.counter_phrase, SMP_BELL, p.counter * 1.1, false);
        else place_line(a, order, CH_COUNTER, p.counter_phrase, SMP_LEAD, p.counter * 0.8, true);
    }
    place_cues(a);
    a.echo(CH_ARP, CH_ARP_ECHO, 3, 0.45);
    a.echo(CH_LEAD, CH_LEAD_ECHO, 3, 0.4);
    a.echo(CH_COUNTER, CH_COUNTER_ECHO, 6, 0.35);
    // The sync effect on its own note-free channel, on every kick of orders 24-27.
    for (int row : kick_rows)
        if (row >= order_start(24) && row < order_start(28)) a.effect(CH_SYNC, row, FX_EXTENDED, SYNC_PARAM);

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
