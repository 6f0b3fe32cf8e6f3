// Terminal identity: TERM names and answers to kinds, the table of what each
// kind draws and takes, and the Linux console's palette codes.
#include "platform/terminal/terminal_identity.h"

#include <cstdio>
#include <cstring>

#include "platform/terminal/ansi_encoder.h"

namespace {

// XTVERSION names, matched up to the first '(' or space ("XTerm(379)").
const struct {
    const char* name;
    TerminalKind kind;
} XTVERSION_NAMES[] = {
    {"XTerm", TerminalKind::XTERM},
    {"mlterm", TerminalKind::MLTERM},
    {"zutty", TerminalKind::ZUTTY},
    {"urxvt", TerminalKind::URXVT},
    {"rxvt-unicode", TerminalKind::URXVT},
    {"tmux", TerminalKind::TMUX},  // "tmux 3.3a"
};

// Secondary device attributes as these terminals answer them: the id, and
// the version where the id alone is shared (-1: any version).
constexpr int ANY_VERSION = -1;
const struct {
    int id;
    int version;
    TerminalKind kind;
} SECONDARY_IDS[] = {
    {85, ANY_VERSION, TerminalKind::URXVT},  // 'U': ">85;95;0c"
    {24, ANY_VERSION, TerminalKind::MLTERM}, // a VT320: ">24;279;0c"
    {64, 0, TerminalKind::ZUTTY},            // a VT520 without a version: ">64;0;0c"
    {0, 115, TerminalKind::QTERMINAL},       // qtermwidget: ">0;115;0c"
};

const struct {
    TerminalKind kind;
    const char* name;
    TerminalIdentity identity;
} KINDS[] = {
    {TerminalKind::OTHER, "", {TerminalKind::OTHER, false, false, 0, 0}},
    // A bitmap font made for the cells: its shades tile. 24-bit colour comes
    // out as the nearest of the 16. No REP (it would print the parameters).
    {TerminalKind::LINUX_CONSOLE, "the Linux console", {TerminalKind::LINUX_CONSOLE, false, false, 0, 0}},
    {TerminalKind::XTERM, "xterm", {TerminalKind::XTERM, true, true, 3, 220}},
    {TerminalKind::URXVT, "urxvt", {TerminalKind::URXVT, true, true, 0, 0}},
    {TerminalKind::ST, "st", {TerminalKind::ST, true, true, 3, 220}},
    {TerminalKind::MLTERM, "mlterm", {TerminalKind::MLTERM, true, true, 3, 223}},
    // Not tried: no REP until they are.
    {TerminalKind::ZUTTY, "zutty", {TerminalKind::ZUTTY, true, true, 0, 223}},
    {TerminalKind::QTERMINAL, "qterminal", {TerminalKind::QTERMINAL, true, true, 0, 220}},
    // Colours as the terminal around it takes them: nothing known.
    {TerminalKind::TMUX, "tmux", {TerminalKind::TMUX, false, false, 1, 0}},
};

// The device attributes of a VT102, the only parameter: what the Linux
// console (and st) answer.
constexpr int VT102_CLASS = 6;

TerminalKind kind_from_name(const char* name)
{
    const size_t len = std::strcspn(name, "( ");
    for (const auto& entry : XTVERSION_NAMES) {
        if (std::strlen(entry.name) == len && std::strncmp(name, entry.name, len) == 0) {
            return entry.kind;
        }
    }
    return TerminalKind::OTHER;
}

}  // namespace

TerminalKind terminal_kind_from_term(const char* term)
{
    if (term == nullptr) {
        return TerminalKind::OTHER;
    }
    if (std::strncmp(term, "linux", 5) == 0) {
        return TerminalKind::LINUX_CONSOLE;
    }
    if (std::strcmp(term, "st") == 0 || std::strncmp(term, "st-", 3) == 0) {
        return TerminalKind::ST;
    }
    return TerminalKind::OTHER;
}

TerminalKind terminal_kind_from_answers(const AnswerReader& answers, bool colours_answered)
{
    if (answers.terminal_name[0] != '\0') {
        return kind_from_name(answers.terminal_name);
    }
    if (answers.secondary_id >= 0) {
        for (const auto& entry : SECONDARY_IDS) {
            if (entry.id == answers.secondary_id &&
                (entry.version == ANY_VERSION || entry.version == answers.secondary_version)) {
                return entry.kind;
            }
        }
        return TerminalKind::OTHER;
    }
    if (answers.attributes_class == VT102_CLASS && answers.attributes_params == 1) {
        // st answers the colour questions; the console prints them.
        return colours_answered ? TerminalKind::ST : TerminalKind::LINUX_CONSOLE;
    }
    return TerminalKind::OTHER;
}

TerminalIdentity terminal_identity(TerminalKind kind)
{
    for (const auto& entry : KINDS) {
        if (entry.kind == kind) {
            return entry.identity;
        }
    }
    return {};
}

const char* terminal_kind_name(TerminalKind kind)
{
    for (const auto& entry : KINDS) {
        if (entry.kind == kind) {
            return entry.name;
        }
    }
    return "";
}

size_t linux_palette_sequence(const int32_t palette6[16][3], char* out)
{
    size_t n = 0;
    for (int ansi = 0; ansi < 16; ++ansi) {
        int rgb[3];
        ansi_console_rgb(palette6, console_to_ansi_colour(ansi), rgb);  // the swap is its own inverse
        char entry[16];
        std::snprintf(entry, sizeof entry, "\x1b]P%X%02X%02X%02X", ansi, rgb[0], rgb[1], rgb[2]);
        std::memcpy(out + n, entry, 10);
        n += 10;
    }
    return n;
}
