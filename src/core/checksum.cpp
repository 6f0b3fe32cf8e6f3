// 64-bit FNV-1a: each byte is xored in, then the sum is multiplied by the prime.
#include "core/checksum.h"

static uint64_t fnv1a_byte(uint64_t h, uint8_t b) { return (h ^ b) * FNV1A64_PRIME; }

uint64_t fnv1a64(const void* data, uint64_t size, uint64_t seed)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint64_t h = seed;
    for (uint64_t i = 0; i < size; ++i) {
        h = fnv1a_byte(h, bytes[i]);
    }
    return h;
}

uint64_t checksum_pixels(const Pixel* pixels, size_t count, uint64_t seed)
{
    uint64_t h = seed;
    for (size_t i = 0; i < count; ++i) {
        for (int b = 0; b < 4; ++b) {
            h = fnv1a_byte(h, static_cast<uint8_t>(pixels[i] >> (8 * b)));
        }
    }
    return h;
}
