// Start-up decisions: from the settings, the environment and the answers to
// the terminal's start-up questions, what to ask and how to talk to it.
#include "platform/terminal/terminal_setup.h"

#include <cstring>

// Device attributes of class 6 (a plain VT102: st, which logs the title
// stack codes as unknown) or none at all: the title is left alone.
constexpr int VT102_CLASS = 6;

StartupPlan plan_startup(const ConsoleSettings& settings, const char* term, const char* colorterm)
{
    StartupPlan plan;
    plan.env_truecolor = env_says_truecolor(colorterm);
    plan.env_256 = env_says_256(term, colorterm);
    plan.shades = settings.shades;
    plan.choice = settings.colour;
    if (plan.choice == ColourChoice::AUTO && plan.shades == ShadeChoice::BLEND) {
        // Blended shades are 24-bit colours: asked for, they come as --color
        // rgb does, whatever COLORTERM says.
        plan.choice = ColourChoice::RGB;
    }
    plan.use_palette = plan.choice == ColourChoice::AUTO || plan.choice == ColourChoice::PALETTE;
    plan.kind = terminal_kind_from_term(term);
    // Its name and secondary attributes decide blending, REP and which half
    // block to send.
    plan.ask_identity = plan.kind == TerminalKind::OTHER;
    // The Linux console answers no colour question (it prints them).
    plan.ask_originals = plan.use_palette && plan.kind != TerminalKind::LINUX_CONSOLE;
    return plan;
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

TerminalKind kind_after_originals(const StartupPlan& plan, const AnswerReader& originals)
{
    if (plan.ask_originals && plan.kind == TerminalKind::OTHER) {
        return terminal_kind_from_answers(originals, any_colour_answered(originals));
    }
    return plan.kind;
}

// The colour mode the choice and the answers decide.
static ColourMode decide_colour_mode(const StartupPlan& plan, const AnswerReader& answers, bool console,
                                     bool truecolor, const int32_t palette6[16][3])
{
    switch (plan.choice) {
    case ColourChoice::AUTO: {
        if (console) {
            return ColourMode::PALETTE;  // set with its own codes, which it never answers for
        }
        int set_rgb[PALETTE_ENTRIES][3];
        for (int ansi = 0; ansi < PALETTE_ENTRIES; ++ansi) {
            ansi_console_rgb(palette6, console_to_ansi_colour(ansi), set_rgb[ansi]);
        }
        return choose_colour_mode(check_palette(answers, set_rgb), truecolor, plan.env_256);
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

TerminalSetup decide_setup(const StartupPlan& plan, const StartupAnswers& recorded, const int32_t palette6[16][3])
{
    TerminalSetup setup;
    setup.kind = kind_after_originals(plan, recorded.originals);
    const bool identity_late = plan.ask_identity && !plan.ask_originals;  // asked in the last round
    if (identity_late && setup.kind == TerminalKind::OTHER) {
        setup.kind = terminal_kind_from_answers(recorded.answers, true);
    }
    const bool console = setup.kind == TerminalKind::LINUX_CONSOLE;
    setup.palette_set = plan.use_palette;
    setup.linux_palette = plan.use_palette && console;
    for (int entry = 0; entry < PALETTE_ENTRIES; ++entry) {
        setup.original_known[entry] = plan.ask_originals && recorded.originals.answers[entry] > 0;
        std::memcpy(setup.original_colours[entry], recorded.originals.colour[0][entry],
                    sizeof setup.original_colours[entry]);
    }

    const TerminalReplies& replies = recorded.replies;
    // 1 set, 2 reset: the terminal knows the mode. 0 is "not recognised", 3
    // and 4 "permanently" set or reset: nothing to switch.
    setup.sync = replies.sync_mode == 1 || replies.sync_mode == 2;
    const bool plausible = replies.cell_w > 0 && replies.cell_w <= 1000 && replies.cell_h > 0 &&
                           replies.cell_h <= 1000;
    setup.cell_w = plausible ? replies.cell_w : 0;
    setup.cell_h = plausible ? replies.cell_h : 0;

    const TerminalIdentity identity = terminal_identity(setup.kind);
    setup.colour_mode = decide_colour_mode(plan, recorded.answers, console,
                                           plan.env_truecolor || identity.takes_rgb, palette6);
    // Blended shades are 24-bit colours: in the palette mode the solid cells
    // keep their short codes and only the shade cells go out in 24-bit.
    const bool takes_rgb = identity.takes_rgb || plan.env_truecolor || plan.choice == ColourChoice::RGB;
    const bool wanted = plan.shades == ShadeChoice::BLEND ||
                        (plan.shades == ShadeChoice::AUTO && identity.font_shades && takes_rgb);
    setup.blended = wanted && (setup.colour_mode == ColourMode::RGB ||
                               (setup.colour_mode == ColourMode::PALETTE && takes_rgb));
    setup.title_set = recorded.answers.attributes_class >= 0 && recorded.answers.attributes_class != VT102_CLASS;
    return setup;
}
