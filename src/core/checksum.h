// The one checksum of the show and its tests: 64-bit FNV-1a, for golden
// frames, the headless backend's cells and the recorder's hashes. Ground
// code: includes nothing of the project but types.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/types.h"

// The seed the show's cell checksums and most scene goldens were taken with:
// the FNV offset basis 14695981039346656037 with its last digit lost. Kept on
// purpose, as every one of those goldens depends on it.
constexpr uint64_t FNV1A64_SEED = 1469598103934665603ull;
// The true FNV-1a offset basis; the 3D scene, rasteriser, welcome and twin
// tunnel goldens were taken with it.
constexpr uint64_t FNV1A64_BASIS = 0xcbf29ce484222325ull;
constexpr uint64_t FNV1A64_PRIME = 0x100000001b3ull;

// FNV-1a over size bytes; seed also chains one call onto the last one's result.
uint64_t fnv1a64(const void* data, uint64_t size, uint64_t seed = FNV1A64_SEED);

// FNV-1a over count Pixels, each as its four bytes from bit 0 up, so the
// value is the same on any byte order.
uint64_t checksum_pixels(const Pixel* pixels, size_t count, uint64_t seed = FNV1A64_SEED);
