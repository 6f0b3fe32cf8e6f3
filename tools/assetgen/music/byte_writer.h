// Little-endian byte output shared by the IT and MO3 writers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ByteWriter {
    std::vector<uint8_t> bytes;

    void u8(unsigned v) { bytes.push_back(static_cast<uint8_t>(v)); }
    void u16(unsigned v)
    {
        u8(v & 0xFF);
        u8((v >> 8) & 0xFF);
    }
    void u32(uint32_t v)
    {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    // Exactly `size` bytes: the text, cut or padded with zeros.
    void fixed_text(const std::string& text, size_t size)
    {
        for (size_t i = 0; i < size; ++i) u8(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
    }
    void zero_text(const std::string& text)
    {
        fixed_text(text, text.size());
        u8(0);
    }
    void put32_at(size_t pos, uint32_t v)
    {
        for (int i = 0; i < 4; ++i) bytes[pos + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    void append(const std::vector<uint8_t>& more) { bytes.insert(bytes.end(), more.begin(), more.end()); }
};
