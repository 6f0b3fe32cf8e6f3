// Start-up answers: a small byte-at-a-time parser for OSC 4 colour replies
// (ESC ] 4 ; n ; rgb:R/G/B, ended by BEL or ST), the XTVERSION reply
// (ESC P > | text ESC \\), the device attributes (ESC [ ? class ; ... c) and
// the secondary ones (ESC [ > id ; version ; ... c), and the decisions taken
// from them.
#include "platform/terminal/console_answers.h"

#include <cstring>

namespace {

constexpr uint8_t ESC = 0x1b;
constexpr uint8_t BEL = 0x07;

enum State : uint8_t {
    GROUND = 0,
    ESCAPE = 1,
    OSC = 2,
    OSC_ESCAPE = 3,
    CSI = 4,
};

int hex_value(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// A decimal number of 1-3 digits at text[*i]; -1 when none.
int read_small_number(const char* text, int len, int* i)
{
    int value = -1;
    int digits = 0;
    while (*i < len && text[*i] >= '0' && text[*i] <= '9' && digits < 3) {
        value = (value < 0 ? 0 : value * 10) + (text[*i] - '0');
        *i += 1;
        ++digits;
    }
    return value;
}

void keep(AnswerReader* r, uint8_t byte)
{
    if (r->len < ANSWER_TEXT_MAX) {
        r->text[r->len] = static_cast<char>(byte);
    }
    ++r->len;  // past the end: too long for any answer, noted as such below
}

bool kept_whole(const AnswerReader* r)
{
    return r->len <= ANSWER_TEXT_MAX;
}

// "4;n;rgb:R/G/B": one palette entry's colour.
void note_osc(AnswerReader* r)
{
    int i = 0;
    if (r->len < 2 || r->text[0] != '4' || r->text[1] != ';') {
        return;
    }
    i = 2;
    int entry = read_small_number(r->text, r->len, &i);
    if (entry < 0 || entry >= PALETTE_ENTRIES || i >= r->len || r->text[i] != ';') {
        return;
    }
    ++i;
    uint16_t rgb[3];
    if (!parse_rgb_spec(r->text + i, r->len - i, rgb)) {
        return;
    }
    if (r->answers[entry] < 2) {
        std::memcpy(r->colour[r->answers[entry]][entry], rgb, sizeof rgb);
    }
    if (r->answers[entry] < 255) {
        r->answers[entry] += 1;
    }
}

// A decimal number of 1-5 digits at text[*i]; -1 when none or longer.
int read_number(const char* text, int len, int* i)
{
    int value = -1;
    int digits = 0;
    while (*i < len && text[*i] >= '0' && text[*i] <= '9') {
        if (++digits > 5) {
            return -1;
        }
        value = (value < 0 ? 0 : value * 10) + (text[*i] - '0');
        *i += 1;
    }
    return value;
}

// "?class;...c" or ">id;version;...c" (the text holds what follows ESC [).
void note_csi(AnswerReader* r)
{
    if (r->len < 3 || r->text[r->len - 1] != 'c') {
        return;
    }
    if (r->text[0] == '?') {
        int i = 1;
        int cls = read_small_number(r->text, r->len, &i);
        if (cls >= 0 && (r->text[i] == ';' || r->text[i] == 'c')) {
            r->attributes_class = cls;
            r->attributes_params = 1;
            for (int k = i; k < r->len; ++k) {
                r->attributes_params += r->text[k] == ';' ? 1 : 0;
            }
        }
    } else if (r->text[0] == '>') {
        int i = 1;
        const int id = read_number(r->text, r->len, &i);
        int version = -1;
        if (id >= 0 && r->text[i] == ';') {
            ++i;
            version = read_number(r->text, r->len, &i);
        }
        if (id >= 0 && (r->text[i] == ';' || r->text[i] == 'c')) {
            r->secondary_id = id;
            r->secondary_version = version;
        }
    }
}

// ">|text" of a DCS: the terminal's name and version, printable ASCII only.
void note_dcs(AnswerReader* r)
{
    if (r->len < 2 || r->text[0] != '>' || r->text[1] != '|') {
        return;
    }
    for (int i = 2; i < r->len; ++i) {
        if (r->text[i] < 0x20 || r->text[i] > 0x7e) {
            return;
        }
    }
    int n = 0;
    for (int i = 2; i < r->len && n < TERMINAL_NAME_MAX - 1; ++i) {
        r->terminal_name[n++] = r->text[i];
    }
    r->terminal_name[n] = '\0';
}

// The end of an OSC or DCS string that was kept whole.
void note_string(AnswerReader* r)
{
    if (!kept_whole(r)) {
        return;
    }
    if (r->in_dcs) {
        note_dcs(r);
    } else {
        note_osc(r);
    }
}

}  // namespace

void answer_reader_byte(AnswerReader* r, uint8_t byte)
{
    switch (r->state) {
    case GROUND:
        if (byte == ESC) {
            r->state = ESCAPE;
        }
        return;
    case ESCAPE:
        r->len = 0;
        r->in_dcs = byte == 'P';
        r->state = byte == ']' || byte == 'P' ? OSC : byte == '[' ? CSI : byte == ESC ? ESCAPE : GROUND;
        return;
    case OSC:
        if (byte == BEL) {
            note_string(r);
            r->state = GROUND;
        } else if (byte == ESC) {
            r->state = OSC_ESCAPE;
        } else {
            keep(r, byte);
        }
        return;
    case OSC_ESCAPE:
        // ESC backslash ends the string; a bare ESC (urxvt answers so) ends it
        // too, and the byte after it starts whatever comes next.
        note_string(r);
        r->len = 0;
        r->in_dcs = byte == 'P';
        r->state = byte == '\\'                ? GROUND
                   : byte == ']' || byte == 'P' ? OSC
                   : byte == '['                ? CSI
                   : byte == ESC                ? ESCAPE
                                                : GROUND;
        return;
    case CSI:
        if (byte >= 0x40 && byte <= 0x7E) {
            keep(r, byte);
            if (kept_whole(r)) {
                note_csi(r);
            }
            r->state = GROUND;
        } else if (byte >= 0x20 && byte <= 0x3F) {
            keep(r, byte);
        } else {
            r->state = byte == ESC ? ESCAPE : GROUND;
        }
        return;
    default:
        r->state = GROUND;
        return;
    }
}

bool parse_rgb_spec(const char* text, int len, uint16_t out[3])
{
    if (len < 4 || std::memcmp(text, "rgb:", 4) != 0) {
        return false;
    }
    int i = 4;
    for (int channel = 0; channel < 3; ++channel) {
        if (channel > 0) {
            if (i >= len || text[i] != '/') {
                return false;
            }
            ++i;
        }
        uint32_t value = 0;
        int digits = 0;
        while (i < len && hex_value(text[i]) >= 0) {
            if (++digits > 4) {
                return false;
            }
            value = value * 16 + static_cast<uint32_t>(hex_value(text[i]));
            ++i;
        }
        if (digits == 0) {
            return false;
        }
        const uint32_t top = (1u << (4 * digits)) - 1;  // f, ff, fff or ffff
        out[channel] = static_cast<uint16_t>((value * 65535 + top / 2) / top);
    }
    return i == len;
}

PaletteCheck check_palette(const AnswerReader& reader, const int set_rgb[PALETTE_ENTRIES][3])
{
    bool any = false;
    bool all_set = true;
    for (int n = 0; n < PALETTE_ENTRIES; ++n) {
        any = any || reader.answers[n] > 0;
        if (reader.answers[n] < 1) {
            all_set = false;
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            // 16 bits to 8, rounded: 0xabab and 0xab00-0xab7f alike read as 0xab.
            const int got = (reader.colour[0][n][k] * 255 + 32767) / 65535;
            const int diff = got - set_rgb[n][k];
            if (diff < -1 || diff > 1) {
                all_set = false;
            }
        }
    }
    if (!any) {
        return PaletteCheck::NOT_ANSWERED;
    }
    return all_set ? PaletteCheck::TAKEN : PaletteCheck::NOT_TAKEN;
}

ColourMode choose_colour_mode(PaletteCheck check, bool truecolor, bool colours_256)
{
    if (check == PaletteCheck::TAKEN) {
        return ColourMode::PALETTE;
    }
    if (truecolor) {
        return ColourMode::RGB;
    }
    return colours_256 ? ColourMode::CUBE256 : ColourMode::ANSI16;
}

bool env_says_truecolor(const char* colorterm)
{
    return colorterm != nullptr &&
           (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0);
}

bool env_says_256(const char* term, const char* colorterm)
{
    if (env_says_truecolor(colorterm)) {
        return true;
    }
    return term != nullptr && (std::strstr(term, "256") != nullptr || std::strstr(term, "direct") != nullptr);
}
