// Colour escapes: SGR strings per console colour and attribute for each
// colour mode, the blended shades, the OSC 4 palette and the looks table,
// all built once (the palette mode's plain strings at compile time).
#include "platform/terminal/ansi_colours.h"

#include <cstdio>

// Turns the 16 console colours into ready-made escape strings that the encoder copies by attribute
// byte. Small constexpr helpers append characters and numbers to a ColourSeq, put_colour picks the
// parameters for a mode, and make_colours assembles the table from them. ansi_build_colours drives
// the whole run: RGB values and 256-colour indexes first, then the strings, then the tables
// derived from them. ansi_use_console_codes may rewrite the strings afterwards. Appending relies
// on len starting at 0, and the bytes carry no terminator.
constexpr void seq_put(ColourSeq& s, char c)
{
    s.bytes[s.len++] = c;
}

constexpr void seq_put(ColourSeq& s, const char* text)
{
    while (*text != '\0') {
        seq_put(s, *text++);
    }
}

// Writes 1 to 3 digits without leading zeros, so v must lie in 0-999: 7 gives "7", 105 gives "105"
// because the tens digit depends on v >= 10, not on being nonzero.
constexpr void seq_put_number(ColourSeq& s, int v)
{
    if (v >= 100) {
        seq_put(s, static_cast<char>('0' + v / 100));
    }
    if (v >= 10) {
        seq_put(s, static_cast<char>('0' + v / 10 % 10));
    }
    seq_put(s, static_cast<char>('0' + v % 10));
}

// The bright bit chooses the base and the low three bits are reordered to ANSI: console 1 gives
// 34, console 12 gives 91.
constexpr int sgr_fg_code(int console_colour)
{
    return (console_colour & 8 ? 90 : 30) + (console_to_ansi_colour(console_colour) & 7);
}

constexpr int sgr_bg_code(int console_colour)
{
    return (console_colour & 8 ? 100 : 40) + (console_to_ansi_colour(console_colour) & 7);
}

// One colour's SGR parameters: "3x"/"9x" (or "4x"/"10x") in the 16-colour
// modes, "38;2;r;g;b" in 24-bit, "38;5;n" in 256.
struct ColourCodes {
    ColourMode mode;
    int rgb[16][3];   // RGB
    int index[16];    // CUBE256
};

// Writes bare parameters, without the leading ESC[ or the final m, so that foreground and
// background can share one escape.
constexpr void put_colour(ColourSeq& s, const ColourCodes& codes, int console, bool background)
{
    switch (codes.mode) {
    case ColourMode::RGB:
        seq_put(s, background ? "48;2;" : "38;2;");
        seq_put_number(s, codes.rgb[console][0]);
        seq_put(s, ';');
        seq_put_number(s, codes.rgb[console][1]);
        seq_put(s, ';');
        seq_put_number(s, codes.rgb[console][2]);
        return;
    case ColourMode::CUBE256:
        seq_put(s, background ? "48;5;" : "38;5;");
        seq_put_number(s, codes.index[console]);
        return;
    case ColourMode::PALETTE:
    case ColourMode::ANSI16:
        break;
    }
    seq_put_number(s, background ? sgr_bg_code(console) : sgr_fg_code(console));
}

constexpr void make_colours(AnsiColours& t, const ColourCodes& codes)
{
    // Wipes the whole table, looks, blends and the console flag included, so whatever else fills
    // it has to run afterwards. It also sets every len to 0 for the appends below.
    t = AnsiColours{};
    for (int c = 0; c < 16; ++c) {
        seq_put(t.fg[c], "\x1b[");
        put_colour(t.fg[c], codes, c, false);
        seq_put(t.fg[c], 'm');
        seq_put(t.bg[c], "\x1b[");
        put_colour(t.bg[c], codes, c, true);
        seq_put(t.bg[c], 'm');
    }
    // Attribute 0x1E is colour 14 on colour 1; in the palette mode that becomes ESC[93;44m.
    for (int a = 0; a < 256; ++a) {
        ColourSeq& s = t.both[a];
        seq_put(s, "\x1b[");
        put_colour(s, codes, a & 15, false);
        seq_put(s, ';');
        put_colour(s, codes, a >> 4, true);
        seq_put(s, 'm');
    }
    // The reset comes first in the sequence; placed after the background it would undo it.
    seq_put(t.clear, "\x1b[0;");
    put_colour(t.clear, codes, 0, true);
    seq_put(t.clear, 'm');
    seq_put(t.notice, "\x1b[0;");
    put_colour(t.notice, codes, 7, false);
    seq_put(t.notice, ';');
    put_colour(t.notice, codes, 0, true);
    seq_put(t.notice, 'm');
    // Identity by default; build_same_as replaces it when a palette is known.
    for (int c = 0; c < 16; ++c) {
        t.same_as[c] = static_cast<uint8_t>(c);
    }
}

constexpr AnsiColours make_palette_colours()
{
    AnsiColours t{};
    // The empty colour tables are never read in this mode, which needs only the console index.
    make_colours(t, ColourCodes{ColourMode::PALETTE, {}, {}});
    return t;
}

static constexpr AnsiColours PALETTE_COLOURS = make_palette_colours();

const AnsiColours& ansi_palette_colours()
{
    return PALETTE_COLOURS;
}

void ansi_console_rgb(const int32_t palette6[16][3], int console, int rgb[3])
{
    for (int k = 0; k < 3; ++k) {
        int32_t level = palette6[console][k];
        // Checked per component, so one level out of range is replaced on its own; 21 scales to
        // 85.
        if (level < 0 || level > 63) {
            level = 21;  // the converters leave dark grey out; the terminal still needs one
        }
        // Adding 31, half the divisor, rounds to nearest: level 11 gives 2836 / 63 = 45, where
        // plain truncation would give 44.
        rgb[k] = (level * 255 + 31) / 63;
    }
}

// Exhaustive search from 16 up, as entries 0-15 depend on the terminal's palette. For 85, 85, 85
// the cube's 95 is 300 away and the grey 88 only 27, so the result is 240.
int ansi_nearest_256(int r, int g, int b)
{
    constexpr int LEVELS[6] = {0, 95, 135, 175, 215, 255};
    auto square = [](int v) { return v * v; };
    int best = 16;
    int best_d = 1 << 30;
    for (int i = 16; i < 256; ++i) {
        int cr, cg, cb;
        if (i < 232) {
            // Cube entries are 16 + 36 r + 6 g + b: 196 splits into 5, 0, 0, which is 255, 0, 0.
            cr = LEVELS[(i - 16) / 36];
            cg = LEVELS[(i - 16) / 6 % 6];
            cb = LEVELS[(i - 16) % 6];
        } else {
            cr = cg = cb = 8 + 10 * (i - 232);
        }
        int d = square(r - cr) + square(g - cg) + square(b - cb);
        // The strict comparison keeps the lower index on a tie.
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return best;
}

// Two console colours are one to the terminal when they are sent as the same
// 256-colour entry or the same 24-bit colour.
static void build_same_as(AnsiColours* out, const ColourCodes& codes)
{
    for (int c = 0; c < 16; ++c) {
        // Searching upwards and stopping at the first match yields the lowest equal colour; c
        // matches itself at the latest, so an entry is always written.
        for (int lower = 0; lower <= c; ++lower) {
            bool same = lower == c;
            if (codes.mode == ColourMode::CUBE256) {
                same = same || codes.index[lower] == codes.index[c];
            } else if (codes.mode == ColourMode::RGB) {
                same = same || (codes.rgb[lower][0] == codes.rgb[c][0] &&
                                codes.rgb[lower][1] == codes.rgb[c][1] &&
                                codes.rgb[lower][2] == codes.rgb[c][2]);
            }
            if (same) {
                out->same_as[c] = static_cast<uint8_t>(lower);
                break;
            }
        }
    }
}

static void build_looks(AnsiColours* out, const int32_t palette6[16][3])
{
    int32_t level6[16][3];
    for (int c = 0; c < 16; ++c) {
        for (int k = 0; k < 3; ++k) {
            const int32_t v = palette6[c][k];
            level6[c][k] = v < 0 || v > 63 ? 21 : v;  // dark grey stands in for the excluded entry
        }
    }
    for (int level = 0; level < LOOK_LEVELS; ++level) {
        for (int a = 0; a < 256; ++a) {
            const int32_t* fg = level6[a & 15];
            const int32_t* bg = level6[a >> 4];
            int32_t packed = 0;
            for (int k = 0; k < 3; ++k) {
                // The weights add up to 4, so a sum stays within 63 and the packed bytes cannot
                // overlap. Foreground 63 over background 21 at level 1 gives 15 + 15 = 30.
                packed |= (fg[k] * level / 4 + bg[k] * (4 - level) / 4) << (8 * k);
            }
            out->looks[level][a] = packed;
        }
    }
    out->has_looks = true;
}

void ansi_build_colours(AnsiColours* out, ColourMode mode, const int32_t palette6[16][3],
                        bool blend_shades)
{
    ColourCodes codes{mode, {}, {}};
    for (int c = 0; c < 16; ++c) {
        // Filled in every mode, because the blends below need 24-bit values even when the plain
        // strings use palette codes.
        ansi_console_rgb(palette6, c, codes.rgb[c]);
        codes.index[c] = ansi_nearest_256(codes.rgb[c][0], codes.rgb[c][1], codes.rgb[c][2]);
    }
    // Has to precede the other builders, since it clears what they write.
    make_colours(*out, codes);
    build_same_as(out, codes);
    build_looks(out, palette6);
    // The 256-colour and 16-colour modes never blend, whatever the caller asks for.
    out->blend_shades = blend_shades && (mode == ColourMode::RGB || mode == ColourMode::PALETTE);
    if (!out->blend_shades) {
        return;
    }
    // 176 light: 1/4 foreground; 177 medium: 1/2; 178 dark: 3/4.
    for (int shade = 0; shade < 3; ++shade) {
        const int fg_parts = shade + 1;
        for (int a = 0; a < 256; ++a) {
            const int* fg = codes.rgb[a & 15];
            const int* bg = codes.rgb[a >> 4];
            ColourSeq& s = out->blend[shade][a];
            seq_put(s, "\x1b[48;2;");
            for (int k = 0; k < 3; ++k) {
                if (k > 0) {
                    seq_put(s, ';');
                }
                // Truncating each term separately makes a light shade equal to the dark shade with
                // its colours swapped, which the encoder relies on to give both one name.
                seq_put_number(s, fg[k] * fg_parts / 4 + bg[k] * (4 - fg_parts) / 4);
            }
            seq_put(s, 'm');
        }
    }
}

// Call it after ansi_build_colours, which would reset the strings and the flag. Only fg, bg and
// both are rewritten; clear, notice, looks and blends stay.
void ansi_use_console_codes(AnsiColours* colours)
{
    auto put_fg = [](ColourSeq& s, int c) {
        // Bold persists between escapes, so a dark colour must switch it off explicitly: console
        // 12 gives 1;31, console 4 gives 22;31.
        seq_put(s, c & 8 ? "1;3" : "22;3");
        seq_put(s, static_cast<char>('0' + (console_to_ansi_colour(c) & 7)));
    };
    auto put_bg = [](ColourSeq& s, int c) {
        seq_put(s, '4');
        // The mask drops the bright bit, so backgrounds 1 and 9 both become 44.
        seq_put(s, static_cast<char>('0' + (console_to_ansi_colour(c) & 7)));
    };
    for (int c = 0; c < 16; ++c) {
        ColourSeq& fg = colours->fg[c];
        fg = ColourSeq{};
        seq_put(fg, "\x1b[");
        put_fg(fg, c);
        seq_put(fg, 'm');
        ColourSeq& bg = colours->bg[c];
        bg = ColourSeq{};
        seq_put(bg, "\x1b[");
        put_bg(bg, c);
        seq_put(bg, 'm');
    }
    for (int a = 0; a < 256; ++a) {
        ColourSeq& s = colours->both[a];
        // Emptied first, or the new codes would be appended to the old string.
        s = ColourSeq{};
        seq_put(s, "\x1b[");
        put_fg(s, a & 15);
        seq_put(s, ';');
        put_bg(s, a >> 4);
        seq_put(s, 'm');
    }
    colours->console = true;
}

// Returns the length without the terminator. Each entry takes 20 or 21 bytes, 326 in total, which
// fits the 512 the caller provides.
size_t ansi_palette_sequence(const int32_t palette6[16][3], char* out)
{
    size_t n = 0;
    for (int ansi = 0; ansi < 16; ++ansi) {
        int rgb[3];
        // ANSI entry 1, red, therefore takes its levels from console colour 4.
        ansi_console_rgb(palette6, console_to_ansi_colour(ansi), rgb);  // the swap is its own inverse
        n += static_cast<size_t>(std::snprintf(out + n, ANSI_PALETTE_MAX_BYTES - n,
                                               "\x1b]4;%d;rgb:%02x/%02x/%02x\x1b\\", ansi,
                                               rgb[0], rgb[1], rgb[2]));
    }
    return n;
}

