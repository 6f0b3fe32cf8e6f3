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
#include "platform/terminal/terminal_setup.h"
#include "platform/terminal/terminal_shared.h"

// Start-up questions: the first round waits up to QUERY_FIRST_WAIT_NS for
// the first answer, which measures the round trip (a terminal that answers
// nothing costs no more than that); every round then waits for the rest
// twice that, QUERY_WAIT_NS at least, QUERY_WAIT_MAX_NS at most from its
// questions (so a long link still gets the palette). Answers later than
// that are swallowed as sequences.
constexpr int64_t QUERY_WAIT_NS = 200000000;
constexpr int64_t QUERY_FIRST_WAIT_NS = 600000000;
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
    int64_t give_up = sent + QUERY_FIRST_WAIT_NS;  // the first round: until the first answer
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

// Asks what plan_startup says, in one or two rounds, and takes on what
// decide_setup makes of the answers: the pen's escape strings for the
// colour mode, what the session gives back at exit, the title.
static void settle_terminal(const int32_t palette6[16][3], bool window_says_cells)
{
    const StartupPlan plan = plan_startup(g_settings, std::getenv("TERM"), std::getenv("COLORTERM"));
    StartupAnswers recorded;
    // The originals first, in a round of their own: some terminals (alacritty)
    // answer every question of a write with the colours as they are once the
    // whole write is done, so a question sent with the palette would come back
    // as set.
    if (plan.ask_originals) {
        char first[ANSI_PALETTE_MAX_BYTES + 64];
        size_t first_len = append_colour_questions(first, 0, sizeof first);
        if (plan.ask_identity) {
            first_len = tty_append(first, first_len, sizeof first, IDENTITY_QUERIES);
        }
        first_len = tty_append(first, first_len, sizeof first, ATTRIBUTES_QUERY);
        ask_terminal(first, first_len, &recorded.originals, plan.ask_identity);
    }
    const bool console = kind_after_originals(plan, recorded.originals) == TerminalKind::LINUX_CONSOLE;
    const bool check_back = plan.choice == ColourChoice::AUTO && !console;
    // The palette, the colour questions again, three more questions.
    char questions[2 * ANSI_PALETTE_MAX_BYTES + 128];
    const size_t cap = sizeof questions;
    size_t n = 0;
    if (plan.use_palette) {
        char palette[ANSI_PALETTE_MAX_BYTES];
        size_t palette_len = console ? linux_palette_sequence(palette6, palette)
                                     : ansi_palette_sequence(palette6, palette);
        n = tty_append(questions, n, cap, palette, palette_len);
        if (check_back) {
            n = append_colour_questions(questions, n, cap);  // did it take?
        }
    }
    const bool identity_now = plan.ask_identity && !plan.ask_originals;
    if (identity_now) {
        n = tty_append(questions, n, cap, IDENTITY_QUERIES);
    }
    n = tty_append(questions, n, cap, SYNC_QUERY);
    if (!window_says_cells) {
        n = tty_append(questions, n, cap, CELL_QUERY);
    }
    n = tty_append(questions, n, cap, ATTRIBUTES_QUERY);
    // From here on, a quit gives the palette back (to the originals asked so far).
    TerminalSetup early;
    early.palette_set = plan.use_palette;
    early.linux_palette = console;
    for (int entry = 0; entry < PALETTE_ENTRIES; ++entry) {
        early.original_known[entry] = plan.ask_originals && recorded.originals.answers[entry] > 0;
        std::memcpy(early.original_colours[entry], recorded.originals.colour[0][entry],
                    sizeof early.original_colours[entry]);
    }
    g_setup = early;
    rebuild_terminal_bytes(palette6, false);
    ask_terminal(questions, n, &recorded.answers, identity_now);
    recorded.replies = keys_replies();
    if (g_round_trip_ns == 0 && !any_answer(recorded.answers, recorded.replies)) {
        keys_answers_not_owed();  // it answered nothing in time: none is waited for later
    }

    const TerminalSetup setup = decide_setup(plan, recorded, palette6);
    g_sync = setup.sync;
    g_cell_w = setup.cell_w;
    g_cell_h = setup.cell_h;
    present_cell_answer(g_cell_w, g_cell_h);
    g_colour_mode = setup.colour_mode;
    g_blended = setup.blended;
    ansi_build_colours(&g_colours, g_colour_mode, palette6, g_blended);
    const TerminalIdentity identity = terminal_identity(setup.kind);
    if (setup.kind == TerminalKind::LINUX_CONSOLE &&
        (g_colour_mode == ColourMode::PALETTE || g_colour_mode == ColourMode::ANSI16)) {
        ansi_use_console_codes(&g_colours);  // bold for the bright foregrounds, dark backgrounds only
    }
    present_use(&g_colours, g_sync != 0, identity.repeat_len, identity.avoid_half);
    g_setup = setup;
    rebuild_terminal_bytes(palette6, g_colour_mode == ColourMode::PALETTE);
    if (g_setup.title_set) {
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
