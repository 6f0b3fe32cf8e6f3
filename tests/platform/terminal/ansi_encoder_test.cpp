// ANSI encoder: exact bytes for small frames, skipping of unchanged cells,
// full repaints, the code page 437 table, the colour swap and the palette;
// the 24-bit, 256 and blended-shade colour tables and the painted border;
// plus a small terminal model that replays encoded frames and must end up
// showing exactly the cells.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/terminal/ansi_encoder.h"
#include "textmode/shade_converter.h"
#include "support/scene_env.h"

static const std::string BEGIN = "\x1b[?2026h\x1b[?25l";
static const std::string CLEAR = "\x1b[0;40m\x1b[2J";
static const std::string END = "\x1b[?2026l";

static std::string encode(AnsiScreen& screen, const std::vector<Cell>& cells, int w, int h,
                          int origin_x = 0, int origin_y = 0)
{
    static char out[ANSI_FRAME_MAX_BYTES];
    size_t n = ansi_encode_frame(&screen, cells.data(), w, h, w, origin_x, origin_y, out);
    return std::string(out, n);
}

static Cell cell(int attr, int ch)
{
    return static_cast<Cell>(attr << 8 | ch);
}

TEST(AnsiEncoder, FirstFrameClearsAndSendsEverything)
{
    AnsiScreen screen;
    // 219 light red on red (sent as a space on light red), 176 light red on
    // red (only the background changes), then 'A' grey on blue.
    std::vector<Cell> cells = {cell(0x4C, 219), cell(0x4C, 176), cell(0x17, 'A')};
    EXPECT_EQ(encode(screen, cells, 3, 1),
              BEGIN + CLEAR + "\x1b[1H" + "\x1b[91;101m \x1b[41m\xe2\x96\x91" +
                  "\x1b[37;44mA" + END);
}

TEST(AnsiEncoder, UnchangedFrameSendsNothing)
{
    AnsiScreen screen;
    std::vector<Cell> cells(6, cell(0x07, 'x'));
    encode(screen, cells, 3, 2);
    EXPECT_EQ(encode(screen, cells, 3, 2), "");
}

TEST(AnsiEncoder, OnlyChangedCellsWithCursorMoves)
{
    AnsiScreen screen;
    std::vector<Cell> cells(5 * 3, cell(0x07, '.'));
    encode(screen, cells, 5, 3, 10, 4);
    cells[1 * 5 + 3] = cell(0x1F, '#');  // row 1, column 3: terminal row 6, column 14
    cells[2 * 5 + 0] = cell(0x1F, '$');  // next row: a new cursor position, same colour
    cells[2 * 5 + 4] = cell(0x2F, '%');  // gap of three cells with another colour: move right
    EXPECT_EQ(encode(screen, cells, 5, 3, 10, 4),
              BEGIN + "\x1b[6;14H\x1b[97;44m#" + "\x1b[7;11H$" + "\x1b[3C\x1b[42m%" + END);
}

TEST(AnsiEncoder, ShortGapsWithTheSameColourAreResent)
{
    AnsiScreen screen;
    std::vector<Cell> cells(9, cell(0x07, 'a'));
    encode(screen, cells, 9, 1);
    cells[0] = cell(0x07, 'b');
    cells[2] = cell(0x07, 'c');  // one unchanged 'a' between: "a" is shorter than ESC[C
    cells[8] = cell(0x07, 'd');  // five unchanged cells: ESC[5C is shorter
    EXPECT_EQ(encode(screen, cells, 9, 1), BEGIN + "\x1b[1H\x1b[37;40mbac\x1b[5Cd" + END);
}

TEST(AnsiEncoder, ColourRunsSendOnlyWhatChanged)
{
    AnsiScreen screen;
    std::vector<Cell> cells = {
        cell(0x10, ' '), cell(0x10, ' '),  // black on blue
        cell(0x1C, ' '),                   // foreground changes: light red
        cell(0x9C, ' '),                   // background changes: light blue
        cell(0x9C, ' '),                   // no change
        cell(0x01, ' '),                   // both change: blue on black
    };
    EXPECT_EQ(encode(screen, cells, 6, 1),
              BEGIN + CLEAR + "\x1b[1H\x1b[30;44m  \x1b[91m \x1b[104m  \x1b[34;40m " + END);
}

TEST(AnsiEncoder, RepaintAfterForgetOrMoveOrResize)
{
    std::vector<Cell> cells(4, cell(0x07, 'z'));
    const std::string all = "\x1b[37;40mzz";
    struct Case {
        const char* name;
        int w, h, origin_x, origin_y;
        bool forget;
        std::string expected;
    } cases[] = {
        {"forgotten", 2, 2, 0, 0, true,
         BEGIN + CLEAR + "\x1b[1H" + all + "\r\nzz" + END},
        {"moved", 2, 2, 3, 1, false,
         BEGIN + CLEAR + "\x1b[2;4H" + all + "\x1b[3;4Hzz" + END},
        {"resized", 4, 1, 0, 0, false, BEGIN + CLEAR + "\x1b[1H" + all + "zz" + END},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnsiScreen screen;
        encode(screen, cells, 2, 2);
        ASSERT_EQ(encode(screen, cells, 2, 2), "");
        if (c.forget) {
            ansi_forget(&screen);
        }
        EXPECT_EQ(encode(screen, cells, c.w, c.h, c.origin_x, c.origin_y), c.expected);
    }
}

// Solid cells never depend on the font's block glyph: the full block and any
// cell whose foreground equals its background go out as a space on that
// colour, and only the background is set when the pen already has it.
// Shades and text are sent as they are.
TEST(AnsiEncoder, SolidCellsAreSentAsSpaces)
{
    const std::string LIGHT = "\xe2\x96\x91", MEDIUM = "\xe2\x96\x92", DARK = "\xe2\x96\x93";
    struct Case {
        const char* name;
        std::vector<Cell> cells;
        std::string expected;  // between the cursor move and END
    } cases[] = {
        {"full block, white on black", {cell(0x0F, 219)}, "\x1b[97;107m "},
        {"full block, black on blue", {cell(0x10, 219)}, "\x1b[30;40m "},
        {"same colours, light shade (0x44B0)", {cell(0x44, 176)}, "\x1b[31;41m "},
        {"same colours, text", {cell(0x77, 'A')}, "\x1b[37;47m "},
        {"shades untouched", {cell(0x07, 178), cell(0x4C, 177), cell(0x67, 176)},
         "\x1b[37;40m" + DARK + "\x1b[91;41m" + MEDIUM + "\x1b[37;43m" + LIGHT},
        {"text untouched", {cell(0x07, 'A'), cell(0x07, ' ')}, "\x1b[37;40mA "},
        {"shade then black: the background is already black", {cell(0x07, 178), cell(0x00, 219)},
         "\x1b[37;40m" + DARK + " "},
        {"shade then solid: background only", {cell(0x07, 178), cell(0x0C, 219)},
         "\x1b[37;40m" + DARK + "\x1b[101m "},
        {"solid then shade: both", {cell(0x0C, 219), cell(0x07, 178)},
         "\x1b[91;101m \x1b[37;40m" + DARK},
        {"solid then shade on its colour: foreground only", {cell(0xC0, 219), cell(0x07, 178)},
         "\x1b[30;40m \x1b[37m" + DARK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnsiScreen screen;
        std::string bytes = encode(screen, c.cells, static_cast<int>(c.cells.size()), 1);
        EXPECT_EQ(bytes, BEGIN + CLEAR + "\x1b[1H" + c.expected + END);
        EXPECT_EQ(bytes.find("\xe2\x96\x88"), std::string::npos) << "full block glyph sent";
    }
}

// Cells that look the same once clean are the same to the screen: a full
// block, a shade on its own colour and a space on it are one red cell.
TEST(AnsiEncoder, SolidCellsThatLookAlikeSendNothing)
{
    AnsiScreen screen;
    std::vector<Cell> cells = {cell(0x04, 219), cell(0x44, 176), cell(0x44, ' ')};
    EXPECT_EQ(encode(screen, cells, 3, 1), BEGIN + CLEAR + "\x1b[1H\x1b[31;41m   " + END);
    cells = {cell(0x44, 177), cell(0x74, 219), cell(0x14, 219)};
    EXPECT_EQ(encode(screen, cells, 3, 1), "");
    EXPECT_EQ(ansi_clean_cell(cell(0x4C, 219)), cell(0xCC, ' '));
    EXPECT_EQ(ansi_clean_cell(cell(0x44, 178)), cell(0x44, ' '));
    EXPECT_EQ(ansi_clean_cell(cell(0x4C, 178)), cell(0x4C, 178));
    EXPECT_EQ(ansi_clean_cell(cell(0x07, 'q')), cell(0x07, 'q'));
}

// The double-width layout: 160 cells a row.
// Upper half A on B shows the same as lower half B on A (left and right
// likewise): the encoder sends whichever form the colours already set draw,
// and a cell that turns into its other form sends nothing.
TEST(AnsiEncoder, HalfBlocksSwapForFree)
{
    const std::string UPPER = "\xe2\x96\x80", LOWER = "\xe2\x96\x84";
    const std::string LEFT = "\xe2\x96\x8c", RIGHT = "\xe2\x96\x90";
    struct Case {
        const char* name;
        std::vector<Cell> cells;
        std::string sent;
    } cases[] = {
        {"white over blue, then blue over white: the lower half, no SGR",
         {cell(0x1F, 223), cell(0xF1, 223)}, "\x1b[97;44m" + UPPER + LOWER},
        {"left red of cyan, then cyan left of red: the right half, no SGR",
         {cell(0x34, 221), cell(0x43, 221)}, "\x1b[31;46m" + LEFT + RIGHT},
        {"one colour kept by swapping: only the foreground changes",
         {cell(0x1F, 220), cell(0xE1, 220)}, "\x1b[97;44m" + LOWER + "\x1b[93m" + UPPER},
        {"no form keeps a colour: sent as it is",
         {cell(0x1F, 223), cell(0x42, 223)}, "\x1b[97;44m" + UPPER + "\x1b[32;41m" + UPPER},
        {"a shade is never swapped", {cell(0x1F, 177), cell(0xF1, 177)},
         "\x1b[97;44m\xe2\x96\x92\x1b[34;107m\xe2\x96\x92"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnsiScreen screen;
        const int w = static_cast<int>(c.cells.size());
        EXPECT_EQ(encode(screen, c.cells, w, 1), BEGIN + CLEAR + "\x1b[1H" + c.sent + END);
    }

    AnsiScreen screen;
    std::vector<Cell> cells = {cell(0x1F, 223), cell(0x34, 222)};
    encode(screen, cells, 2, 1);
    EXPECT_EQ(encode(screen, {ansi_swap_halves(cells[0]), ansi_swap_halves(cells[1])}, 2, 1), "");
    EXPECT_EQ(ansi_swap_halves(cell(0x1F, 223)), cell(0xF1, 220));
    EXPECT_EQ(ansi_swap_halves(cell(0x34, 221)), cell(0x43, 222));
    EXPECT_EQ(ansi_swap_halves(cell(0x1F, 'A')), cell(0x1F, 'A'));
}

TEST(AnsiEncoder, DoubleWidthRows)
{
    AnsiScreen screen;
    std::vector<Cell> cells(ANSI_MAX_CELLS, cell(0x07, '.'));
    cells[ANSI_MAX_CELLS - 1] = cell(0x07, '#');
    std::string all = encode(screen, cells, ANSI_MAX_W, ANSI_MAX_H);
    EXPECT_NE(all.find("\r\n" + std::string(ANSI_MAX_W - 1, '.') + "#" + END), std::string::npos);
    cells[ANSI_MAX_CELLS - 1] = cell(0x07, '!');
    EXPECT_EQ(encode(screen, cells, ANSI_MAX_W, ANSI_MAX_H), BEGIN + "\x1b[50;160H\x1b[37;40m!" + END);
}

TEST(AnsiEncoder, ConsoleColoursSwapRedAndBlue)
{
    struct Case {
        int console;
        const char* fg;
        const char* bg;
    } cases[] = {
        {0, "30", "40"},  {1, "34", "44"},   {2, "32", "42"},   {3, "36", "46"},
        {4, "31", "41"},  {5, "35", "45"},   {6, "33", "43"},   {7, "37", "47"},
        {8, "90", "100"}, {9, "94", "104"},  {10, "92", "102"}, {11, "96", "106"},
        {12, "91", "101"}, {13, "95", "105"}, {14, "93", "103"}, {15, "97", "107"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.console);
        AnsiScreen screen;
        std::vector<Cell> cells = {cell(c.console << 4 | c.console, ' ')};
        EXPECT_EQ(encode(screen, cells, 1, 1),
                  BEGIN + CLEAR + "\x1b[1H\x1b[" + c.fg + ";" + c.bg + "m " + END);
    }
}

// Decodes one UTF-8 sequence; returns the code point or -1 when malformed or overlong.
static int32_t decode_utf8(const char* bytes, int len)
{
    const auto* b = reinterpret_cast<const uint8_t*>(bytes);
    if (len == 1 && b[0] < 0x80) {
        return b[0];
    }
    if (len == 2 && (b[0] & 0xE0) == 0xC0 && (b[1] & 0xC0) == 0x80) {
        int32_t u = (b[0] & 0x1F) << 6 | (b[1] & 0x3F);
        return u >= 0x80 ? u : -1;
    }
    if (len == 3 && (b[0] & 0xF0) == 0xE0 && (b[1] & 0xC0) == 0x80 && (b[2] & 0xC0) == 0x80) {
        int32_t u = (b[0] & 0x0F) << 12 | (b[1] & 0x3F) << 6 | (b[2] & 0x3F);
        return u >= 0x800 && (u < 0xD800 || u > 0xDFFF) ? u : -1;
    }
    return -1;
}

TEST(AnsiEncoder, CodePage437AsUtf8)
{
    for (int c = 0; c < 256; ++c) {
        SCOPED_TRACE(c);
        char bytes[3];
        int len = cp437_utf8(static_cast<uint8_t>(c), bytes);
        ASSERT_GE(len, 1);
        ASSERT_LE(len, 3);
        int32_t u = decode_utf8(bytes, len);
        EXPECT_EQ(u, CP437_TO_UNICODE[c]);
        EXPECT_GE(u, 0x20) << "control characters would move the cursor";
        EXPECT_NE(u, 0x7F);
        if (c >= 32 && c <= 126) {
            EXPECT_EQ(u, c);
        }
    }
    struct Case {
        int code;
        int32_t unicode;
    } cases[] = {
        {0, 0x20},     {1, 0x263A},   {127, 0x2302}, {128, 0xC7},   {176, 0x2591},
        {177, 0x2592}, {178, 0x2593}, {196, 0x2500}, {219, 0x2588}, {220, 0x2584},
        {223, 0x2580}, {224, 0x3B1},  {254, 0x25A0}, {255, 0xA0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(CP437_TO_UNICODE[c.code], c.unicode);
    }
    char bytes[3];
    ASSERT_EQ(cp437_utf8(219, bytes), 3);
    EXPECT_EQ(std::string(bytes, 3), "\xe2\x96\x88");
}

TEST(AnsiEncoder, PaletteHoldsTheConsoleColours)
{
    char out[ANSI_PALETTE_MAX_BYTES];
    std::string seq(out, ansi_palette_sequence(CONSOLE_PALETTE, out));
    const char* expected[16] = {
        "00/00/00", "aa/00/00", "00/aa/00", "aa/55/00",  // ANSI red is console 4; yellow is brown 6
        "00/00/aa", "aa/00/aa", "00/aa/aa", "aa/aa/aa",
        "55/55/55", "ff/55/55", "55/ff/55", "ff/ff/55",  // dark grey 21, 21, 21 in 6-bit levels
        "55/55/ff", "ff/55/ff", "55/ff/ff", "ff/ff/ff",
    };
    std::string want;
    for (int i = 0; i < 16; ++i) {
        want += "\x1b]4;" + std::to_string(i) + ";rgb:" + expected[i] + "\x1b\\";
    }
    EXPECT_EQ(seq, want);
}

// A terminal model for what the encoder sends: CR, LF, CUP, CUF, SGR 0/30-37/40-47/
// 90-97/100-107, ED 2, private modes, UTF-8 text, REP. Keeps colours as console
// attributes again, so the screen can be compared with the cells. REP is taken
// only right after a character (or REP) of at most repeat_len UTF-8 bytes, as
// the strictest terminal that takes it (tmux forgets the character on any
// other sequence, and after one of more than one byte).
struct ModelTerminal {
    int cols, rows;
    std::vector<int32_t> text;   // code points
    std::vector<int> attr;       // console attribute, -1 default
    int x = 0, y = 0;
    int fg = -1, bg = -1;        // console colours, -1 default
    bool bad = false;
    int repeat_len = 0;
    int32_t last = -1;           // the character REP repeats, -1: none
    // The Linux console's SGR: 90-97 set the colour and bold, which stays on
    // until 22 or 0 (a later 30-37 shows bright too); 100-107 are the dark
    // backgrounds. fg then holds 0-7 and bold the bright bit.
    bool linux_console = false;
    bool bold = false;

    ModelTerminal(int c, int r) : cols(c), rows(r), text(c * r, ' '), attr(c * r, -1) {}

    static int console_colour(int ansi) { return console_to_ansi_colour(ansi); }

    void feed(const std::string& bytes)
    {
        size_t i = 0;
        while (i < bytes.size()) {
            auto b = static_cast<uint8_t>(bytes[i]);
            if (b == 0x1b) {
                ASSERT_LT(i + 1, bytes.size());
                ASSERT_EQ(bytes[i + 1], '[');
                size_t j = i + 2;
                bool priv = j < bytes.size() && bytes[j] == '?';
                if (priv) {
                    ++j;
                }
                std::vector<int> params(1, 0);
                bool any = false;
                while (j < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[j])) ||
                                            bytes[j] == ';')) {
                    if (bytes[j] == ';') {
                        params.push_back(0);
                    } else {
                        params.back() = params.back() * 10 + (bytes[j] - '0');
                        any = true;
                    }
                    ++j;
                }
                ASSERT_LT(j, bytes.size());
                char final = bytes[j];
                i = j + 1;
                if (priv) {
                    last = -1;
                    continue;
                }
                if (final == 'b') {
                    const int32_t u = last;
                    for (int k = any ? params[0] : 1; k > 0 && !bad; --k) {
                        put(u);
                    }
                    last = u;
                    bad = bad || u < 0;
                    continue;
                }
                last = -1;
                csi(final, params, any);
                continue;
            }
            last = -1;
            if (b == '\r') {
                x = 0;
                ++i;
                continue;
            }
            if (b == '\n') {
                y = y < rows - 1 ? y + 1 : (bad = true, y);  // the encoder never scrolls
                ++i;
                continue;
            }
            int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : 3;
            char utf[3];
            for (int k = 0; k < len; ++k) {
                utf[k] = bytes[i + k];
            }
            put(decode_utf8(utf, len));
            last = len <= repeat_len ? decode_utf8(utf, len) : -1;
            i += static_cast<size_t>(len);
        }
    }

    void csi(char final, const std::vector<int>& p, bool any)
    {
        switch (final) {
        case 'H':
            y = (p.size() > 0 && p[0] > 0 ? p[0] : 1) - 1;
            x = (p.size() > 1 && p[1] > 0 ? p[1] : 1) - 1;
            break;
        case 'C':
            x += any ? p[0] : 1;
            break;
        case 'J':
            for (int i = 0; i < cols * rows; ++i) {
                text[i] = ' ';
                attr[i] = bg < 0 ? -1 : bg << 4;  // erase with the background colour
            }
            break;
        case 'm':
            for (int v : p) {
                if (linux_console && (v == 0 || v == 1 || v == 22)) {
                    bold = v == 1;
                    fg = v == 0 ? -1 : fg;
                    bg = v == 0 ? -1 : bg;
                } else if (linux_console && v >= 90 && v <= 97) {
                    fg = console_colour(v - 90);
                    bold = true;
                } else if (linux_console && v >= 100 && v <= 107) {
                    bg = console_colour(v - 100);
                } else if (v == 0) {
                    fg = bg = -1;
                } else if (v >= 30 && v <= 37) {
                    fg = console_colour(v - 30);
                } else if (v >= 90 && v <= 97) {
                    fg = console_colour(v - 90) | 8;
                } else if (v >= 40 && v <= 47) {
                    bg = console_colour(v - 40);
                } else if (v >= 100 && v <= 107) {
                    bg = console_colour(v - 100) | 8;
                } else {
                    bad = true;
                }
            }
            break;
        default:
            bad = true;
        }
    }

    void put(int32_t u)
    {
        if (x < 0 || x >= cols || y < 0 || y >= rows || fg < 0 || bg < 0 || u < 0) {
            bad = true;
            return;
        }
        text[y * cols + x] = u;
        attr[y * cols + x] = bg << 4 | fg | (linux_console && bold ? 8 : 0);
        if (x < cols - 1) {
            ++x;  // no wrap: stays at the right edge
        }
    }
};

// Random frames replayed on the terminal model, for a terminal without REP,
// one that repeats only ASCII and one that repeats every character: runs of
// one cell (each pixel is two cells wide in the double-width layout) go out
// as REP where that is shorter, and the screen ends as the cells say. Where
// the terminal draws one of the upper and lower half blocks short, only the
// other is ever sent.
TEST(AnsiEncoder, ReplayedFramesShowExactlyTheCells)
{
  const struct {
    int repeat_len;
    int avoid_half;
  } terminals[] = {{0, 0}, {1, 220}, {3, 223}};
  for (const auto& terminal : terminals) {
    const int repeat_len = terminal.repeat_len;
    SCOPED_TRACE("repeat_len " + std::to_string(repeat_len) + ", avoid " + std::to_string(terminal.avoid_half));
    const int cols = 90, rows = 54, ox = 5, oy = 2;
    ModelTerminal term(cols, rows);
    term.repeat_len = repeat_len;
    AnsiScreen screen;
    screen.repeat_len = repeat_len;
    screen.avoid_half = terminal.avoid_half;
    std::mt19937 rng(12345);
    std::vector<Cell> cells(FRAME_SIZE);
    const uint8_t chars[] = {219, 176, 177, 178, ' ', 'a', 0, 255, 196, 220, 221, 222, 223};
    static char out[ANSI_FRAME_MAX_BYTES];
    for (int frame = 0; frame < 40; ++frame) {
        SCOPED_TRACE(frame);
        // Sparse changes on most frames, everything on some.
        int changes = frame % 10 == 0 ? FRAME_SIZE : static_cast<int>(rng() % 300);
        for (int k = 0; k < changes; ++k) {
            int i = frame % 10 == 0 ? k : static_cast<int>(rng() % FRAME_SIZE);
            cells[i] = cell(static_cast<int>(rng() % 4 * 0x11 + (rng() % 2) * 0x80),
                            chars[rng() % sizeof chars]);
            // Runs of one cell, some of them longer than the row's rest.
            for (int run = frame % 3 == 0 ? static_cast<int>(rng() % 12) : 0; run > 0 && i + 1 < FRAME_SIZE; --run) {
                cells[i + 1] = cells[i];
                ++i;
            }
        }
        if (frame == 25) {
            ansi_forget(&screen);
        }
        size_t n = ansi_encode_frame(&screen, cells.data(), FRAME_W, FRAME_H, FRAME_W, ox, oy, out);
        ASSERT_LE(n, ANSI_FRAME_MAX_BYTES);
        term.feed(std::string(out, n));
        ASSERT_FALSE(term.bad);
        for (int y = 0; y < FRAME_H; ++y) {
            for (int x = 0; x < FRAME_W; ++x) {
                int t = (y + oy) * cols + x + ox;
                // What a viewer sees: a solid cell is a space on its colour,
                // whatever the foreground; a half block as sent or as its
                // swapped form; every other cell exactly.
                Cell c = ansi_clean_cell(cells[y * FRAME_W + x]);
                const Cell swapped = ansi_swap_halves(c);
                if (terminal.avoid_half != 0) {
                    ASSERT_NE(term.text[t], CP437_TO_UNICODE[terminal.avoid_half]) << x << "," << y;
                }
                if (term.text[t] == CP437_TO_UNICODE[swapped & 0xFF] && term.attr[t] == swapped >> 8) {
                    c = swapped;
                }
                ASSERT_EQ(term.text[t], CP437_TO_UNICODE[c & 0xFF]) << x << "," << y;
                if ((c >> 12) == ((c >> 8) & 15)) {
                    ASSERT_EQ(term.text[t], U' ') << x << "," << y;
                    ASSERT_EQ(term.attr[t] >> 4, c >> 12) << x << "," << y;
                } else {
                    ASSERT_EQ(term.attr[t], c >> 8) << x << "," << y;
                }
            }
        }
    }
    // The border around the picture was cleared to black.
    EXPECT_EQ(term.attr[0], 0x00);
  }
}

TEST(AnsiEncoder, WorstCaseFitsTheBuffer)
{
    // Every cell changed, colours alternating in both halves, 3-byte
    // characters, far from the origin: a cursor move per two cells.
    AnsiScreen screen;
    std::vector<Cell> first(FRAME_SIZE), second(FRAME_SIZE);
    for (int i = 0; i < FRAME_SIZE; ++i) {
        first[i] = cell(i % 2 ? 0x7F : 0xF7, 178);
        second[i] = i % 2 ? first[i] : cell(i % 2 ? 0xF7 : 0x7F, 177);
    }
    static char out[ANSI_FRAME_MAX_BYTES];
    size_t full = ansi_encode_frame(&screen, first.data(), FRAME_W, FRAME_H, FRAME_W, 65000, 65000, out);
    EXPECT_LE(full, ANSI_FRAME_MAX_BYTES);
    size_t sparse = ansi_encode_frame(&screen, second.data(), FRAME_W, FRAME_H, FRAME_W, 65000, 65000, out);
    EXPECT_LE(sparse, ANSI_FRAME_MAX_BYTES);
    EXPECT_GT(sparse, 0u);
}

TEST(AnsiEncoder, NoticeClearsAndForgets)
{
    AnsiScreen screen;
    std::vector<Cell> cells(1, cell(0x07, 'q'));
    encode(screen, cells, 1, 1);
    static char out[ANSI_FRAME_MAX_BYTES];
    std::string notice(out, ansi_encode_notice(&screen, "too small", out));
    EXPECT_EQ(notice, BEGIN + "\x1b[0;37;40m\x1b[2J\x1b[1;1Htoo small" + END);
    EXPECT_NE(encode(screen, cells, 1, 1), "") << "the picture comes back after the notice";
}

static AnsiColours& built_colours(ColourMode mode, bool blend)
{
    static AnsiColours colours;
    ansi_build_colours(&colours, mode, CONSOLE_PALETTE, blend);
    return colours;
}

// The same cells in each colour mode: the palette's codes, the console
// colours exact in 24 bits, their nearest of the 256; a light red on red
// shade, a solid white, grey text on blue.
TEST(AnsiEncoder, ColourModesSendTheirOwnCodes)
{
    const std::string LIGHT = "\xe2\x96\x91";
    std::vector<Cell> cells = {cell(0x4C, 176), cell(0x0F, 219), cell(0x17, 'A')};
    struct Case {
        const char* name;
        ColourMode mode;
        bool blend;
        std::string clear;
        std::string expected;  // after the cursor move
    } cases[] = {
        {"palette", ColourMode::PALETTE, false, CLEAR,
         "\x1b[91;41m" + LIGHT + "\x1b[107m \x1b[37;44mA"},
        {"16: the same codes", ColourMode::ANSI16, false, CLEAR,
         "\x1b[91;41m" + LIGHT + "\x1b[107m \x1b[37;44mA"},
        // Console 12 light red is 63,21,21 in 6 bits: 255,85,85; 4 red 170,0,0.
        {"24-bit", ColourMode::RGB, false, "\x1b[0;48;2;0;0;0m\x1b[2J",
         "\x1b[38;2;255;85;85;48;2;170;0;0m" + LIGHT + "\x1b[48;2;255;255;255m \x1b[38;2;170;170;170;48;2;0;0;170mA"},
        // 255,85,85 -> 203 (255,95,95); 170,0,0 -> 124 (175,0,0); grey 170 -> 248 (168,168,168).
        {"256", ColourMode::CUBE256, false, "\x1b[0;48;5;16m\x1b[2J",
         "\x1b[38;5;203;48;5;124m" + LIGHT + "\x1b[48;5;231m \x1b[38;5;248;48;5;19mA"},
        // Light shade: a quarter of 255,85,85 over three quarters of 170,0,0
        // (each term truncated): 63 + 127, 21 + 0, 21 + 0.
        {"24-bit, blended shades", ColourMode::RGB, true, "\x1b[0;48;2;0;0;0m\x1b[2J",
         "\x1b[48;2;190;21;21m \x1b[48;2;255;255;255m \x1b[38;2;170;170;170;48;2;0;0;170mA"},
        {"blending needs 24-bit colour", ColourMode::CUBE256, true, "\x1b[0;48;5;16m\x1b[2J",
         "\x1b[38;5;203;48;5;124m" + LIGHT + "\x1b[48;5;231m \x1b[38;5;248;48;5;19mA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnsiScreen screen;
        screen.colours = &built_colours(c.mode, c.blend);
        EXPECT_EQ(encode(screen, cells, 3, 1), BEGIN + c.clear + "\x1b[1H" + c.expected + END);
    }
}

// Blended shade cells are spaces: a run of them on one colour needs one SGR,
// a change of shade level a new one; an unchanged one of another colour is
// skipped with a cursor move.
TEST(AnsiEncoder, BlendedShadesAreSolidColours)
{
    AnsiScreen screen;
    screen.colours = &built_colours(ColourMode::RGB, true);
    std::vector<Cell> cells = {cell(0x4C, 176), cell(0x4C, 176), cell(0x4C, 177), cell(0x4C, 178)};
    EXPECT_EQ(encode(screen, cells, 4, 1),
              BEGIN + "\x1b[0;48;2;0;0;0m\x1b[2J\x1b[1H\x1b[48;2;190;21;21m  " +
                  "\x1b[48;2;212;42;42m \x1b[48;2;233;63;63m " + END);
    cells[0] = cell(0x4C, 178);
    cells[2] = cell(0x4C, 176);
    EXPECT_EQ(encode(screen, cells, 4, 1),
              BEGIN + "\x1b[1H\x1b[48;2;233;63;63m \x1b[C\x1b[48;2;190;21;21m " + END);
    EXPECT_EQ(encode(screen, cells, 4, 1), "");
}

TEST(AnsiEncoder, Nearest256)
{
    struct Case {
        int r, g, b;
        int index;
    } cases[] = {
        {0, 0, 0, 16},          {255, 255, 255, 231},  {0, 0, 170, 19},     {170, 0, 0, 124},
        {255, 85, 85, 203},     {85, 85, 85, 240},     {128, 128, 128, 244}, {95, 135, 175, 67},
        {8, 8, 8, 232},         {238, 238, 238, 255},  {47, 0, 0, 233},     {120, 0, 0, 88},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b));
        EXPECT_EQ(ansi_nearest_256(c.r, c.g, c.b), c.index);
    }
}

// With the window size known, a full repaint paints every cell around the
// picture with spaces on the clear's black: rows above and below whole,
// margins left and right; later frames leave the border alone.
TEST(AnsiEncoder, BorderIsPaintedOnFullRepaints)
{
    AnsiScreen screen;
    screen.window_w = 6;
    screen.window_h = 4;
    std::vector<Cell> cells(2 * 2, cell(0x07, 'z'));
    EXPECT_EQ(encode(screen, cells, 2, 2, 3, 1),
              BEGIN + CLEAR + "\x1b[1H      " + "\x1b[2H   \x1b[2;6H " + "\x1b[3H   \x1b[3;6H " +
                  "\x1b[4H      " + "\x1b[2;4H\x1b[37;40mzz\x1b[3;4Hzz" + END);
    cells[0] = cell(0x07, 'y');
    EXPECT_EQ(encode(screen, cells, 2, 2, 3, 1), BEGIN + "\x1b[2;4H\x1b[37;40my" + END);
    // A window larger than the painted area: the border stops at 400 x 200.
    AnsiScreen large;
    large.window_w = 1000;
    large.window_h = 1000;
    static char out[ANSI_FRAME_MAX_BYTES];
    std::vector<Cell> frame(FRAME_SIZE, cell(0x07, 'z'));
    size_t n = ansi_encode_frame(&large, frame.data(), FRAME_W, FRAME_H, FRAME_W, 460, 475, out);
    std::string bytes(out, n);
    EXPECT_LE(n, ANSI_FRAME_MAX_BYTES);
    EXPECT_NE(bytes.find("\x1b[200H" + std::string(400, ' ') + "\x1b["), std::string::npos);
    EXPECT_EQ(bytes.find("\x1b[201H"), std::string::npos);
}

// The worst case of the 24-bit mode fits the buffer too, border included:
// every cell a new colour pair far from the origin, in a window of 400 x 200.
TEST(AnsiEncoder, WorstCase24BitFitsTheBuffer)
{
    AnsiScreen screen;
    screen.colours = &built_colours(ColourMode::RGB, false);
    screen.keep_error = 0;  // exact: no shade may stand in for its complement
    screen.window_w = 400;
    screen.window_h = 200;
    std::vector<Cell> cells(ANSI_MAX_CELLS);
    for (int i = 0; i < ANSI_MAX_CELLS; ++i) {
        cells[static_cast<size_t>(i)] = cell(i % 2 ? 0x7F : 0xF7, 178);
    }
    static char out[ANSI_FRAME_MAX_BYTES];
    size_t n = ansi_encode_frame(&screen, cells.data(), ANSI_MAX_W, ANSI_MAX_H, ANSI_MAX_W, 65000, 65000, out);
    EXPECT_LE(n, ANSI_FRAME_MAX_BYTES);
    EXPECT_GT(n, static_cast<size_t>(ANSI_MAX_CELLS) * 36);
}

static const AnsiColours& palette_with_looks()
{
    static AnsiColours colours;
    ansi_build_colours(&colours, ColourMode::PALETTE, CONSOLE_PALETTE, false);
    return colours;
}

static CellTarget grey_target(int level)
{
    const int32_t c = level | level << 8 | level << 16;
    return {{c, c, c, c}};
}

// Cursor moves: column 1 left out of CUP; the next row by CR LF, and CR, LF
// and a move right where that is shorter than CUP (two-digit rows).
TEST(AnsiEncoder, CursorMovesTakeTheShortestForm)
{
    AnsiScreen screen;
    std::vector<Cell> cells(4 * 4, cell(0x07, '.'));
    encode(screen, cells, 4, 4, 0, 10);
    cells[0 * 4 + 0] = cell(0x07, 'a');  // terminal row 11, column 1
    cells[1 * 4 + 0] = cell(0x07, 'b');  // the next row's start: CR LF
    cells[2 * 4 + 1] = cell(0x07, 'c');  // the next row, column 2: CR LF ESC[C beats ESC[13;2H
    cells[3 * 4 + 3] = cell(0x07, 'd');  // the last row's end
    EXPECT_EQ(encode(screen, cells, 4, 4, 0, 10),
              BEGIN + "\x1b[11H\x1b[37;40ma\r\nb\r\n\x1b[Cc\x1b[14;4Hd" + END);
}

// With looks and targets: a cell that shows its target about as well as the
// new choice stays; one that shows it clearly worse is sent. A cell the pen
// already draws stands in for a new cell when it shows the target as well.
TEST(AnsiEncoder, KeepsCellsNearlyAsGoodAndLetsThePenStandIn)
{
    AnsiScreen screen;
    screen.colours = &palette_with_looks();
    std::vector<Cell> cells(4, cell(0x00, ' '));
    std::vector<CellTarget> targets(4, grey_target(0));
    static char out[ANSI_FRAME_MAX_BYTES];
    ansi_encode_frame(&screen, cells.data(), 4, 1, 4, 0, 0, out, targets.data());

    // 0: light grey light shade (10) for grey 2: black (error 4 x 3 x 4) is
    //    better than the shade (4 x 3 x 64): kept.
    // 1: white for white: sent.
    // 2: light shade for grey 10: black is 4 x 3 x 100 worse: sent.
    // 3: white medium shade on black (31) for grey 31: the dark shade of
    //    light grey on black (31 too), which the pen draws, stands in.
    cells = {cell(0x07, 176), cell(0xFF, ' '), cell(0x07, 176), cell(0x0F, 177)};
    targets = {grey_target(2), grey_target(63), grey_target(10), grey_target(31)};
    size_t n = ansi_encode_frame(&screen, cells.data(), 4, 1, 4, 0, 0, out, targets.data());
    EXPECT_EQ(std::string(out, n),
              BEGIN + "\x1b[1;2H\x1b[97;107m \x1b[37;40m\xe2\x96\x91\xe2\x96\x93" + END);
    EXPECT_EQ(screen.shown[0], cell(0x00, ' '));
    EXPECT_EQ(screen.shown[3], cell(0x07, 178)) << "what the pen drew";

    // With no keep error every cell goes out as the converter chose it.
    AnsiScreen exact;
    exact.colours = &palette_with_looks();
    exact.keep_error = 0;
    ansi_encode_frame(&exact, std::vector<Cell>(4, cell(0x00, ' ')).data(), 4, 1, 4, 0, 0, out);
    n = ansi_encode_frame(&exact, cells.data(), 4, 1, 4, 0, 0, out, targets.data());
    EXPECT_EQ(std::string(out, n), BEGIN + "\x1b[1H\x1b[37;40m\xe2\x96\x91\x1b[107m \x1b[40m\xe2\x96\x91" +
                                       "\x1b[97m\xe2\x96\x92" + END);
}

// Lossy frames replayed on the terminal model: whatever the encoder keeps or
// stands in, the screen ends exactly as screen.shown says.
TEST(AnsiEncoder, ReplayedLossyFramesShowWhatTheEncoderBelieves)
{
  for (int repeat_len : {0, 3}) {
    SCOPED_TRACE("repeat_len " + std::to_string(repeat_len));
    const int w = 40, h = 12, cols = 44, rows = 14, ox = 2, oy = 1;
    ModelTerminal term(cols, rows);
    term.repeat_len = repeat_len;
    AnsiScreen screen;
    screen.colours = &palette_with_looks();
    screen.keep_error = 400;
    screen.repeat_len = repeat_len;
    std::mt19937 rng(777);
    std::vector<Cell> cells(static_cast<size_t>(w * h));
    std::vector<CellTarget> targets(cells.size());
    const uint8_t chars[] = {219, 176, 177, 178, ' ', 220, 221, 222, 223, 'k'};
    const uint8_t attrs[] = {0x07, 0x70, 0x0F, 0x4C, 0xC4, 0x19, 0x91, 0x00, 0xFF, 0x17};
    static char out[ANSI_FRAME_MAX_BYTES];
    for (int frame = 0; frame < 60; ++frame) {
        SCOPED_TRACE(frame);
        const int changes = frame == 0 ? w * h : static_cast<int>(rng() % 200);
        for (int k = 0; k < changes; ++k) {
            const size_t i = frame == 0 ? static_cast<size_t>(k) : rng() % cells.size();
            cells[i] = cell(attrs[rng() % sizeof attrs], chars[rng() % sizeof chars]);
            for (int32_t& q : targets[i].quarter) {
                q = static_cast<int32_t>(rng() % 64 | (rng() % 64) << 8 | (rng() % 64) << 16);
            }
        }
        if (frame == 40) {
            ansi_forget(&screen);
        }
        size_t n = ansi_encode_frame(&screen, cells.data(), w, h, w, ox, oy, out, targets.data());
        term.feed(std::string(out, n));
        ASSERT_FALSE(term.bad);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const Cell s = screen.shown[y * w + x];
                const int t = (y + oy) * cols + x + ox;
                ASSERT_EQ(term.text[t], CP437_TO_UNICODE[s & 0xFF]) << x << "," << y;
                if ((s >> 12) == ((s >> 8) & 15)) {
                    ASSERT_EQ(term.attr[t] >> 4, s >> 12) << x << "," << y;
                } else {
                    ASSERT_EQ(term.attr[t], s >> 8) << x << "," << y;
                }
            }
        }
    }
  }
}

// Runs of one character go out as the character and CSI n b where that is
// shorter than its copies (a tie keeps the copies), only for characters the
// terminal repeats; a colour change starts a new run.
TEST(AnsiEncoder, RunsGoOutAsRepeats)
{
    const std::string LIGHT = "\xe2\x96\x91";
    const std::string SGR = "\x1b[37;40m";
    struct Case {
        const char* name;
        int repeat_len;
        std::vector<Cell> cells;
        std::string expected;  // after the first frame's cursor move
    } cases[] = {
        {"six spaces: one and five more", 3, std::vector<Cell>(6, cell(0x00, ' ')), "\x1b[30;40m \x1b[5b"},
        {"five spaces: four copies tie with CSI 4 b", 3, std::vector<Cell>(5, cell(0x00, ' ')), "\x1b[30;40m     "},
        {"three shades: one and CSI 2 b", 3, std::vector<Cell>(3, cell(0x07, 176)), SGR + LIGHT + "\x1b[2b"},
        {"two shades: a tie", 3, std::vector<Cell>(2, cell(0x07, 176)), SGR + LIGHT + LIGHT},
        {"ASCII only: shades are copied", 1, std::vector<Cell>(3, cell(0x07, 176)), SGR + LIGHT + LIGHT + LIGHT},
        {"ASCII only: spaces repeat", 1, std::vector<Cell>(7, cell(0x00, ' ')), "\x1b[30;40m \x1b[6b"},
        {"no REP", 0, std::vector<Cell>(7, cell(0x00, ' ')), "\x1b[30;40m       "},
        {"a new colour starts a new run", 3,
         {cell(0x07, 176), cell(0x07, 176), cell(0x07, 176), cell(0x0F, 176), cell(0x0F, 176), cell(0x0F, 176)},
         SGR + LIGHT + "\x1b[2b\x1b[97m" + LIGHT + "\x1b[2b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnsiScreen screen;
        screen.repeat_len = c.repeat_len;
        const int w = static_cast<int>(c.cells.size());
        EXPECT_EQ(encode(screen, c.cells, w, 1), BEGIN + CLEAR + "\x1b[1H" + c.expected + END);
    }
}

// The keep error scales with what sending a cell costs: a red medium shade
// (21, 0, 0 in 6 bits) for a target of 12, 0, 0 over black (closer by
// 4 x (144 - 81) = 252) goes out right after a cell of its colours (3 bytes:
// 252 > 120 x 3 / 5), but the blue one after a gap (a cursor move, a new
// foreground and the character: 252 <= 120 x 12 / 5) stays black.
TEST(AnsiEncoder, DearerCellsAreKeptMoreReadily)
{
    AnsiScreen screen;
    screen.colours = &palette_with_looks();
    std::vector<Cell> cells(4, cell(0x00, ' '));
    std::vector<CellTarget> targets(4, grey_target(0));
    static char out[ANSI_FRAME_MAX_BYTES];
    ansi_encode_frame(&screen, cells.data(), 4, 1, 4, 0, 0, out, targets.data());

    const CellTarget red21 = {{21, 21, 21, 21}};
    const CellTarget red12 = {{12, 12, 12, 12}};
    const CellTarget blue12 = {{12 << 16, 12 << 16, 12 << 16, 12 << 16}};
    cells = {cell(0x04, 177), cell(0x04, 177), cell(0x00, ' '), cell(0x01, 177)};
    targets = {red21, red12, grey_target(0), blue12};
    size_t n = ansi_encode_frame(&screen, cells.data(), 4, 1, 4, 0, 0, out, targets.data());
    EXPECT_EQ(std::string(out, n), BEGIN + "\x1b[1H\x1b[31;40m\xe2\x96\x92\xe2\x96\x92" + END);
    EXPECT_EQ(screen.shown[3], cell(0x00, ' ')) << "kept";
}

// The Linux console through its model: frames of the shade converter (a
// picture, sweeps through the colour cube, the pixel pairs of the 80 x 25
// layout, every attribute with every shade) sent with the console's codes.
// The console shows each cell exactly as the encoder believes, never on a
// bright background, and in the look intended wherever one of its colours
// is dark (both bright: the nearest the console can show).
TEST(AnsiEncoder, LinuxConsoleShowsTheIntendedCells)
{
    g_shade_converter.build_table(0);
    static AnsiColours console;
    ansi_build_colours(&console, ColourMode::PALETTE, CONSOLE_PALETTE, false);
    ansi_use_console_codes(&console);

    std::vector<std::vector<Cell>> frames;
    std::vector<Cell> cells(FRAME_SIZE);
    const std::vector<Pixel> picture = fixture_picture();
    g_shade_converter.convert(picture.data(), {0, 0, FRAME_W, FRAME_H}, FRAME_W, 0, 0, cells.data());
    frames.push_back(cells);
    std::vector<Pixel> sweep(FRAME_SIZE);
    for (int k = 0; k < 6; ++k) {
        for (int i = 0; i < FRAME_SIZE; ++i) {
            const uint32_t v = static_cast<uint32_t>(i * 59 + k * 4001) % (64 * 64 * 64);
            sweep[i] = (v & 63) << 2 | ((v >> 6) & 63) << 10 | ((v >> 12) & 63) << 18;
        }
        g_shade_converter.convert(sweep.data(), {0, 0, FRAME_W, FRAME_H}, FRAME_W, 0, 0, cells.data());
        frames.push_back(cells);
    }
    std::fill(cells.begin(), cells.end(), cell(0x00, ' '));
    g_shade_converter.convert_1x2(sweep.data(), {0, 0, FRAME_W, FRAME_H}, FRAME_W, 0, 0, cells.data());
    frames.push_back(cells);
    for (int i = 0; i < FRAME_SIZE; ++i) {
        cells[i] = cell(i & 255, (i >> 8) % 2 == 0 ? 176 + (i >> 9) % 3 : 219 + (i >> 9) % 5);
    }
    frames.push_back(cells);

    ModelTerminal term(FRAME_W, FRAME_H);
    term.linux_console = true;
    AnsiScreen screen;
    screen.colours = &console;
    screen.keep_error = 0;
    static char out[ANSI_FRAME_MAX_BYTES];
    int both_bright = 0;
    for (size_t frame = 0; frame < frames.size(); ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const size_t n = ansi_encode_frame(&screen, frames[frame].data(), FRAME_W, FRAME_H, FRAME_W, 0, 0, out);
        term.feed(std::string(out, n));
        ASSERT_FALSE(term.bad);
        for (int i = 0; i < FRAME_SIZE; ++i) {
            const Cell shown = screen.shown[i];
            ASSERT_EQ(term.text[i], CP437_TO_UNICODE[shown & 0xFF]) << i;
            if ((shown & 0xFF) != ' ') {
                ASSERT_EQ(term.attr[i], shown >> 8) << i;
            } else {
                ASSERT_EQ(term.attr[i] >> 4, shown >> 12) << i;
            }
            ASSERT_LT(term.attr[i] >> 4, 8) << "a bright background at " << i;
            const Cell intended = ansi_clean_cell(frames[frame][i]);
            const int fg = (intended >> 8) & 15;
            const int bg = intended >> 12;
            if (fg >= 8 && bg >= 8 && fg != bg) {
                ++both_bright;
            } else {
                ASSERT_EQ(ansi_look_error(console, shown, intended), 0) << i;
            }
        }
    }
    EXPECT_GT(both_bright, 0) << "the frames hold cells of two bright colours";
}
