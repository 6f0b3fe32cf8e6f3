// Code page 437 for terminals that speak UTF-8: the Unicode code point of
// every character and its UTF-8 bytes (1 to 3), tables fixed at compile time.
#pragma once

#include <cstdint>

// Unicode code point of each code page 437 character (0 shows as a space).
extern const uint16_t CP437_TO_UNICODE[256];

// One character as UTF-8, copied as a whole.
struct Utf8Char {
    uint8_t len;  // 1..3
    char bytes[3];
};

// The UTF-8 form of every code page 437 character: CP437_UTF8.chars[code].
struct Cp437Utf8 {
    Utf8Char chars[256];
};
extern const Cp437Utf8 CP437_UTF8;

// UTF-8 bytes of a code page 437 character; returns the length (1..3).
int cp437_utf8(uint8_t code, char* out);
