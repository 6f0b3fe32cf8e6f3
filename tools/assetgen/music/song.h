// The song model shared by the IT and MO3 writers: Impulse-Tracker-type
// patterns (one NoteCell per row and channel), orders, and 16-bit mono samples.
// Notes are IT note numbers (0 = C-0, 60 = C-5, middle C); volumes 0..64.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr uint8_t NOTE_NONE = 255;  // NoteCell.note: nothing on this row
constexpr uint8_t NOTE_OFF = 254;   // NoteCell.note: key off (===)
constexpr uint8_t NOTE_CUT = 253;   // NoteCell.note: note cut (^^^)
constexpr uint8_t VOL_NONE = 255;   // NoteCell.vol: empty volume column

// IT effect letters as numbers (A = 1 ... Z = 26); 0 is no effect.
constexpr uint8_t FX_NONE = 0;
constexpr uint8_t FX_VOL_SLIDE = 4;      // Dxy, here D0y: down y per tick
constexpr uint8_t FX_TONE_PORTA = 7;     // Gxx: glide to the row's note
constexpr uint8_t FX_VIBRATO = 8;        // Hxy: speed x, depth y
constexpr uint8_t FX_EXTENDED = 19;      // Sxy; S2x is the show's sync effect
constexpr uint8_t FX_TEMPO = 20;         // Txx, xx from 0x20: beats per minute
constexpr uint8_t FX_GLOBAL_VOL = 22;    // Vxx, 0..128

struct NoteCell {
    uint8_t note = NOTE_NONE;
    uint8_t instrument = 0;  // 1-based sample number, 0 none
    uint8_t vol = VOL_NONE;  // volume column "set volume" 0..64
    uint8_t effect = FX_NONE;
    uint8_t param = 0;
    bool operator==(const NoteCell&) const = default;
    bool empty() const { return *this == NoteCell{}; }
};

struct Pattern {
    int rows = 64;
    std::vector<NoteCell> cells;  // rows x channel count, row-major
};

struct Sample {
    std::string name;
    std::vector<int16_t> pcm;  // mono, 16-bit
    uint32_t c5_speed = 44100;  // playback rate of note C-5 in Hz
    uint8_t default_volume = 64;
    uint8_t global_volume = 64;
    uint32_t loop_start = 0;  // a forward loop over [loop_start, loop_end) when loop_end > loop_start
    uint32_t loop_end = 0;
};

struct Channel {
    uint8_t pan = 32;     // 0..64
    uint8_t volume = 64;  // 0..64
};

struct Song {
    std::string name;
    int speed = 4;          // ticks per row
    int tempo = 125;        // beats per minute; a tick lasts 2.5 / tempo seconds
    int global_volume = 128;  // 0..128
    int mix_volume = 48;      // IT mixing volume 0..128
    std::vector<Channel> channels;
    std::vector<uint8_t> orders;  // pattern numbers
    std::vector<Pattern> patterns;
    std::vector<Sample> samples;

    NoteCell& at(int pattern, int row, int channel)
    {
        return patterns[pattern].cells[static_cast<size_t>(row) * channels.size() + channel];
    }
    const NoteCell& at(int pattern, int row, int channel) const
    {
        return patterns[pattern].cells[static_cast<size_t>(row) * channels.size() + channel];
    }
};
