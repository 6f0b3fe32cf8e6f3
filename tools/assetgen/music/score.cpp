// The composition in A minor, and the arranger. The tables below are the
// score; the functions after them place notes on one long timeline of rows
// (order x 64 + row), add the cues the pictures follow, derive the echo
// channels and cut the timeline into one pattern per order.
#include "assetgen/music/score.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "assetgen/music/synth.h"

namespace {

constexpr int ROWS = 64;        // rows of most patterns
constexpr int SPIN_OUT_ROWS = 16;  // order 6: the tube spins out and the ball follows within half a second
constexpr int BREAK_ROWS = 8;      // order 20: one beat of held breath before the welcome drops
constexpr int FINALE_ROWS = 144;   // order 27: four bars, then half a bar of drums and the snare roll into the warp
constexpr int LENS_OUT_ROWS = 48;  // order 10: the lens leaves half faded, the wipe follows at once
constexpr int WARP_OUT_ROWS = 56;  // order 28: the warp leaves before its fade reaches black
constexpr int BAR = 32;         // rows per bar
constexpr int STEP = 2;         // rows per melody token

constexpr int rows_of(int order)
{
    switch (order) {
    case 6: return SPIN_OUT_ROWS;
    case 10: return LENS_OUT_ROWS;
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
    {"Am Am", "", "long", 34, 0, 0, 0, "", "", false},                   // 0
    {"F F", "", "long", 34, 34, 0, 0, "", "", false},                    // 1
    {"C G", "", "long", 34, 34, 0, 0, "", "", false},                    // 2
    {"Am F", "", "long", 34, 38, 0, 0, "", "", false},                   // 3
    // tube: the drums arrive, then the lead; the spin-out empties order 6
    {"Am F", "four", "drive", 36, 40, 0, 0, "", "", false},              // 4
    {"C G", "four", "drive", 34, 36, 42, 0, "A2", "", false},            // 5
    {"Am", "four", "drive", 34, 36, 42, 0, "A1", "", false},             // 6: 16 rows
    // ball: half time with three hits
    {"Dm Am", "half", "half", 34, 0, 42, 28, "C1", "KDmAm", false},      // 7
    {"F Em", "half", "half", 34, 0, 42, 28, "C2", "KFEm", false},        // 8
    // lens
    {"Am F", "break", "pulse", 32, 36, 0, 40, "", "KAmF", false},        // 9
    {"C G", "break", "pulse", 32, 36, 0, 40, "", "KCG", false},          // 10
    // wipe, then the pole fades in
    {"F G", "break", "drive", 32, 0, 44, 0, "B1", "", false},            // 11
    {"Em Am", "break", "drive", 32, 0, 44, 40, "B2", "KEmAm", true},     // 12
    {"Am F", "four", "drive", 30, 32, 42, 34, "A1V", "KAmF", true},      // 13
    {"C G", "four", "drive", 30, 32, 42, 34, "A2V", "KCG", true},        // 14
    // machine room
    {"Am Am", "machine", "machine", 28, 0, 0, 36, "", "KAmAm", true},    // 15
    {"F Em", "machine", "machine", 28, 36, 0, 0, "", "", false},         // 16
    // flare tunnel again: a quiet breakdown, voiced apart from the intro
    {"F Am", "", "long", 28, 30, 0, 0, "", "", false},                   // 17
    {"G C", "", "long", 28, 30, 0, 28, "", "KGC", false},                // 18
    {"Dm E", "", "long", 30, 32, 0, 28, "", "KDmE", false},              // 19
    // welcome: the old picture fades fast, so the music holds its breath for two
    // beats on G and drops with the pattern at order 21
    {"G", "", "long", 32, 34, 0, 0, "", "", false},                      // 20: 8 rows
    {"Am F", "skip", "skip", 30, 32, 42, 0, "A1", "", false},            // 21
    {"C G", "skip", "skip", 30, 32, 42, 28, "A2W", "KCG", false},        // 22
    {"Dm E", "skip", "skip", 30, 32, 42, 28, "A3", "KDmE", false},       // 23
    // twin tunnels: the climax, new chords and a new voice an octave up, built up order by order
    {"F G", "drive", "pulse", 34, 40, 45, 36, "D1", "KFG", true},        // 24
    {"Em Am", "lift", "pulse", 34, 40, 45, 36, "D2", "KEmAm", true},     // 25
    {"F G", "lift", "pulse", 34, 40, 46, 38, "D3", "KFG", true},         // 26
    {"Dm E F E", "peak", "pulse", 34, 40, 46, 38, "D4", "KFIN", true},   // 27: 144 rows
    // warp
    {"Am F", "break", "drive", 34, 36, 44, 0, "A1V", "", false},         // 28
    // tangent lens, then the closing text pages
    {"F G", "calm", "long", 28, 26, 0, 32, "", "KFG", true},             // 29
    {"Em Am", "calm", "long", 28, 26, 0, 32, "", "KEmAm", true},         // 30
    {"F G", "calm", "long", 28, 26, 34, 0, "B1", "", false},             // 31
    {"Em Am", "calm", "long", 28, 26, 34, 0, "B2", "", false},           // 32
    {"F C", "coda", "long", 30, 24, 0, 36, "", "KFC", true},             // 33
    {"Dm Am", "coda", "long", 28, 24, 32, 0, "C1", "", false},           // 34
    {"Dm G", "coda", "long", 26, 22, 0, 34, "", "KDmG", true},           // 35
    {"Dm E", "coda", "long", 26, 20, 30, 0, "A3", "", false},            // 36
    {"F G Am", "coda", "long", 26, 0, 30, 30, "END", "KEND", true},   // 37: 128 rows, the final hit at row 96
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
    // The welcome's answer: the second phrase turned downwards.
    {"A2W", "E6 . . . C6 . B5 . G5 . . . A5 . B5 . | C6 . . . . . B5 . A5 . G5 . E5 . G5 ."},
    {"A3", "F6 . . . E6 . D6 . A5 . . . F5 . A5 . | G#5 . . . B5 . . . E6 . . . - . . ."},
    // The theme varied for its returns (the pole, the warp): answered higher, ending elsewhere.
    {"A1V", "E5 . . . A5 . . . B5 . C6 . E6 . D6 . | C6 . . . . . A5 . F5 . A5 . C6 . F6 ."},
    {"A2V", "E6 . . . G6 . E6 . D6 . . . C6 . B5 . | D6 . . . . . . . G6 . F6 . D6 . B5 ."},
    // The climax's hook, an octave above the theme, over its new chords.
    {"D1", "A5 . C6 . F6 . . . E6 . C6 . A5 . C6 . | D6 . . . B5 . G5 . B5 . D6 . G6 . . ."},
    {"D2", "G6 . . . F#6 . E6 . B5 . . . E6 . G6 . | A6 . . . . . E6 . C6 . . . E6 . A6 ."},
    {"D3", "C7 . . . A6 . F6 . A6 . C7 . A6 . F6 . | D7 . . . B6 . G6 . D6 . G6 . B6 . D7 ."},
    {"D4", "F6 . . . E6 . D6 . A5 . D6 . F6 . A6 . | G#6 . . . . . . . B6 . . . E6 . . . | "
           "A6 . . . G6 . F6 . C7 . A6 . F6 . A6 . | G#6 . . . B6 . . . E7 . . . . . . . ."},
    {"B1", "A5 . . . . . C6 . . . B5 . A5 . G5 . | B5 . . . . . D6 . . . C6 . B5 . G5 ."},
    {"B2", "B5 . . . G5 . . . E5 . . . G5 . B5 . | C6 . . . . . . . . . . . - . . ."},
    {"C1", "D6 . . . . . . . F6 . E6 . D6 . . . | C6 . . . . . . . E5 . . . - . . ."},
    {"C2", "C6 . . . A5 . . . F5 . . . A5 . . . | G5 . . . . . . . B5 . . . - . . ."},
    {"END",
     "C6 . . . . . . . B5 . . . . . . . | D6 . . . . . . . B5 . . . . . . . | "
     "A5 . . . . . . . . . . . . . . -"},
    {"KAmF", "C5 . . . . . . . B4 . . . A4 . . . | A4 . . . . . . . C5 . . . . . . -"},
    {"KCG", "G4 . . . . . . . E4 . . . G4 . . . | B4 . . . . . . . D5 . . . . . . -"},
    {"KDmE", "A4 . . . . . . . F4 . . . A4 . . . | B4 . . . . . . . G#4 . . . . . . -"},
    {"KFIN", "A4 . . . . . . . F4 . . . A4 . . . | B4 . . . . . . . G#4 . . . . . . . | "
             "C5 . . . . . . . A4 . . . C5 . . . | B4 . . . . . . . E5 . . . . . . -"},
    {"KDmAm", "F4 . . . . . . . A4 . . . . . . . | E4 . . . . . . . C5 . . . . . . -"},
    {"KFEm", "A4 . . . . . . . C5 . . . . . . . | B4 . . . . . . . G4 . . . . . . -"},
    {"KGC", "B4 . . . . . . . D5 . . . . . . . | C5 . . . . . . . E5 . . . . . . -"},
    {"KDmG", "A5 . . . . . . . F5 . . . . . . . | B5 . . . . . . . D6 . . . . . . -"},
    {"KFG", "F5 . . . . . . . A5 . . . . . . . | G5 . . . . . . . B5 . . . . . . -"},
    {"KEmAm", "G5 . . . . . . . B5 . . . . . . . | A5 . . . . . . . E6 . . . . . . -"},
    {"KAmAm", "A5 . . . E5 . . . C6 . . . E5 . . . | A5 . . . E5 . . . B5 . . . E5 . . -"},
    {"KFC", "A5 . . . . . . . C6 . . . . . . . | G5 . . . . . . . E5 . . . . . . -"},
    {"KEND",
     "A5 . . . . . . . F5 . . . . . . . | G5 . . . . . . . D5 . . . . . . . | "
     "E5 . . . C5 . . . A4 . . . . . . -"},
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
    // The welcome: a skipping kick and a rim on the off-beats.
    {"skip", "x.......x.x.....x.......x.....x.", "........x...............x.......",
     "h.h.o.h.h.hho.h.h.h.o.h.h.hho.h.", "...h.......h.......h.......h...."},
    // The climax builds: sixteenth hats with open ones on the off-beats, then a busier peak.
    {"lift", "x.......x.......x.......x.....x.", "........x.......h.......x...h.o.",
     "xhhhohhhxhhhohhhxhhhohhhxhhhohhh", "..h...h...h...h...h...h...h...h."},
    {"peak", "x.......x.......x.....x.x.....x.", "........o.....h.h.......x...hxo.",
     "xhhhohhhxhhhohhhxhhhohhhxhhhohoh", "..h.h.h...h.h.h...h.h.h...h.h.h."},
    // The coda keeps a soft pulse: a low kick, a rim and a shimmer of hats on top.
    {"coda", "x.........x.....x...............", "........h...............h.......",
     "hh.hhh.hhh.hhh.hhh.hhh.hhh.hhh.h", "................................"},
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
    {"pulse", "- . R - - . R - - . R - - . O -"},  // off the beat, between the kicks
    {"machine", "R - - R - - R - O - R - - R F -"},
    {"skip", "R . . . R . O - - . R . F . O -"},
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

int order_start(int order) { return start_of(order); }

uint8_t clamp_vol(double v) { return static_cast<uint8_t>(std::clamp(static_cast<int>(std::lround(v)), 0, 64)); }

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
           (order == 12 && row >= 44) || (order == 28 && row >= 48) || (order == SONG_ORDERS - 1 && row >= FINAL_HIT_ROW);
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
        // Sub: a sine on the root between E-2 and D#-3 (notes 28..39) under the quiet sections.
        if (std::strcmp(p.bass, "long") == 0) {
            const bool follows = static_cast<int>(bar) + 1 < static_cast<int>(chords.size()) ||
                                 (order + 1 < SONG_ORDERS && std::strcmp(PLAN[order + 1].bass, "long") == 0);
            a.note(CH_SUB, bar_row, bar_rows, chord_tone(c, 0, 28), SMP_SUB, 28, !follows);
        }
        // Bass from the figure; roots between E-3 and D#-4 (notes 40..51).
        if (bass) {
            std::vector<std::string> t = tokens_of(bass);
            int root = chord_tone(c, 0, 40);
            for (size_t i = 0; i < t.size() && static_cast<int>(i) * STEP < bar_rows; ++i) {
                int r = static_cast<int>(i) * STEP;
                int row = bar_row + r;
                double gain = (order == 6 && static_cast<int>(bar) * BAR + r >= 11) ? 0.0 : 1.0;
                double vol = quiet(order) ? 30.0 : order >= 24 && order <= 27 ? 44.0 : 52.0;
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

void place_line(Arranger& a, int order, int ch, const char* name, int sample, double vol, bool looped, int transpose = 0)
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

// Global volume of each order (Vxx, 0..128): the climax (24-27) alone plays at
// full level; the sections before and after it are held back so it is the peak.
const int LEVEL[SONG_ORDERS] = {
    128, 128, 128, 128,  // flare tunnel intro
    102, 88, 92,         // tube
    94, 94,              // ball
    102, 108,            // lens
    90, 87, 82, 80,      // wipe, pole
    100, 104,            // machine room
    128, 128, 128, 108,  // breakdown, its last two beats a roll
    90, 88, 88,          // welcome
    107, 107, 107, 100,  // climax
    94,                  // warp
    122, 122, 116, 116, 114, 114, 118, 118, 108,  // coda, the final hit held a little back
};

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
