// ANSI encoder, the frame loop: per row the cells that look different from
// what is shown, each in whichever of its equal forms the colours already
// set draw, joined by the shortest cursor move (or by resending the cells
// between when that is shorter). Table copies only; nothing is allocated.
#include "platform/terminal/ansi_encoder.h"

#include <cstring>
#include <initializer_list>

#include "platform/terminal/ansi_cursor.h"

static const AnsiColours& colours_of(const AnsiScreen& screen)
{
    return screen.colours != nullptr ? *screen.colours : ansi_palette_colours();
}

static char* put(char* p, const ColourSeq& s)
{
    std::memcpy(p, s.bytes, s.len);
    return p + s.len;
}

static char* put(char* p, const Utf8Char& c)
{
    std::memcpy(p, c.bytes, c.len);
    return p + c.len;
}

template <size_t N>
static char* put_literal(char* p, const char (&text)[N])
{
    std::memcpy(p, text, N - 1);
    return p + (N - 1);
}

void ansi_forget(AnsiScreen* screen)
{
    screen->w = 0;
    screen->h = 0;
}

// The colours the terminal is set to; -1 before the first SGR of a frame.
// Backgrounds 0-15 are console colours, 16 + shade * 256 + attribute a
// blended shade.
struct Pen {
    int fg = -1;
    int bg = -1;
};

// What a clean cell needs from the pen, and the character it is sent as.
struct Ink {
    int fg;
    int bg;
    bool solid;  // a space: only the background needs to be right
    uint8_t ch;
};

constexpr int SHADE_FIRST = 176;  // light, medium, dark shade
constexpr int SHADE_MEDIUM = 177;
constexpr int SHADE_LAST = 178;
constexpr int BLEND_BASE = 16;

// A shade and its swapped complement blend to the same colour: one name for both.
static Ink blended_ink(Cell clean)
{
    const int fg = (clean >> 8) & 15;
    const int bg = clean >> 12;
    const int ch = clean & 0xFF;
    Cell named = clean;
    if (ch == SHADE_LAST || (ch == SHADE_MEDIUM && fg < bg)) {
        named = ansi_swap_shades(clean);
    }
    return {fg, BLEND_BASE + ((named & 0xFF) - SHADE_FIRST) * 256 + (named >> 8), true, ' '};
}

// Called several times per cell: kept inline so the Ink stays in registers.
[[gnu::always_inline]] static inline Ink ink_of(Cell clean, const AnsiColours& colours)
{
    const int fg = (clean >> 8) & 15;
    const int bg = clean >> 12;
    const int ch = clean & 0xFF;
    if (fg == bg) {
        return {fg, bg, true, static_cast<uint8_t>(ch)};
    }
    if (colours.blend_shades && ch >= SHADE_FIRST && ch <= SHADE_LAST) {
        return blended_ink(clean);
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

static int pen_changes(const Pen& pen, const Ink& ink)
{
    return (pen.bg != ink.bg ? 1 : 0) + (!ink.solid && pen.fg != ink.fg ? 1 : 0);
}

// The upper or lower half block as the other one with its colours swapped,
// where the terminal draws that one short of the cell (avoid: its code).
static Cell whole_half(Cell clean, int avoid)
{
    return (clean & 0xFF) == avoid ? ansi_swap_halves(clean) : clean;
}

// The Linux console shows backgrounds 0-7 only. A clean cell with a bright
// background goes out in an equal form with a dark one: a bright solid cell
// as the full block in its colour, a shade or half block with its colours
// swapped (light shade F on B is dark shade B on F). Where both colours are
// bright (or the cell is text), the nearest in look of: the background
// darkened (9 to 1, ...), the swapped form so darkened, a full block of
// either colour.
static Cell console_cell(const AnsiColours& colours, Cell clean)
{
    const int fg = (clean >> 8) & 15;
    const int bg = clean >> 12;
    if (!colours.console || bg < 8) {
        return clean;
    }
    if (fg == bg) {
        return static_cast<Cell>(LOOK_FULL_BLOCK | bg << 8);
    }
    const int ch = clean & 0xFF;
    const Cell swapped = ch >= LOOK_LIGHT_SHADE && ch <= LOOK_DARK_SHADE ? ansi_swap_shades(clean)
                                                                          : ansi_swap_halves(clean);
    if (swapped != clean && fg < 8) {
        return swapped;
    }
    const Cell dark_bg = static_cast<Cell>((clean & 0x0FFF) | (bg & 7) << 12);
    const Cell candidates[] = {
        dark_bg,
        static_cast<Cell>((swapped & 0x0FFF) | (fg & 7) << 12),
        static_cast<Cell>(LOOK_FULL_BLOCK | fg << 8),
        static_cast<Cell>(LOOK_FULL_BLOCK | bg << 8),
    };
    Cell best = dark_bg;
    int32_t best_error = LOOK_FAR;
    for (Cell c : candidates) {
        const int32_t e = ansi_look_error(colours, c, clean);
        if (e < best_error) {
            best = c;
            best_error = e;
        }
    }
    return best;
}

// fit_pen's colder half: the swapped forms, where the pen lacks a colour
// the cell needs (best_changes of them).
[[gnu::noinline]] static Cell fit_pen_swapped(const Pen& pen, Cell clean, const AnsiColours& colours,
                                              bool shade_swaps, int avoid, int best_changes)
{
    Cell best = clean;
    const Cell other = shade_swaps ? ansi_swap_shades(clean) : ansi_swap_halves(clean);
    const Cell halves = ansi_swap_halves(clean);
    for (Cell c : {halves, other}) {
        if (c == clean || best_changes == 0 || (c & 0xFF) == avoid || (colours.console && (c >> 12) >= 8)) {
            continue;
        }
        const int changes = pen_changes(pen, ink_of(c, colours));
        if (changes < best_changes) {
            best = c;
            best_changes = changes;
        }
    }
    return best;
}

// Of a clean cell's equal forms, the one needing fewer colour changes from
// the pen: a half block whose colours are the pen's swapped costs no SGR
// (unless that form is the one to avoid). Shades swap too where that shows
// the same (blended) or may (approximate).
static inline Cell fit_pen(const Pen& pen, Cell clean, const AnsiColours& colours, bool shade_swaps, int avoid)
{
    if ((clean & 0xFF) == LOOK_FULL_BLOCK && pen.bg >= 0 && pen.bg < 8) {
        return static_cast<Cell>((clean & 0x0FFF) | pen.bg << 12);  // the console's full block: any background
    }
    const int changes = pen_changes(pen, ink_of(clean, colours));
    if (changes == 0) {
        return clean;  // most cells: the pen draws them already
    }
    return fit_pen_swapped(pen, clean, colours, shade_swaps, avoid, changes);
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

// One frame's fixed inputs, for the helpers of the loop.
struct FrameCtx {
    const AnsiColours& colours;
    bool shade_swaps;          // shades may go out as their swapped complement
    int32_t keep_error;        // 0: exact
    const CellTarget* targets; // w per row, or null
    int repeat_len;            // longest character REP repeats, 0: no REP
    int avoid_half;            // the half block (220 or 223) never sent, 0: none
};

// The last character written and how often it followed itself since, with
// nothing between: such a run goes out as the character and then either its
// copies or CSI n b (REP), whichever is shorter.
struct CharRun {
    const char* end = nullptr;  // just past the run's bytes; null: no run
    char* first_end = nullptr;  // just past the run's first character
    uint8_t ch = 0;
    unsigned repeats = 0;       // after the first
};

// One character at the cursor. A copy of the last one written right before
// it extends the run: the run's tail is rewritten in its shorter form (at
// most a few bytes: four spaces tie with CSI 4 b), so nothing grows per cell.
static char* put_char(char* p, const FrameCtx& f, CharRun* run, uint8_t ch)
{
    const Utf8Char& u = CP437_UTF8.chars[ch];
    if (p == run->end && ch == run->ch && u.len <= f.repeat_len) {
        ++run->repeats;
        p = run->first_end;
        const unsigned rep_len = 3 + static_cast<unsigned>(digit_count(run->repeats));
        if (run->repeats * u.len <= rep_len) {
            for (unsigned i = 0; i < run->repeats; ++i) {
                p = put(p, u);
            }
        } else {
            *p++ = '\x1b';
            *p++ = '[';
            p = put_number(p, run->repeats);
            *p++ = 'b';
        }
        run->end = p;
        return p;
    }
    p = put(p, u);
    run->end = p;
    run->first_end = p;
    run->ch = ch;
    run->repeats = 0;
    return p;
}

// Of the cells the pen draws as it is (a space on its background, a shade or
// half block in its two colours), the one that shows target best, and its
// error; 0 when the pen is unknown or blended.
static Cell best_pen_cell(const FrameCtx& f, const Pen& pen, const CellTarget& target, int32_t* error)
{
    *error = LOOK_FAR;
    if (pen.bg < 0 || pen.bg >= BLEND_BASE) {
        return 0;
    }
    Cell best = static_cast<Cell>(pen.bg << 12 | pen.bg << 8 | ' ');
    *error = ansi_target_error(f.colours, best, target);
    if (pen.fg < 0 || pen.fg == pen.bg) {
        return best;
    }
    // Blended shades are not drawn by the glyph pen: only the half blocks then.
    // An even target is never shown better by a half block than by the
    // medium shade of the same colours: only the shades are tried for it.
    // Each quarter's distance to each coverage level is worked out once.
    const int attr = pen.bg << 4 | pen.fg;
    const bool even = look_uniform_target(target);
    if (even) {
        if (f.colours.blend_shades) {
            return best;
        }
        for (int level = 1; level <= 3; ++level) {
            const int32_t e = 4 * look_distance(f.colours.looks[level][attr], target.quarter[0]);
            if (e < *error) {
                best = static_cast<Cell>((SHADE_FIRST + level - 1) | attr << 8);
                *error = e;
            }
        }
        return best;
    }
    int32_t d0[4];
    int32_t d4[4];
    for (int q = 0; q < 4; ++q) {
        d0[q] = look_distance(f.colours.looks[0][attr], target.quarter[q]);
        d4[q] = look_distance(f.colours.looks[4][attr], target.quarter[q]);
    }
    if (!f.colours.blend_shades) {
        for (int level = 1; level <= 3; ++level) {
            const int32_t look = f.colours.looks[level][attr];
            int32_t e = 0;
            for (int q = 0; q < 4; ++q) {
                e += look_distance(look, target.quarter[q]);
            }
            if (e < *error) {
                best = static_cast<Cell>((SHADE_FIRST + level - 1) | attr << 8);
                *error = e;
            }
        }
    }
    // The half blocks: lower, left, right, upper, as the quarters they cover.
    static constexpr uint8_t HALVES[] = {220, 221, 222, 223};
    static constexpr uint8_t COVERS[] = {0b1100, 0b0101, 0b1010, 0b0011};
    for (int i = 0; i < 4; ++i) {
        if (HALVES[i] == f.avoid_half) {
            continue;
        }
        int32_t e = 0;
        for (int q = 0; q < 4; ++q) {
            e += (COVERS[i] >> q & 1) != 0 ? d4[q] : d0[q];
        }
        if (e < *error) {
            best = static_cast<Cell>(HALVES[i] | attr << 8);
            *error = e;
        }
    }
    return best;
}

// The colours-free stand-in for a cell that changes: a cell the pen draws as
// it is and that shows the target at most keep_error worse than the new
// cell; 0 when there is none or the new cell needs no colour change itself.
// new_error: the new cell's error for target (any of its forms: all show the same).
static Cell pen_stand_in(const FrameCtx& f, const Pen& pen, Cell fitted, const CellTarget* target,
                         int32_t new_error)
{
    if (target == nullptr || f.keep_error <= 0 || new_error == LOOK_FAR ||
        pen_changes(pen, ink_of(fitted, f.colours)) == 0) {
        return 0;
    }
    int32_t error = 0;
    const Cell c = best_pen_cell(f, pen, *target, &error);
    return c != 0 && error <= new_error + f.keep_error ? c : 0;
}

// A skipped cell the pen can draw as it is: the new cell in one of its forms
// (an improvement for a kept cell), what is shown, or a stand-in; 0 when none.
static Cell drawable(const FrameCtx& f, const Pen& pen, Cell wanted, Cell shown, const CellTarget* target)
{
    Cell clean = ansi_clean_for(f.colours, wanted);
    if (f.colours.console) {
        clean = console_cell(f.colours, clean);
    }
    if (f.avoid_half != 0) {
        clean = whole_half(clean, f.avoid_half);
    }
    const Cell fitted = fit_pen(pen, clean, f.colours, f.shade_swaps, f.avoid_half);
    if (pen_draws(pen, ink_of(fitted, f.colours))) {
        return fitted;
    }
    if (pen_draws(pen, ink_of(shown, f.colours))) {
        return shown;
    }
    if (target == nullptr) {
        return 0;
    }
    return pen_stand_in(f, pen, fitted, target, ansi_target_error(f.colours, fitted, *target));
}

// Moves the cursor gap cells to the right within a row. Where every skipped
// cell can be drawn with the pen as it is and sending them (a run carried on
// by REP costs next to nothing) takes no more bytes than the move, they are
// sent instead and become what is shown. They are written on trial: a run
// that ends at p may have its tail rewritten, so that tail is kept to undo.
static char* skip_forward(char* p, const FrameCtx& f, CharRun* run, const Cell* row, Cell* shown,
                          const CellTarget* targets, int gap, const Pen& pen)
{
    const int move_len = forward_len(static_cast<unsigned>(gap));
    char* const start = p;
    const CharRun saved = *run;
    char tail[16];  // a run's tail: copies or CSI n b, at most 3 + 5 digits
    const size_t tail_len = saved.end == start ? static_cast<size_t>(start - saved.first_end) : 0;
    std::memcpy(tail, start - tail_len, tail_len);
    Cell sent[ANSI_MAX_W];
    for (int i = 0; i < gap; ++i) {
        sent[i] = drawable(f, pen, row[i], shown[i], targets != nullptr ? &targets[i] : nullptr);
        if (sent[i] != 0) {
            p = put_char(p, f, run, ink_of(sent[i], f.colours).ch);
        }
        if (sent[i] == 0 || p - start > move_len) {  // the bytes only grow along a row
            std::memcpy(start - tail_len, tail, tail_len);
            *run = saved;
            return put_forward(start, static_cast<unsigned>(gap));
        }
    }
    std::memcpy(shown, sent, static_cast<size_t>(gap) * sizeof(Cell));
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

// The bytes of sending a cell, roughly, for scaling the keep error: a cursor
// move, one colour, and the cost at which the keep error applies as it is
// (5: a contiguous shade with one colour change keeps at 1.6 times, a
// contiguous space in the pen's colours at 0.2 times). Chosen with the keep
// error so the blurred picture error grows by under 5 % against a flat one.
constexpr int KEEP_MOVE_BYTES = 4;
constexpr int KEEP_SGR_BYTES = 5;
constexpr int KEEP_TYPICAL_BYTES = 5;

// A cell that may stay as shown: it looks the same, or shows its target (if
// any) at most keep_error worse than the new cell, or looks that close to it.
// *new_error: the clean cell's error for target, LOOK_FAR when not worked out.
static bool keeps(const FrameCtx& f, Cell shown, Cell clean, const CellTarget* target, int32_t keep_error,
                  int32_t* new_error)
{
    *new_error = LOOK_FAR;
    if (shown == clean || shown == ansi_swap_halves(clean)) {
        return true;
    }
    if (f.colours.blend_shades && shown == ansi_swap_shades(clean)) {
        return true;  // blended: the very same colour
    }
    if (keep_error <= 0) {
        return false;
    }
    if (target == nullptr) {
        return ansi_look_error(f.colours, shown, clean) <= keep_error;
    }
    *new_error = ansi_target_error(f.colours, clean, *target);
    if (*new_error == LOOK_FAR) {
        return false;
    }
    const int32_t old_error = ansi_target_error(f.colours, shown, *target);
    return old_error != LOOK_FAR && old_error <= *new_error + keep_error;
}

size_t ansi_encode_frame(AnsiScreen* screen, const Cell* cells, int w, int h, int stride,
                         int origin_x, int origin_y, char* out, const CellTarget* targets)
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
    const int32_t keep_error = colours.has_looks ? screen->keep_error : 0;
    const FrameCtx f = {colours,  colours.blend_shades || keep_error > 0, keep_error, targets, screen->repeat_len,
                        screen->avoid_half};
    CharRun run;
    bool remap = false;  // some console colours go out as others
    for (int k = 0; k < 16; ++k) {
        remap = remap || colours.same_as[k] != k;
    }
    bool changed = full;
    Pen pen;  // unknown at the start of every frame
    int cur_x = -1;  // picture column of the cursor; w: past the last (a wrap may be pending)
    int cur_y = -1;  // picture row; -1: unknown
    for (int y = 0; y < h; ++y) {
        const Cell* row = cells + y * stride;
        Cell* shown = screen->shown + y * w;
        for (int x = 0; x < w; ++x) {
            Cell c = remap ? ansi_clean_for(colours, row[x]) : ansi_clean_cell(row[x]);
            if (colours.console) {
                c = console_cell(colours, c);
            }
            if (f.avoid_half != 0) {
                c = whole_half(c, f.avoid_half);
            }
            if (!full && shown[x] == c) {
                continue;  // most cells of most frames
            }
            const CellTarget* target = targets != nullptr ? &targets[y * w + x] : nullptr;
            int32_t new_error = LOOK_FAR;
            int32_t keep_error = f.keep_error;
            // The form the pen draws best; the pen stays as it is until the cell is sent.
            const Cell fitted = fit_pen(pen, c, colours, f.shade_swaps, f.avoid_half);
            if (keep_error > 0 && target != nullptr && !full) {
                // Dearer cells are kept more readily: the keep error scales
                // with what sending this one costs here (bytes of cursor
                // move, colour changes and character) against a typical cell.
                const Ink ink = ink_of(fitted, colours);
                const int cost = (cur_y == y && cur_x == x ? 0 : KEEP_MOVE_BYTES) +
                                 KEEP_SGR_BYTES * pen_changes(pen, ink) + CP437_UTF8.chars[ink.ch].len;
                keep_error = keep_error * cost / KEEP_TYPICAL_BYTES;
            }
            if (!full && keeps(f, shown[x], c, target, keep_error, &new_error)) {
                continue;
            }
            changed = true;
            const unsigned term_row = static_cast<unsigned>(origin_y + y + 1);
            const unsigned term_col = static_cast<unsigned>(origin_x + x + 1);
            if (cur_y == y && cur_x < x) {
                p = skip_forward(p, f, &run, row + cur_x, shown + cur_x,
                                 targets != nullptr ? targets + y * w + cur_x : nullptr, x - cur_x, pen);
            } else if (cur_y >= 0 && cur_y < y) {
                p = move_down(p, y - cur_y, term_row, term_col);
            } else if (cur_y != y || cur_x != x) {
                p = put_cursor(p, term_row, term_col);
            }
            c = fitted;
            if (!full) {
                const Cell stand_in = pen_stand_in(f, pen, c, target, new_error);
                c = stand_in != 0 ? stand_in : c;
            }
            shown[x] = c;  // the form sent
            const Ink ink = ink_of(c, colours);
            p = set_pen(p, &pen, ink, colours);
            p = put_char(p, f, &run, ink.ch);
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
