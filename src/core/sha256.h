// SHA-256 (FIPS 180-4) of a byte string, for the data manifest: the asset
// generator writes each file's digest, start-up compares. Pure computation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The digest of size bytes as 64 lower-case hex digits.
std::string sha256_hex(const void* data, size_t size);
