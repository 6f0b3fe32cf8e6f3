// The composition in A minor as tables: the plan of every order, the order
// levels, melodies, drum grooves and bass figures, and the lookups the
// arranger reads them through.
#include "assetgen/music/arranger.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

namespace arrange {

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
    {"F", "break", "drive", 32, 0, 44, 0, "B1", "", false},              // 11: 32 rows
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
    {"Em", "calm", "long", 28, 26, 34, 0, "B2", "", false},              // 32: 32 rows each to 35
    {"Am", "coda", "long", 30, 24, 0, 36, "", "KFC", true},              // 33
    {"Dm", "coda", "long", 28, 24, 32, 0, "C1", "", false},              // 34
    {"G", "coda", "long", 26, 22, 0, 34, "", "KDmG", true},              // 35
    {"E", "coda", "long", 26, 20, 30, 0, "A3", "", false},               // 36: 16 rows
    {"F G Am", "coda", "long", 26, 0, 30, 30, "END", "KEND", true},   // 37: 128 rows, the final hit at row 96
};

const int LEVEL[SONG_ORDERS] = {
    96, 96, 96, 96,      // flare tunnel intro
    106, 88, 92,         // tube
    94, 94,              // ball
    102, 108,            // lens
    90, 87, 82, 80,      // wipe, pole
    100, 104,            // machine room
    79, 72, 71, 100,     // breakdown, its last two beats a roll
    90, 88, 88,          // welcome
    92, 92, 88, 86,      // climax, a step down under its heavier bass and sub
    79,                  // warp
    97, 97, 94, 94, 93, 95, 99, 102, 88,  // coda, the final hit held a little back
};

namespace {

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
    {"D1", "A5 . C6 . F6 . . . E6 . C6 . A5 . F5 . | D6 . . . B5 . G5 . B5 . D6 . G6 . . ."},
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

}  // namespace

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

uint8_t clamp_vol(double v) { return static_cast<uint8_t>(std::clamp(static_cast<int>(std::lround(v)), 0, 64)); }

}  // namespace arrange
