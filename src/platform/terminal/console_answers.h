// Start-up answers: what a terminal replies to the colour questions (OSC 4
// with "?": the colour of a palette entry), its primary and secondary device
// attributes (CSI ? class ... c, CSI > id ; version ; ... c) and its name and
// version (XTVERSION: DCS > | text ST), read byte by byte from all it sends
// while the show waits at start-up; and the colour mode the answers decide.
// Colour channels are 16-bit (0-65535). No OS calls.
#pragma once

#include <cstdint>

#include "platform/terminal/ansi_encoder.h"

constexpr int PALETTE_ENTRIES = 16;
constexpr int ANSWER_TEXT_MAX = 64;
constexpr int TERMINAL_NAME_MAX = 48;  // bytes of the XTVERSION text kept, with its terminating zero

struct AnswerReader {
    // Parser state: between sequences, after ESC, inside an OSC or DCS
    // string, after ESC inside it, inside a CSI.
    uint8_t state = 0;
    int len = 0;                   // bytes of the sequence kept in text
    char text[ANSWER_TEXT_MAX] = {};
    // Per ANSI palette entry: the colours answered, in order (the first two kept).
    uint16_t colour[2][PALETTE_ENTRIES][3] = {};
    uint8_t answers[PALETTE_ENTRIES] = {};
    int attributes_class = -1;     // first parameter of the device attributes, -1: none came
    int attributes_params = 0;     // how many parameters they had (the Linux console: 1, "?6c")
    int secondary_id = -1;         // first parameter of the secondary device attributes, -1: none came
    int secondary_version = -1;    // their second parameter, -1: none
    char terminal_name[TERMINAL_NAME_MAX] = {};  // XTVERSION text ("XTerm(379)"), empty: none came
    bool in_dcs = false;           // the string being read is a DCS, not an OSC
};

// Takes one byte the terminal sent. Typed keys and other replies pass by
// without effect; nothing is removed from anywhere.
void answer_reader_byte(AnswerReader* reader, uint8_t byte);

// Parses "rgb:R/G/B" with 1-4 hex digits per channel (as X11 colour
// specifications) into 16-bit channels, scaled so "ff" and "ffff" are both
// 65535; false for anything else.
bool parse_rgb_spec(const char* text, int len, uint16_t out[3]);

// How the palette fared: answered back as it was set, answered with other
// colours (unchanged: the terminal ignores OSC 4), or not answered.
enum class PaletteCheck { TAKEN, NOT_TAKEN, NOT_ANSWERED };

// reader: the answers to the questions asked after setting the palette.
// set_rgb: the 8-bit colours set, per ANSI entry. An entry counts as set
// when its first answer is within 1 of the set colour in 8 bits.
PaletteCheck check_palette(const AnswerReader& reader, const int set_rgb[PALETTE_ENTRIES][3]);

// The colour mode for a terminal whose palette check came out as check:
// the palette where it took, else 24-bit where the terminal says it takes it
// (truecolor), else the 256 colours where it says so, else its own 16.
ColourMode choose_colour_mode(PaletteCheck check, bool truecolor, bool colours_256);

// Whether the environment says the terminal takes 24-bit colour (COLORTERM
// truecolor or 24bit) or 256 colours (TERM naming 256 colours or direct
// colour, or 24-bit taken). Null values count as unset.
bool env_says_truecolor(const char* colorterm);
bool env_says_256(const char* term, const char* colorterm);
