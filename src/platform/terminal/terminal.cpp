// The terminal's start-up questions and their answers: what is asked (the
// palette's entries before setting them, and who the terminal is, in a round
// of their own; then the entries after setting them, mode 2026, the cell
// size, the device attributes last; each round one wait of 200 ms at most)
// and what the answers decide: the colour mode and its escape strings, the
// shades, what the session gives back at exit, the title. Owns the colour
// mode, the shade choice and the cell size the terminal answered.
#include "platform/terminal/terminal.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <poll.h>
#include <sys/ioctl.h>

#include "platform/terminal/terminal_identity.h"
#include "platform/terminal/terminal_shared.h"

// Start-up questions: the first round waits up to QUERY_WAIT_MAX_NS for
// the first answer, which measures the round trip; every round then waits
// for the rest twice that, QUERY_WAIT_NS at least, QUERY_WAIT_MAX_NS at most
// from its questions (so a long link still gets the palette). Answers later
// than that are swallowed as sequences.
constexpr int64_t QUERY_WAIT_NS = 200000000;
constexpr int64_t QUERY_WAIT_MAX_NS = 1500000000;
// Mode 2026 (synchronized update), the cell size in pixels where the window
// does not say it, and the primary device attributes last: nearly every
// terminal answers those, and in order, so its reply says no other reply is coming.
constexpr const char* SYNC_QUERY = "\x1b[?2026$p";
constexpr const char* CELL_QUERY = "\x1b[16t";
constexpr const char* ATTRIBUTES_QUERY = "\x1b[c";
// The terminal's name and version (XTVERSION) and its secondary device
// attributes, asked right before the device attributes; a round that asks
// them ends once both attributes came (or at its time limit).
constexpr const char* IDENTITY_QUERIES = "\x1b[>0q\x1b[>c";
// Device attributes of class 6 (a plain VT102: st, which logs the title
// stack codes as unknown) or none at all: the title is left alone.
constexpr int VT102_CLASS = 6;
constexpr const char* COLOUR_NOTICE =
    "tavrin: this terminal kept its own 16 colours, so the picture's colours were only "
    "approximate (try --color 256 or --color rgb)";

static ColourMode g_colour_mode = ColourMode::PALETTE;
static bool g_blended = false;  // shade cells go out as their mixed colour
static AnsiColours g_colours;
static int g_cell_w = 0;  // cell size in pixels as the terminal answered, 0: unknown
static int g_cell_h = 0;
static int64_t g_round_trip_ns = -1;  // to the first start-up answer; -1: not asked yet, 0: none came

// Whether any answer to the start-up questions has come whole.
static bool any_answer(const AnswerReader& answers, const TerminalReplies& replies)
{
    for (int entry = 0; entry < PALETTE_ENTRIES; ++entry) {
        if (answers.answers[entry] > 0) {
            return true;
        }
    }
    return answers.attributes_class >= 0 || answers.secondary_id >= 0 || answers.terminal_name[0] != 0 ||
           replies.device_attributes || replies.sync_mode >= 0 || replies.cell_w > 0;
}

// Sends the questions (device attributes last) and waits a moment for the
// answers: up to the device attributes, and with_identity the secondary ones
// too. The key decoder notes its replies and the answer reader the colours
// and who the terminal is; keys typed while loading are counted for the
// first poll_keys; answers that come later are swallowed as sequences.
static void ask_terminal(const char* questions, size_t questions_len, AnswerReader* answers,
                         bool with_identity)
{
    const int64_t sent = tty_now_ns();
    const int64_t last_chance = sent + QUERY_WAIT_MAX_NS;
    int64_t give_up = last_chance;  // the first round: until the first answer
    if (g_round_trip_ns >= 0) {
        const int64_t wait = 2 * g_round_trip_ns > QUERY_WAIT_NS ? 2 * g_round_trip_ns : QUERY_WAIT_NS;
        give_up = sent + (wait < QUERY_WAIT_MAX_NS ? wait : QUERY_WAIT_MAX_NS);
    }
    keys_new_round();
    tty_write_all(questions, questions_len, give_up);
    keys_asked_attributes();
    uint8_t buffer[KEY_READ_CHUNK];
    const TerminalReplies& replies = keys_replies();
    bool measuring = g_round_trip_ns < 0;
    g_round_trip_ns = measuring ? 0 : g_round_trip_ns;  // none came, unless one does now
    while (!(replies.device_attributes && (!with_identity || answers->secondary_id >= 0)) && !g_gone &&
           !g_quit) {
        int64_t left = give_up - tty_now_ns();
        if (left <= 0) {
            break;
        }
        pollfd p = {g_in_fd, POLLIN, 0};
        int ready = poll(&p, 1, static_cast<int>(left / 1000000) + 1);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            break;
        }
        const int n = tty_read_input(p, buffer, KEY_READ_CHUNK);
        for (int i = 0; i < n; ++i) {
            answer_reader_byte(answers, buffer[i]);
        }
        keys_take_early(buffer, n);
        if (measuring && any_answer(*answers, replies)) {
            // The first answer: the rest come within about as long again.
            measuring = false;
            const int64_t now = tty_now_ns();
            g_round_trip_ns = now - sent > 0 ? now - sent : 1;
            const int64_t rest = g_round_trip_ns > QUERY_WAIT_NS ? g_round_trip_ns : QUERY_WAIT_NS;
            give_up = now + rest < last_chance ? now + rest : last_chance;
        }
    }
    // 1 set, 2 reset: the terminal knows the mode. 0 is "not recognised", 3
    // and 4 "permanently" set or reset: nothing to switch.
    g_sync = replies.sync_mode == 1 || replies.sync_mode == 2;
    bool plausible = replies.cell_w > 0 && replies.cell_w <= 1000 && replies.cell_h > 0 &&
                     replies.cell_h <= 1000;
    g_cell_w = plausible ? replies.cell_w : 0;
    g_cell_h = plausible ? replies.cell_h : 0;
    present_cell_answer(g_cell_w, g_cell_h);
}

// "ESC ] 4 ; n ; ? BEL" for the 16 entries. BEL, not ST: urxvt ends its
// answer to an ST question with a bare ESC, which would run into the next reply.
static size_t append_colour_questions(char* buffer, size_t used, size_t cap)
{
    for (int entry = 0; entry < PALETTE_ENTRIES; ++entry) {
        char text[24];
        std::snprintf(text, sizeof text, "\x1b]4;%d;?\x07", entry);
        used = tty_append(buffer, used, cap, text);
    }
    return used;
}

// The colour mode the choice and the answers decide.
static ColourMode decide_colour_mode(ColourChoice choice, const AnswerReader& answers, bool console,
                                     bool truecolor, const char* colorterm,
                                     const int32_t palette6[16][3])
{
    switch (choice) {
    case ColourChoice::AUTO: {
        if (console) {
            return ColourMode::PALETTE;  // set with its own codes, which it never answers for
        }
        int set_rgb[PALETTE_ENTRIES][3];
        for (int ansi = 0; ansi < PALETTE_ENTRIES; ++ansi) {
            ansi_console_rgb(palette6, console_to_ansi_colour(ansi), set_rgb[ansi]);
        }
        return choose_colour_mode(check_palette(answers, set_rgb), truecolor,
                                  env_says_256(std::getenv("TERM"), colorterm));
    }
    case ColourChoice::PALETTE:
        return ColourMode::PALETTE;
    case ColourChoice::RGB:
        return ColourMode::RGB;
    case ColourChoice::CUBE256:
        return ColourMode::CUBE256;
    case ColourChoice::ANSI16:
        return ColourMode::ANSI16;
    }
    return ColourMode::PALETTE;
}

static bool any_colour_answered(const AnswerReader& answers)
{
    for (int entry = 0; entry < PALETTE_ENTRIES; ++entry) {
        if (answers.answers[entry] > 0) {
            return true;
        }
    }
    return false;
}

// What to ask, and what the answers decide: who the terminal is, the colour
// mode, the palette's originals, the shades, the title. Sets the pen's
// escape strings for the mode.
static void settle_terminal(const int32_t palette6[16][3], bool window_says_cells)
{
    const char* colorterm = std::getenv("COLORTERM");
    const bool env_truecolor = env_says_truecolor(colorterm);
    const ShadeChoice shades = g_settings.shades;
    ColourChoice choice = g_settings.colour;
    if (choice == ColourChoice::AUTO && shades == ShadeChoice::BLEND && env_truecolor) {
        choice = ColourChoice::RGB;  // blended shades need 24-bit colour: no palette at all
    }
    const bool use_palette = choice == ColourChoice::AUTO || choice == ColourChoice::PALETTE;
    TerminalKind kind = terminal_kind_from_term(std::getenv("TERM"));
    // Its name and secondary attributes matter only for blending, and only
    // where 24-bit colour may be used.
    const bool ask_identity = kind == TerminalKind::OTHER && shades == ShadeChoice::AUTO &&
                              (use_palette || choice == ColourChoice::RGB);

    // The originals first, in a round of their own: some terminals (alacritty)
    // answer every question of a write with the colours as they are once the
    // whole write is done, so a question sent with the palette would come back
    // as set. The Linux console answers no colour question (it prints them).
    AnswerReader originals;
    const bool ask_originals = use_palette && kind != TerminalKind::LINUX_CONSOLE;
    if (ask_originals) {
        char first[ANSI_PALETTE_MAX_BYTES + 64];
        size_t first_len = append_colour_questions(first, 0, sizeof first);
        if (ask_identity) {
            first_len = tty_append(first, first_len, sizeof first, IDENTITY_QUERIES);
        }
        first_len = tty_append(first, first_len, sizeof first, ATTRIBUTES_QUERY);
        ask_terminal(first, first_len, &originals, ask_identity);
        if (kind == TerminalKind::OTHER) {
            kind = terminal_kind_from_answers(originals, any_colour_answered(originals));
        }
    }
    const bool console = kind == TerminalKind::LINUX_CONSOLE;
    const bool check_back = choice == ColourChoice::AUTO && !console;
    // The palette, the colour questions again, three more questions.
    char questions[2 * ANSI_PALETTE_MAX_BYTES + 128];
    const size_t cap = sizeof questions;
    size_t n = 0;
    if (use_palette) {
        char palette[ANSI_PALETTE_MAX_BYTES];
        size_t palette_len = console ? linux_palette_sequence(palette6, palette)
                                     : ansi_palette_sequence(palette6, palette);
        n = tty_append(questions, n, cap, palette, palette_len);
        if (check_back) {
            n = append_colour_questions(questions, n, cap);  // did it take?
        }
    }
    const bool identity_now = ask_identity && !ask_originals;
    if (identity_now) {
        n = tty_append(questions, n, cap, IDENTITY_QUERIES);
    }
    n = tty_append(questions, n, cap, SYNC_QUERY);
    if (!window_says_cells) {
        n = tty_append(questions, n, cap, CELL_QUERY);
    }
    n = tty_append(questions, n, cap, ATTRIBUTES_QUERY);
    for (int entry = 0; entry < PALETTE_ENTRIES; ++entry) {
        g_original_known[entry] = ask_originals && originals.answers[entry] > 0;
        std::memcpy(g_original_colours[entry], originals.colour[0][entry], sizeof g_original_colours[entry]);
    }
    g_palette_set = use_palette;
    g_linux_palette = console;
    rebuild_terminal_bytes(palette6, false);  // from here on, a quit gives the palette back
    AnswerReader answers;
    ask_terminal(questions, n, &answers, identity_now);
    if (identity_now && kind == TerminalKind::OTHER) {
        kind = terminal_kind_from_answers(answers, true);
    }

    const TerminalIdentity identity = terminal_identity(kind);
    g_colour_mode = decide_colour_mode(choice, answers, console, env_truecolor || identity.takes_rgb,
                                       colorterm, palette6);
    // Blended shades are 24-bit colours: in the palette mode the solid cells
    // keep their short codes and only the shade cells go out in 24-bit.
    const bool takes_rgb = identity.takes_rgb || env_truecolor || choice == ColourChoice::RGB;
    const bool wanted =
        shades == ShadeChoice::BLEND || (shades == ShadeChoice::AUTO && identity.font_shades && takes_rgb);
    g_blended = wanted && (g_colour_mode == ColourMode::RGB || (g_colour_mode == ColourMode::PALETTE && takes_rgb));
    ansi_build_colours(&g_colours, g_colour_mode, palette6, g_blended);
    present_use(&g_colours, g_sync != 0);

    g_title_set = answers.attributes_class >= 0 && answers.attributes_class != VT102_CLASS;
    rebuild_terminal_bytes(palette6, g_colour_mode == ColourMode::PALETTE);
    if (g_title_set) {
        char title[128];
        int len = std::snprintf(title, sizeof title, "\x1b[22;0t\x1b]0;%s\x1b\\", TITLE);
        tty_write_all(title, static_cast<size_t>(len), tty_now_ns() + RESTORE_WAIT_NS);
    }
}

bool open_console(const int32_t palette6[16][3], std::string* error, const ConsoleSettings& settings)
{
    winsize ws;
    std::memset(&ws, 0, sizeof ws);
    ioctl(TTY_OUT, TIOCGWINSZ, &ws);
    g_settings = settings;
    g_round_trip_ns = -1;
    g_colour_mode = ColourMode::PALETTE;
    g_blended = false;
    present_start();
    keys_start();
    if (!start_session(palette6, ws.ws_row, ws.ws_col, error)) {
        return false;
    }
    settle_terminal(palette6, ws.ws_xpixel > 0 && ws.ws_ypixel > 0 && ws.ws_col > 0 && ws.ws_row > 0);
    return true;
}

ColourMode console_colour_mode()
{
    return g_colour_mode;
}

const char* console_colour_notice()
{
    // Not to a terminal that stopped reading: the line would wait for it for good.
    const bool guessed = g_settings.colour == ColourChoice::AUTO && g_colour_mode == ColourMode::ANSI16;
    return guessed && g_left_whole ? COLOUR_NOTICE : nullptr;
}

bool console_shades_blended()
{
    return g_blended;
}

bool console_cell_pixels(int* w, int* h)
{
    if (g_cell_w <= 0 || g_cell_h <= 0) {
        return false;
    }
    *w = g_cell_w;
    *h = g_cell_h;
    return true;
}
