// Key decoder: turns the bytes read from a raw terminal into keys, one byte
// at a time. Escape sequences (cursor and function keys, mouse and focus
// reports, terminal replies) are swallowed whole so they never read as Esc.
// The decoder keeps where it is inside a sequence, never the sequence's
// bytes, so a reply of any length costs nothing to skip. No OS calls.
#pragma once

#include <cstdint>

constexpr int KEY_NONE = -1;  // nothing to report: no key, or a swallowed sequence
constexpr int KEY_ESCAPE = 27;

// The keys that end the show: Esc, and q or Q for terminals (tmux, screen)
// that hold a bare Esc back.
inline bool is_stop_key(int key)
{
    return key == KEY_ESCAPE || key == 'q' || key == 'Q';
}

// What the terminal answered to the start-up queries.
struct TerminalReplies {
    int sync_mode = -1;               // DECRQM state of mode 2026 (0-4), -1: no answer
    int cell_w = 0;                   // cell size in pixels from CSI 16 t, 0: no answer
    int cell_h = 0;
    bool device_attributes = false;   // the primary device attributes came back (asked last)
};

enum class KeyState : uint8_t {
    GROUND,          // between keys
    ESCAPE,          // ESC seen
    ESCAPE_TWICE,    // ESC ESC: Esc pressed twice, or Alt with a cursor key (rxvt)
    CSI,             // ESC [ and its parameter and intermediate bytes
    MOUSE,           // ESC [ M: three raw bytes follow
    SS3,             // ESC O: one byte follows
    STRING,          // OSC, DCS, APC, PM: up to BEL or ST (ESC backslash)
    STRING_ESCAPE,   // ESC inside a string
};

constexpr int CSI_PARAMS_MAX = 4;  // parameters kept of a CSI; the count goes one past when there are more
constexpr int CSI_DIGITS_MAX = 6;  // digits kept of a parameter; more mark it as no reply

struct KeyDecoder {
    KeyState state = KeyState::GROUND;
    int mouse_left = 0;  // raw bytes of an X10 mouse report still to come
    // Of the CSI being read, as much as recognising the start-up replies needs.
    bool csi_after_escape = false;       // ESC ESC [: Alt with a key, or an Esc and then a reply
    bool csi_private = false;            // '?' before the parameters
    bool csi_unusable = false;           // too long or of a shape no reply has
    int csi_count = 0;                   // parameters begun, CSI_PARAMS_MAX + 1: more than kept
    int csi_params[CSI_PARAMS_MAX] = {};  // -1: empty
    int csi_digits = 0;                  // digits of the current parameter
    uint8_t csi_intermediate = 0;        // the one intermediate byte (0x20-0x2F), 0: none
    TerminalReplies replies;             // the replies met so far, wherever among keys
    // Answers to the device status question (CSI 0 n, or 3 n: "not ok", still
    // an answer) since the decoder started; wraps, only differences count.
    uint32_t status_answers = 0;
    // Primary device attributes (CSI ? ... c) since the decoder started; wraps.
    uint32_t attribute_answers = 0;
};

// Takes the next byte. Returns the key it completes (0..255, Esc as 27) or
// KEY_NONE (inside a sequence, or a sequence ended). A byte that cannot
// belong to the sequence being read ends that sequence and is read on its own.
int decode_key_byte(KeyDecoder* decoder, uint8_t byte);

// Called when no more bytes are waiting: an ESC with nothing after it is the
// Esc key (KEY_ESCAPE, and the decoder starts again); else KEY_NONE and an
// unfinished sequence is kept for the rest to come.
int decode_key_end(KeyDecoder* decoder);

// True after an ESC (or two) that nothing has followed yet.
bool key_decoder_escape_pending(const KeyDecoder& decoder);

// True while the decoder is inside a sequence other than a lone ESC.
bool key_decoder_in_sequence(const KeyDecoder& decoder);

// Drops an unfinished sequence whose rest never came. Returns KEY_ESCAPE
// when it began ESC ESC [ (the Esc key, then a reply cut on its way), else KEY_NONE.
int key_decoder_drop_sequence(KeyDecoder* decoder);
