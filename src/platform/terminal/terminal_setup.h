// What start-up decides, as two pure functions over the settings, the
// environment and the recorded answers: what to ask (plan_startup), and,
// once the terminal answered, how the show talks to it for the whole run
// (decide_setup): the colour mode, blended shades, synchronized updates, the
// cell size, and what is given back at exit. No OS calls, so tests feed
// them answers recorded from real terminals.
#pragma once

#include <cstdint>

#include "platform/terminal/console_answers.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_identity.h"

// What the settings and the environment (TERM, COLORTERM) say before asking.
struct StartupPlan {
    ColourChoice choice = ColourChoice::AUTO;  // --color, RGB where blended shades need it
    ShadeChoice shades = ShadeChoice::AUTO;
    bool use_palette = false;    // the palette is set (and given back at exit)
    bool ask_identity = false;   // its name and secondary attributes, for the shades
    bool ask_originals = false;  // the palette as it was, in a round of its own first
    TerminalKind kind = TerminalKind::OTHER;  // as TERM says
    bool env_truecolor = false;  // COLORTERM says 24-bit
    bool env_256 = false;        // TERM or COLORTERM says 256 colours (or more)
};

// term, colorterm: the variables' values, null when unset.
StartupPlan plan_startup(const ConsoleSettings& settings, const char* term, const char* colorterm);

// The kind once the first round (the originals, and who it is) is answered.
TerminalKind kind_after_originals(const StartupPlan& plan, const AnswerReader& originals);

// The answers as recorded: the first round's (when plan.ask_originals) and
// the last round's, with the key decoder's notes of the last round.
struct StartupAnswers {
    AnswerReader originals;
    AnswerReader answers;
    TerminalReplies replies;
};

struct TerminalSetup {
    TerminalKind kind = TerminalKind::OTHER;
    ColourMode colour_mode = ColourMode::PALETTE;
    bool blended = false;        // shade cells go out as their mixed colour
    bool sync = false;           // synchronized updates (mode 2026)
    int cell_w = 0;              // cell size in pixels as answered, 0: unknown
    int cell_h = 0;
    bool palette_set = false;    // the palette was changed: given back at exit
    bool linux_palette = false;  // ... with the Linux console's own codes
    bool title_set = false;      // the title is pushed, set and popped at exit
    uint16_t original_colours[PALETTE_ENTRIES][3] = {};  // as the terminal answered
    bool original_known[PALETTE_ENTRIES] = {};
};

// palette6: the 16 console colours in 6-bit levels, as the palette was set.
TerminalSetup decide_setup(const StartupPlan& plan, const StartupAnswers& answers,
                           const int32_t palette6[16][3]);
