// Key decoder: CSI, SS3, X10 mouse and string sequences (OSC, DCS, APC, PM),
// and the start-up replies taken out from among typed keys.
#include "platform/key_decoder.h"

#include <cstring>

constexpr uint8_t ESC = 0x1b;
constexpr uint8_t BEL = 0x07;

// CSI: parameter and intermediate bytes 0x20-0x3F, then one final byte
// 0x40-0x7E. Any other byte ends a broken sequence before that byte.
static int csi_length(const uint8_t* b, int len)
{
    if (len >= 3 && b[2] == 'M') {
        return len >= 6 ? 6 : 0;  // X10 mouse report: three raw bytes follow
    }
    for (int i = 2; i < len; ++i) {
        if (b[i] >= 0x40 && b[i] <= 0x7E) {
            return i + 1;
        }
        if (b[i] < 0x20 || b[i] > 0x3F) {
            return i;
        }
    }
    return 0;
}

// OSC, DCS, APC, PM: up to BEL or ST (ESC backslash).
static int string_length(const uint8_t* b, int len)
{
    for (int i = 2; i < len; ++i) {
        if (b[i] == BEL) {
            return i + 1;
        }
        if (b[i] == ESC) {
            if (i + 1 >= len) {
                return 0;
            }
            return b[i + 1] == '\\' ? i + 2 : i;
        }
    }
    return 0;
}

int decode_key(const uint8_t* bytes, int len, int* key)
{
    *key = KEY_NONE;
    if (len <= 0) {
        return 0;
    }
    if (bytes[0] != ESC) {
        *key = bytes[0];
        return 1;
    }
    if (len == 1) {
        return 0;
    }
    switch (bytes[1]) {
    case '[':
        return csi_length(bytes, len);
    case 'O':  // SS3: cursor and F1-F4 keys in application mode
        if (len < 3) {
            return 0;
        }
        return bytes[2] >= 0x20 && bytes[2] != 0x7F ? 3 : 2;
    case ']':
    case 'P':
    case '_':
    case '^':
        return string_length(bytes, len);
    case ESC:
        if (len >= 3 && (bytes[2] == '[' || bytes[2] == 'O')) {
            // Alt with a cursor or function key (rxvt): one sequence
            int rest = decode_key(bytes + 1, len - 1, key);
            *key = KEY_NONE;
            return rest == 0 ? 0 : rest + 1;
        }
        *key = KEY_ESCAPE;  // Esc pressed twice: the first one counts
        return 1;
    default:  // Alt with a key
        return 2;
    }
}

// Reads a decimal number of at most 6 digits at b[*i], moving *i past it; -1 when none.
static int read_number(const uint8_t* b, int end, int* i)
{
    int value = -1;
    int digits = 0;
    while (*i < end && b[*i] >= '0' && b[*i] <= '9' && digits < 6) {
        value = (value < 0 ? 0 : value * 10) + (b[*i] - '0');
        *i += 1;
        ++digits;
    }
    return value;
}

// The CSI b[0..n) (ESC [ ... final) as a reply; false when it is none of the three.
static bool note_reply(const uint8_t* b, int n, TerminalReplies* replies)
{
    uint8_t final_byte = b[n - 1];
    int i = 2;
    const int end = n - 1;  // parameters and intermediates are b[2..end)
    if (final_byte == 'y' && end - i > 6 && std::memcmp(b + i, "?2026;", 6) == 0 && b[end - 1] == '$') {
        i += 6;
        int mode = read_number(b, end, &i);
        if (mode < 0 || i != end - 1) {
            return false;
        }
        replies->sync_mode = mode;
        return true;
    }
    if (final_byte == 't' && end - i > 2 && b[i] == '6' && b[i + 1] == ';') {
        i += 2;
        int h = read_number(b, end, &i);
        if (h < 0 || i >= end || b[i] != ';') {
            return false;
        }
        ++i;
        int w = read_number(b, end, &i);
        if (w < 0 || i != end) {
            return false;
        }
        replies->cell_w = w;
        replies->cell_h = h;
        return true;
    }
    if (final_byte == 'c' && end > i && b[i] == '?') {
        replies->device_attributes = true;
        return true;
    }
    return false;
}

int take_terminal_replies(uint8_t* bytes, int len, TerminalReplies* replies)
{
    int i = 0;
    while (i < len) {
        if (bytes[i] != ESC || i + 1 >= len || bytes[i + 1] != '[') {
            ++i;  // typed bytes, a lone Esc among them, stay
            continue;
        }
        int n = csi_length(bytes + i, len - i);
        if (n == 0) {
            break;  // not complete yet: the rest may still arrive
        }
        if (bytes[i + n - 1] >= 0x40 && note_reply(bytes + i, n, replies)) {
            std::memmove(bytes + i, bytes + i + n, static_cast<size_t>(len - i - n));
            len -= n;
        } else {
            i += n;
        }
    }
    return len;
}
