// Tiny Impulse Tracker (.it) modules for tests, written by the asset
// generator's IT writer: chosen orders, patterns of chosen length, initial
// speed and tempo, one short looped sample. Cells carry note, instrument and
// effect (letter number A = 1 ... Z = 26, parameter byte).
#pragma once

#include <cstdint>
#include <vector>

constexpr uint8_t IT_EFFECT_B = 2;   // Bxx: jump to order xx
constexpr uint8_t IT_EFFECT_C = 3;   // Cxx: break to row xx of the next order
constexpr uint8_t IT_EFFECT_S = 19;  // Sxy: S2x is the sync effect
constexpr uint8_t IT_ORDER_END = 255;
constexpr uint8_t IT_NOTE_C5 = 60;

struct TinyItCell {
    int row;
    int channel;            // 0..63
    uint8_t note = 0;       // 0 none, 0..119 a note
    uint8_t instrument = 0; // 0 none, 1 the sample
    uint8_t effect = 0;     // 0 none
    uint8_t param = 0;
};

struct TinyItPattern {
    int rows = 64;          // 32..200 for IT players
    std::vector<TinyItCell> cells;
};

struct TinyIt {
    int speed = 4;          // ticks per row
    int tempo = 125;        // a tick is 2.5 / tempo seconds
    int channels = 1;       // channels enabled in the header
    std::vector<uint8_t> orders = {0};  // pattern numbers; IT_ORDER_END is appended
    std::vector<TinyItPattern> patterns = {TinyItPattern{}};
};

// The module as .it file bytes.
std::vector<uint8_t> write_tiny_it(const TinyIt& module);

// A cell with a note on the sample and nothing else.
TinyItCell tiny_it_note(int row, int channel = 0);

// A cell with the sync effect S2x on the given channel.
TinyItCell tiny_it_sync(int row, int channel = 0, int x = 0);

// Appends orders up to 37 and a 128-row pattern at order 37, so the module holds
// the row where the show ends (start-up refuses a module without it).
void tiny_it_reach_show_end(TinyIt& module);
