// Key decoder: a byte-at-a-time state machine over CSI, SS3, X10 mouse and
// string sequences (OSC, DCS, APC, PM); CSI parameters are kept only as far
// as the start-up replies need (4 parameters of 6 digits), the rest skipped.
#include "platform/terminal/key_decoder.h"

constexpr uint8_t ESC = 0x1b;
constexpr uint8_t BEL = 0x07;

static void start_csi(KeyDecoder* d, bool after_escape)
{
    d->state = KeyState::CSI;
    d->csi_after_escape = after_escape;
    d->csi_private = false;
    d->csi_unusable = false;
    d->csi_count = 0;
    d->csi_digits = 0;
    d->csi_intermediate = 0;
}

// ESC [ ... final as one of the replies: DECRQM for mode 2026 (CSI ? 2026 ;
// Ps $ y), the cell size (CSI 6 ; height ; width t), the primary device
// attributes (CSI ? ... c) and the device status (CSI 0 n, CSI 3 n).
static void note_reply(KeyDecoder* d, uint8_t final_byte)
{
    if (d->csi_unusable) {
        return;
    }
    const int* p = d->csi_params;
    if (final_byte == 'y' && d->csi_private && d->csi_intermediate == '$' && d->csi_count == 2 &&
        p[0] == 2026 && p[1] >= 0) {
        d->replies.sync_mode = p[1];
    } else if (final_byte == 't' && !d->csi_private && d->csi_intermediate == 0 && d->csi_count == 3 &&
               p[0] == 6 && p[1] >= 0 && p[2] >= 0) {
        d->replies.cell_h = p[1];
        d->replies.cell_w = p[2];
    } else if (final_byte == 'c' && d->csi_private && d->csi_intermediate == 0) {
        d->replies.device_attributes = true;
        d->attribute_answers += 1;
    } else if (final_byte == 'n' && !d->csi_private && d->csi_intermediate == 0 && d->csi_count == 1 &&
               (p[0] == 0 || p[0] == 3)) {
        d->status_answers += 1;
    }
}

// A parameter byte (0x30-0x3F): digits, ';' between parameters, '?' first.
static void csi_parameter_byte(KeyDecoder* d, uint8_t b)
{
    const bool nothing_yet = d->csi_count == 0 && !d->csi_private;
    if (d->csi_intermediate != 0) {
        d->csi_unusable = true;  // parameters after an intermediate: malformed
    } else if (b == '?') {
        d->csi_unusable |= !nothing_yet;
        d->csi_private = true;
    } else if (b >= '0' && b <= '9') {
        if (d->csi_count == 0) {
            d->csi_params[d->csi_count++] = -1;
        }
        if (d->csi_count > CSI_PARAMS_MAX) {
            return;  // a parameter past those kept
        }
        int& value = d->csi_params[d->csi_count - 1];
        if (d->csi_digits >= CSI_DIGITS_MAX) {
            d->csi_unusable = true;
        } else {
            value = (value < 0 ? 0 : value * 10) + (b - '0');
            ++d->csi_digits;
        }
    } else if (b == ';') {
        if (d->csi_count == 0) {
            d->csi_params[d->csi_count++] = -1;  // an empty first parameter
        }
        if (d->csi_count < CSI_PARAMS_MAX) {
            d->csi_params[d->csi_count] = -1;
        }
        d->csi_count += d->csi_count <= CSI_PARAMS_MAX ? 1 : 0;
        d->csi_digits = 0;
    } else {
        d->csi_unusable = true;  // ':', '<', '=', '>': no reply we asked for
    }
}

static int ground_byte(KeyDecoder* d, uint8_t b)
{
    if (b == ESC) {
        d->state = KeyState::ESCAPE;
        return KEY_NONE;
    }
    return b;
}

// The byte after ESC: always part of the sequence it starts (Alt with a key
// when it starts none), so it never makes a key of its own.
static void escape_byte(KeyDecoder* d, uint8_t b)
{
    switch (b) {
    case '[':
        start_csi(d, false);
        break;
    case 'O':
        d->state = KeyState::SS3;
        break;
    case ']':
    case 'P':
    case '_':
    case '^':
        d->state = KeyState::STRING;
        break;
    case ESC:
        d->state = KeyState::ESCAPE_TWICE;
        break;
    default:
        d->state = KeyState::GROUND;  // Alt with a key
        break;
    }
}

int decode_key_byte(KeyDecoder* d, uint8_t b)
{
    switch (d->state) {
    case KeyState::GROUND:
        return ground_byte(d, b);
    case KeyState::ESCAPE:
        escape_byte(d, b);
        return KEY_NONE;
    case KeyState::ESCAPE_TWICE:
        if (b == '[') {
            start_csi(d, true);  // Alt with a cursor or function key (rxvt): one sequence
            return KEY_NONE;
        }
        if (b == 'O') {
            d->state = KeyState::SS3;
            return KEY_NONE;
        }
        d->state = KeyState::ESCAPE;  // Esc pressed, and the second ESC starts what follows
        escape_byte(d, b);
        return KEY_ESCAPE;
    case KeyState::CSI:
        if (b == 'M' && d->csi_count == 0 && !d->csi_private && d->csi_intermediate == 0) {
            d->state = KeyState::MOUSE;  // X10 mouse report
            d->mouse_left = 3;
        } else if (b >= 0x30 && b <= 0x3F) {
            csi_parameter_byte(d, b);
        } else if (b >= 0x20 && b <= 0x2F) {
            d->csi_unusable |= d->csi_intermediate != 0;
            d->csi_intermediate = b;
        } else if (b >= 0x40 && b <= 0x7E) {
            note_reply(d, b);
            d->state = KeyState::GROUND;
            // A reply never comes with Alt: the ESC before it was the Esc key, typed before the reply came.
            const bool reply = d->csi_private || b == 'c' || b == 'y' || b == 't' || b == 'R' || b == 'n';
            return d->csi_after_escape && reply ? KEY_ESCAPE : KEY_NONE;
        } else {
            d->state = KeyState::GROUND;  // a broken sequence ends before this byte
            return ground_byte(d, b);
        }
        return KEY_NONE;
    case KeyState::MOUSE:
        if (--d->mouse_left <= 0) {
            d->state = KeyState::GROUND;
        }
        return KEY_NONE;
    case KeyState::SS3:  // cursor and F1-F4 keys in application mode
        d->state = KeyState::GROUND;
        return b >= 0x20 && b != 0x7F ? KEY_NONE : ground_byte(d, b);
    case KeyState::STRING:
        if (b == BEL) {
            d->state = KeyState::GROUND;
        } else if (b == ESC) {
            d->state = KeyState::STRING_ESCAPE;
        }
        return KEY_NONE;
    case KeyState::STRING_ESCAPE:
        if (b == '\\') {
            d->state = KeyState::GROUND;  // ST
        } else if (b == ESC) {
            d->state = KeyState::ESCAPE;  // a string ended by a bare ESC, and the next sequence begins
        } else {
            d->state = KeyState::ESCAPE;  // the string ended at that ESC, which starts a sequence
            escape_byte(d, b);
        }
        return KEY_NONE;
    }
    return KEY_NONE;
}

bool key_decoder_escape_pending(const KeyDecoder& d)
{
    return d.state == KeyState::ESCAPE || d.state == KeyState::ESCAPE_TWICE;
}

int decode_key_end(KeyDecoder* d)
{
    if (key_decoder_escape_pending(*d)) {
        d->state = KeyState::GROUND;
        return KEY_ESCAPE;
    }
    return KEY_NONE;
}

bool key_decoder_in_sequence(const KeyDecoder& d)
{
    return d.state != KeyState::GROUND && !key_decoder_escape_pending(d);
}

int key_decoder_drop_sequence(KeyDecoder* d)
{
    const bool after_escape = d->state == KeyState::CSI && d->csi_after_escape;
    d->state = KeyState::GROUND;
    return after_escape ? KEY_ESCAPE : KEY_NONE;
}
