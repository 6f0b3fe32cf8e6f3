// Key decoder: splits the bytes read from a raw terminal into keys. Escape
// sequences (cursor and function keys, mouse and focus reports, terminal
// replies) are swallowed whole so they never read as Esc. No OS calls.
#pragma once

#include <cstdint>

constexpr int KEY_NONE = -1;  // nothing to report: no key, or a swallowed sequence
constexpr int KEY_ESCAPE = 27;

// Decodes the first key of bytes[0..len). Returns how many bytes it used and
// stores the key (0..255, or KEY_NONE) in *key. Returns 0 when the bytes are
// the start of a sequence that is not complete yet; a lone ESC also returns
// 0, and the caller decides that it is a bare Esc when nothing follows it.
int decode_key(const uint8_t* bytes, int len, int* key);

// What the terminal answered to the start-up queries.
struct TerminalReplies {
    int sync_mode = -1;               // DECRQM state of mode 2026 (0-4), -1: no answer
    int cell_w = 0;                   // cell size in pixels from CSI 16 t, 0: no answer
    int cell_h = 0;
    bool device_attributes = false;   // the primary device attributes came back (asked last)
};

// Takes the complete replies to DECRQM 2026 (CSI ? 2026 ; Ps $ y), to CSI 16 t
// (CSI 6 ; height ; width t) and to the primary device attributes (CSI ? ... c)
// out of bytes[0..len), wherever they are among typed keys, and notes them in
// *replies. Returns the new length; the other bytes stay, in order.
int take_terminal_replies(uint8_t* bytes, int len, TerminalReplies* replies);
