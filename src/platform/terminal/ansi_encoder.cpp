// ANSI encoder: precomputed escape strings per colour and per character, so
// a frame is built by table copies; cursor moves only where cells are skipped.
#include "platform/terminal/ansi_encoder.h"

#include <cstdio>
#include <cstring>

constexpr uint16_t CP437_TO_UNICODE[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// A character as UTF-8, copied as a whole.
struct ShortSeq {
    uint8_t len;
    char bytes[11];
};

struct AnsiTables {
    ShortSeq utf8[256];  // by code page 437 character
};

constexpr void seq_put(ShortSeq& s, char c)
{
    s.bytes[s.len++] = c;
}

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

constexpr int sgr_fg_code(int console_colour)
{
    return (console_colour & 8 ? 90 : 30) + (console_to_ansi_colour(console_colour) & 7);
}

constexpr int sgr_bg_code(int console_colour)
{
    return (console_colour & 8 ? 100 : 40) + (console_to_ansi_colour(console_colour) & 7);
}

constexpr AnsiTables make_tables()
{
    AnsiTables t{};
    for (int c = 0; c < 256; ++c) {
        ShortSeq& s = t.utf8[c];
        uint32_t u = CP437_TO_UNICODE[c];
        if (u < 0x80) {
            seq_put(s, static_cast<char>(u));
        } else if (u < 0x800) {
            seq_put(s, static_cast<char>(0xC0 | (u >> 6)));
            seq_put(s, static_cast<char>(0x80 | (u & 0x3F)));
        } else {
            seq_put(s, static_cast<char>(0xE0 | (u >> 12)));
            seq_put(s, static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            seq_put(s, static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
    return t;
}

static constexpr AnsiTables TABLES = make_tables();

// One colour's SGR parameters: "3x"/"9x" (or "4x"/"10x") in the 16-colour
// modes, "38;2;r;g;b" in 24-bit, "38;5;n" in 256.
struct ColourCodes {
    ColourMode mode;
    int rgb[16][3];   // RGB
    int index[16];    // CUBE256
};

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
    t = AnsiColours{};
    for (int c = 0; c < 16; ++c) {
        seq_put(t.fg[c], "\x1b[");
        put_colour(t.fg[c], codes, c, false);
        seq_put(t.fg[c], 'm');
        seq_put(t.bg[c], "\x1b[");
        put_colour(t.bg[c], codes, c, true);
        seq_put(t.bg[c], 'm');
    }
    for (int a = 0; a < 256; ++a) {
        ColourSeq& s = t.both[a];
        seq_put(s, "\x1b[");
        put_colour(s, codes, a & 15, false);
        seq_put(s, ';');
        put_colour(s, codes, a >> 4, true);
        seq_put(s, 'm');
    }
    seq_put(t.clear, "\x1b[0;");
    put_colour(t.clear, codes, 0, true);
    seq_put(t.clear, 'm');
    seq_put(t.notice, "\x1b[0;");
    put_colour(t.notice, codes, 7, false);
    seq_put(t.notice, ';');
    put_colour(t.notice, codes, 0, true);
    seq_put(t.notice, 'm');
}

constexpr AnsiColours make_palette_colours()
{
    AnsiColours t{};
    make_colours(t, ColourCodes{ColourMode::PALETTE, {}, {}});
    return t;
}

static constexpr AnsiColours PALETTE_COLOURS = make_palette_colours();

void ansi_console_rgb(const int32_t palette6[16][3], int console, int rgb[3])
{
    for (int k = 0; k < 3; ++k) {
        int32_t level = palette6[console][k];
        if (level < 0 || level > 63) {
            level = 21;  // the converters leave dark grey out; the terminal still needs one
        }
        rgb[k] = (level * 255 + 31) / 63;
    }
}

int ansi_nearest_256(int r, int g, int b)
{
    constexpr int LEVELS[6] = {0, 95, 135, 175, 215, 255};
    auto square = [](int v) { return v * v; };
    int best = 16;
    int best_d = 1 << 30;
    for (int i = 16; i < 256; ++i) {
        int cr, cg, cb;
        if (i < 232) {
            cr = LEVELS[(i - 16) / 36];
            cg = LEVELS[(i - 16) / 6 % 6];
            cb = LEVELS[(i - 16) % 6];
        } else {
            cr = cg = cb = 8 + 10 * (i - 232);
        }
        int d = square(r - cr) + square(g - cg) + square(b - cb);
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return best;
}

void ansi_build_colours(AnsiColours* out, ColourMode mode, const int32_t palette6[16][3],
                        bool blend_shades)
{
    ColourCodes codes{mode, {}, {}};
    for (int c = 0; c < 16; ++c) {
        ansi_console_rgb(palette6, c, codes.rgb[c]);
        codes.index[c] = ansi_nearest_256(codes.rgb[c][0], codes.rgb[c][1], codes.rgb[c][2]);
    }
    make_colours(*out, codes);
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
                seq_put_number(s, fg[k] * fg_parts / 4 + bg[k] * (4 - fg_parts) / 4);
            }
            seq_put(s, 'm');
        }
    }
}

static const AnsiColours& colours_of(const AnsiScreen& screen)
{
    return screen.colours != nullptr ? *screen.colours : PALETTE_COLOURS;
}

static char* put(char* p, const ColourSeq& s)
{
    std::memcpy(p, s.bytes, s.len);
    return p + s.len;
}

static char* put(char* p, const ShortSeq& s)
{
    std::memcpy(p, s.bytes, s.len);
    return p + s.len;
}

template <size_t N>
static char* put_literal(char* p, const char (&text)[N])
{
    std::memcpy(p, text, N - 1);
    return p + (N - 1);
}

static int digit_count(unsigned v)
{
    int n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

static char* put_number(char* p, unsigned v)
{
    int n = digit_count(v);
    for (int i = n - 1; i >= 0; --i) {
        p[i] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    return p + n;
}

// Cursor to 1-based row and column.
static char* put_cursor(char* p, unsigned row, unsigned col)
{
    *p++ = '\x1b';
    *p++ = '[';
    p = put_number(p, row);
    *p++ = ';';
    p = put_number(p, col);
    *p++ = 'H';
    return p;
}

void ansi_forget(AnsiScreen* screen)
{
    screen->w = 0;
    screen->h = 0;
}

Cell ansi_clean_cell(Cell cell)
{
    constexpr int FULL_BLOCK = 219;
    const int fg = (cell >> 8) & 15;
    const int bg = cell >> 12;
    if ((cell & 0xFF) == FULL_BLOCK) {
        return static_cast<Cell>(fg << 12 | fg << 8 | ' ');
    }
    if (fg == bg) {
        return static_cast<Cell>((cell & 0xFF00) | ' ');
    }
    return cell;
}

Cell ansi_swap_halves(Cell cell)
{
    const int code = cell & 0xFF;
    if (code < 220 || code > 223) {
        return cell;
    }
    // 220 <-> 223 and 221 <-> 222: the codes of each pair sum to 443.
    const int fg = (cell >> 8) & 15;
    const int bg = cell >> 12;
    return static_cast<Cell>((443 - code) | bg << 8 | fg << 12);
}

// The colours the terminal is set to; -1 before the first SGR of a frame.
// Backgrounds 0-15 are console colours, 16 + shade * 256 + attribute a
// blended shade.
struct Pen {
    int fg = -1;
    int bg = -1;
};

// Of a clean cell's equal forms, the one needing fewer colour changes from
// the pen: a half block whose colours are the pen's swapped costs no SGR.
static Cell fit_pen(const Pen& pen, Cell clean)
{
    const Cell swapped = ansi_swap_halves(clean);
    if (swapped == clean) {
        return clean;
    }
    const auto changes = [&pen](Cell c) {
        return (pen.fg != ((c >> 8) & 15) ? 1 : 0) + (pen.bg != (c >> 12) ? 1 : 0);
    };
    return changes(swapped) < changes(clean) ? swapped : clean;
}

// What a clean cell needs from the pen, and the character it is sent as.
struct Ink {
    int fg;
    int bg;
    bool solid;  // a space: only the background needs to be right
    uint8_t ch;
};

constexpr int SHADE_FIRST = 176;  // light, medium, dark shade
constexpr int SHADE_LAST = 178;
constexpr int BLEND_BASE = 16;

static Ink ink_of(Cell clean, const AnsiColours& colours)
{
    const int fg = (clean >> 8) & 15;
    const int bg = clean >> 12;
    const int ch = clean & 0xFF;
    if (fg == bg) {
        return {fg, bg, true, static_cast<uint8_t>(ch)};
    }
    if (colours.blend_shades && ch >= SHADE_FIRST && ch <= SHADE_LAST) {
        return {fg, BLEND_BASE + (ch - SHADE_FIRST) * 256 + (clean >> 8), true, ' '};
    }
    return {fg, bg, false, static_cast<uint8_t>(ch)};
}

static const ColourSeq& background_seq(const AnsiColours& colours, int bg)
{
    if (bg < BLEND_BASE) {
        return colours.bg[bg];
    }
    return colours.blend[(bg - BLEND_BASE) >> 8][(bg - BLEND_BASE) & 255];
}

static bool pen_draws(const Pen& pen, const Ink& ink)
{
    return pen.bg == ink.bg && (pen.fg == ink.fg || ink.solid);
}

// Sets the pen for one cell with the shortest SGR: both colours at the start
// of a frame, else only what the cell needs and the pen lacks. A blended
// shade sets only the background, so the foreground may stay unknown (-1).
static char* set_pen(char* p, Pen* pen, const Ink& ink, const AnsiColours& colours)
{
    if (pen->bg < 0 && ink.bg < BLEND_BASE) {
        p = put(p, colours.both[ink.bg << 4 | ink.fg]);
        pen->fg = ink.fg;
        pen->bg = ink.bg;
    } else if (ink.solid) {
        if (pen->bg != ink.bg) {
            p = put(p, background_seq(colours, ink.bg));
            pen->bg = ink.bg;
        }
    } else if (pen->fg != ink.fg && pen->bg != ink.bg) {
        p = put(p, colours.both[ink.bg << 4 | ink.fg]);
        pen->fg = ink.fg;
        pen->bg = ink.bg;
    } else if (pen->fg != ink.fg) {
        p = put(p, colours.fg[ink.fg]);
        pen->fg = ink.fg;
    } else if (pen->bg != ink.bg) {
        p = put(p, colours.bg[ink.bg]);
        pen->bg = ink.bg;
    }
    return p;
}

// Moves the cursor gap cells to the right within a row. Where the skipped
// cells (clean, as shown) all draw right with the current pen and their
// characters are no longer than the move sequence, they are sent again instead.
static char* skip_forward(char* p, const Cell* skipped, int gap, const Pen& pen,
                          const AnsiColours& colours)
{
    int move_len = gap == 1 ? 3 : 3 + digit_count(static_cast<unsigned>(gap));
    int resend_len = 0;
    for (int i = 0; i < gap && resend_len <= move_len; ++i) {
        const Ink ink = ink_of(skipped[i], colours);
        if (!pen_draws(pen, ink)) {
            resend_len = move_len + 1;
            break;
        }
        resend_len += TABLES.utf8[ink.ch].len;
    }
    if (resend_len <= move_len) {
        for (int i = 0; i < gap; ++i) {
            p = put(p, TABLES.utf8[ink_of(skipped[i], colours).ch]);
        }
        return p;
    }
    *p++ = '\x1b';
    *p++ = '[';
    if (gap != 1) {
        p = put_number(p, static_cast<unsigned>(gap));
    }
    *p++ = 'C';
    return p;
}

// count spaces from the 0-based row and column, with the pen as it is.
static char* put_spaces(char* p, int row, int col, int count)
{
    if (count <= 0) {
        return p;
    }
    p = put_cursor(p, static_cast<unsigned>(row + 1), static_cast<unsigned>(col + 1));
    std::memset(p, ' ', static_cast<size_t>(count));
    return p + count;
}

// Paints the window outside the picture (up to 400 x 200 cells) with spaces
// on the clear's black background: a clear does not set the background
// everywhere (GNU screen without back-colour erase keeps the outer default).
static char* paint_border(char* p, const AnsiScreen& screen)
{
    const int ww = screen.window_w < ANSI_BORDER_MAX_W ? screen.window_w : ANSI_BORDER_MAX_W;
    const int wh = screen.window_h < ANSI_BORDER_MAX_H ? screen.window_h : ANSI_BORDER_MAX_H;
    const int left = screen.origin_x < ww ? screen.origin_x : ww;
    const int right = screen.origin_x + screen.w < ww ? screen.origin_x + screen.w : ww;
    for (int y = 0; y < wh; ++y) {
        if (y < screen.origin_y || y >= screen.origin_y + screen.h) {
            p = put_spaces(p, y, 0, ww);
            continue;
        }
        p = put_spaces(p, y, 0, left);
        p = put_spaces(p, y, right, ww - right);
    }
    return p;
}

size_t ansi_encode_frame(AnsiScreen* screen, const Cell* cells, int w, int h, int stride,
                         int origin_x, int origin_y, char* out)
{
    const AnsiColours& colours = colours_of(*screen);
    char* p = out;
    if (screen->sync) {
        p = put_literal(p, "\x1b[?2026h");
    }
    p = put_literal(p, "\x1b[?25l");
    bool full = screen->w != w || screen->h != h || screen->origin_x != origin_x ||
                screen->origin_y != origin_y;
    if (full) {
        // Cleared to black so the border around the picture matches it.
        p = put(p, colours.clear);
        p = put_literal(p, "\x1b[2J");
        screen->w = w;
        screen->h = h;
        screen->origin_x = origin_x;
        screen->origin_y = origin_y;
        p = paint_border(p, *screen);
    }
    bool changed = full;
    Pen pen;  // unknown at the start of every frame
    int cur_x = -1;
    int cur_y = -1;
    for (int y = 0; y < h; ++y) {
        const Cell* row = cells + y * stride;
        Cell* shown = screen->shown + y * w;
        for (int x = 0; x < w; ++x) {
            Cell c = ansi_clean_cell(row[x]);
            if (!full && (shown[x] == c || shown[x] == ansi_swap_halves(c))) {
                continue;
            }
            changed = true;
            if (cur_y == y && cur_x < x) {
                p = skip_forward(p, shown + cur_x, x - cur_x, pen, colours);
            } else if (cur_y != y || cur_x != x) {
                p = put_cursor(p, static_cast<unsigned>(origin_y + y + 1),
                               static_cast<unsigned>(origin_x + x + 1));
            }
            c = fit_pen(pen, c);
            shown[x] = c;  // the form sent
            const Ink ink = ink_of(c, colours);
            p = set_pen(p, &pen, ink, colours);
            p = put(p, TABLES.utf8[ink.ch]);
            cur_x = x + 1;
            cur_y = y;
        }
    }
    if (!changed) {
        return 0;
    }
    if (screen->sync) {
        p = put_literal(p, "\x1b[?2026l");
    }
    return static_cast<size_t>(p - out);
}

size_t ansi_encode_notice(AnsiScreen* screen, const char* text, char* out)
{
    char* p = out;
    if (screen->sync) {
        p = put_literal(p, "\x1b[?2026h");
    }
    p = put_literal(p, "\x1b[?25l");
    p = put(p, colours_of(*screen).notice);
    p = put_literal(p, "\x1b[2J\x1b[1;1H");
    size_t n = std::strlen(text);
    if (n > ANSI_NOTICE_MAX_TEXT) {
        n = ANSI_NOTICE_MAX_TEXT;
    }
    std::memcpy(p, text, n);
    p += n;
    if (screen->sync) {
        p = put_literal(p, "\x1b[?2026l");
    }
    ansi_forget(screen);
    return static_cast<size_t>(p - out);
}

size_t ansi_palette_sequence(const int32_t palette6[16][3], char* out)
{
    size_t n = 0;
    for (int ansi = 0; ansi < 16; ++ansi) {
        int rgb[3];
        ansi_console_rgb(palette6, console_to_ansi_colour(ansi), rgb);  // the swap is its own inverse
        n += static_cast<size_t>(std::snprintf(out + n, ANSI_PALETTE_MAX_BYTES - n,
                                               "\x1b]4;%d;rgb:%02x/%02x/%02x\x1b\\", ansi,
                                               rgb[0], rgb[1], rgb[2]));
    }
    return n;
}

int cp437_utf8(uint8_t code, char* out)
{
    const ShortSeq& s = TABLES.utf8[code];
    std::memcpy(out, s.bytes, s.len);
    return s.len;
}
