// MO3 (container version 5) writer for the song model, and the MO3 LZ
// compressor it uses for the music chunk.
//
// File: "MO3", version 5, u32 size of the unpacked music chunk, u32 size of
// the packed chunk, the packed chunk, then the samples, delta-compressed.
// Music chunk: song name and message (zero-terminated), a 422-byte header,
// the orders, per pattern one track number per channel, the pattern lengths,
// the tracks (u32 size, then runs of (repeat << 4 | command count) followed by
// command/parameter pairs), then per sample its name, file name and a 41-byte
// header. Identical tracks are stored once.
//
// LZ scheme: the first byte is a literal; then control bits (read MSB first
// from control bytes placed in the stream where the reader first needs them)
// say literal (0) or match (1). A match codes its distance d as
// gamma((d - 1) >> 8 + 3) then the byte (d - 1) & 255, or gamma(2) for "the
// previous distance again"; then 2 length bits, or 00 and gamma(length - 2).
// New distances add 1 to the coded length, 2 beyond 1280 and 3 beyond 32000.
//
// Sample delta compression (16-bit): per value, the difference d from the
// previous value becomes v = 2d + 1 (d >= 0) or 2(-d - 1) (d < 0); v is sent
// as a prefix of its high bits (groups of one bit, or of two bits while the
// width dh < 5, each group followed by a "more" bit) and then its low dh bits;
// dh starts at 8 and becomes (dh + top bit index of v) / 2 (index 1 if v < 4).
#pragma once

#include <cstdint>
#include <vector>

#include "assetgen/music/song.h"

std::vector<uint8_t> mo3_compress(const std::vector<uint8_t>& data);
std::vector<uint8_t> mo3_delta_pack(const std::vector<int16_t>& pcm);
std::vector<uint8_t> mo3_music_chunk(const Song& song);  // the unpacked music chunk
std::vector<uint8_t> write_mo3(const Song& song);
