// Which terminal the show plays in, as far as TERM and the terminal's own
// answers tell (XTVERSION, secondary and primary device attributes), and
// what that decides: the Linux console, which takes its palette through
// codes of its own (ESC ] P n rrggbb, ESC ] R), and the terminals that draw
// the shade characters from their font, whose shade cells are sent blended
// where 24-bit colour reaches them. No OS calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/terminal/console_answers.h"

// The terminals told apart here; OTHER is every one not recognised.
enum class TerminalKind {
    OTHER,
    LINUX_CONSOLE,
    XTERM,
    URXVT,
    ST,
    MLTERM,
    ZUTTY,
    QTERMINAL,
    TMUX,
};

struct TerminalIdentity {
    TerminalKind kind = TerminalKind::OTHER;
    bool font_shades = false;  // draws the shade characters from its font (1-px lines between rows)
    bool takes_rgb = false;    // takes 24-bit colour, exactly
    // The longest character (UTF-8 bytes) it repeats on CSI n b (REP), as
    // tried in each: 0 none (urxvt ignores REP), 1 ASCII only (tmux drops
    // REP after a UTF-8 character), 3 every character.
    int repeat_len = 0;
    // The half block it draws a pixel row short (a line between rows, seen in
    // screenshots at 80x24): 220 lower (xterm, st, qterminal lose its bottom
    // row), 223 upper (mlterm, zutty lose its top row); 0 none known.
    int avoid_half = 0;
};

// What TERM alone says (value, null when unset): "linux..." is the Linux
// console, "st" and "st-..." st (which logs the identity questions as
// unknown, so it is not asked them). OTHER when TERM does not settle it.
TerminalKind terminal_kind_from_term(const char* term);

// The kind from the answers to XTVERSION, the secondary and the primary
// device attributes (and, for the Linux console, no colour answers:
// colours_answered says whether any OSC 4 question was answered). A name
// from XTVERSION decides alone; else the secondary attributes' id (and
// version); else a bare "?6c" and nothing else is the Linux console.
TerminalKind terminal_kind_from_answers(const AnswerReader& answers, bool colours_answered);

// The table: what each kind draws and takes.
TerminalIdentity terminal_identity(TerminalKind kind);

// The terminal's name for messages and the README ("xterm"), "" for OTHER.
const char* terminal_kind_name(TerminalKind kind);

// "ESC ] P n rrggbb" for the 16 entries of the Linux console's palette (n:
// one hex digit, the ANSI entry; six hex digits, the colour), from the
// console colours in 6-bit levels as ansi_palette_sequence takes them.
// Returns the byte count (16 x 10); out must hold LINUX_PALETTE_BYTES.
constexpr size_t LINUX_PALETTE_BYTES = 16 * 10;
size_t linux_palette_sequence(const int32_t palette6[16][3], char* out);

// The Linux console's own palette reset: back to the kernel's colours.
constexpr const char* LINUX_PALETTE_RESET = "\x1b]R";
