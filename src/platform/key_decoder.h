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
