// Colours for the ANSI encoder, built once at start-up: the SGR escape strings
// of each colour mode (16-colour, 24-bit, 256-colour), the OSC 4 palette
// sequence, and what each attribute shows as 6-bit RGB (its looks), so the
// encoder can tell how far apart two cells look. No OS calls.
#pragma once

#include <cstddef>
#include <cstdint>

// The longest colour escape: "ESC[38;2;255;255;255;48;2;255;255;255m", 36 bytes.
constexpr size_t ANSI_COLOUR_MAX_BYTES = 39;

// How colours reach the terminal.
enum class ColourMode {
    PALETTE,  // SGR 30-37, 90-97 (and 40-47, 100-107) with the palette set to the console colours
    RGB,      // 24-bit SGR 38;2 / 48;2: the exact console colours
    CUBE256,  // SGR 38;5 / 48;5: the nearest of the 240 fixed colours (cube and greys)
    ANSI16,   // the same codes as PALETTE, in the terminal's own colours
};

// One escape string, copied as a whole.
struct ColourSeq {
    uint8_t len;
    char bytes[ANSI_COLOUR_MAX_BYTES];
};

// Looks of an attribute: the colour of a quarter cell covered 0, 1, 2, 3 or 4
// quarters by the foreground (background, light, medium, dark shade, foreground).
constexpr int LOOK_LEVELS = 5;

// The escape strings of one colour mode, built once at start-up.
struct AnsiColours {
    ColourSeq fg[16];        // by console colour
    ColourSeq bg[16];
    ColourSeq both[256];     // by attribute byte (fg low nibble, bg high)
    ColourSeq blend[3][256]; // shade 176-178 as a solid background of the mixed colour, by attribute
    ColourSeq clear;         // attributes reset, background black: before clearing the screen
    ColourSeq notice;        // attributes reset, light grey on black
    bool blend_shades;       // shade cells go out as blend[] spaces
    // The Linux console's codes (ansi_use_console_codes): it shows SGR 100-107
    // as the dark backgrounds, and 90-97 set bold, which stays on.
    bool console = false;
    // Console colour to the lowest console colour the terminal is sent as the
    // same colour (two console colours may meet in one 256-colour entry).
    uint8_t same_as[16];
    // looks[level][attribute]: 6-bit levels packed r | g << 8 | b << 16 of the
    // foreground over level quarters and the background over the rest, each
    // term truncated; has_looks is false where no palette was given.
    bool has_looks;
    int32_t looks[LOOK_LEVELS][256];
};

// The palette mode's escape strings without a palette: no looks, every
// console colour its own.
const AnsiColours& ansi_palette_colours();

// The console colour as 8-bit RGB, from 6-bit levels (scaled by 255/63,
// rounded; an entry above 63 or below 0 stands for the dark grey 21, 21, 21).
void ansi_console_rgb(const int32_t palette6[16][3], int console, int rgb[3]);

// Fills *out for mode from the console colours. blend_shades (RGB, or
// PALETTE where the terminal also takes 24-bit colour) draws the shade
// characters as their mixed colour in 24-bit: 1/4, 1/2 or 3/4 of the
// foreground over the background, each term truncated.
void ansi_build_colours(AnsiColours* out, ColourMode mode, const int32_t palette6[16][3],
                        bool blend_shades);

// The palette mode's strings as the Linux console shows them: a dark
// foreground as 22;3x (bold off), a bright one as 1;3x (bold: the bright
// colour), backgrounds 40-47 only (a bright background index is sent as its
// dark one; the encoder sends none). Sets colours->console.
void ansi_use_console_codes(AnsiColours* colours);

// The index (16-255) of the 256-colour entry nearest to an 8-bit RGB colour:
// the 6 x 6 x 6 cube (levels 0, 95, 135, 175, 215, 255) or the grey ramp
// (8 + 10 k); squared distance, the lower index on a tie.
int ansi_nearest_256(int r, int g, int b);

// OSC 4 for ANSI palette entries 0-15 holding the console colours, given as
// 6-bit levels per console index (scaled by 255/63, rounded; an entry above
// 63 stands for the dark grey 21, 21, 21). out must hold 512 bytes.
constexpr size_t ANSI_PALETTE_MAX_BYTES = 512;
size_t ansi_palette_sequence(const int32_t palette6[16][3], char* out);

// Console colour index (blue bit 0, red bit 2, bright bit 3) to the ANSI
// colour index (red bit 0, blue bit 2, bright bit 3).
constexpr int console_to_ansi_colour(int console_index)
{
    return (console_index & 0b1010) | ((console_index & 1) << 2) | ((console_index >> 2) & 1);
}
