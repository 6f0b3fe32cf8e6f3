// MO3 decoders written from the format's description, to check the writer's
// LZ compressor and 16-bit delta packer by round trip (tests and fuzzing).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// Unpacks an MO3 LZ stream to exactly size bytes; nullopt if the stream is
// short, names a distance before the start, overshoots size or has bytes left.
std::optional<std::vector<uint8_t>> mo3_decode(const std::vector<uint8_t>& in, size_t size);

// Unpacks count 16-bit delta-coded values; nullopt if the bits run out or
// whole bytes are left over.
std::optional<std::vector<int16_t>> mo3_delta_unpack(const std::vector<uint8_t>& in, size_t count);
