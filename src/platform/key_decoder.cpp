// Key decoder: CSI, SS3, X10 mouse and string sequences (OSC, DCS, APC, PM).
#include "platform/key_decoder.h"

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
