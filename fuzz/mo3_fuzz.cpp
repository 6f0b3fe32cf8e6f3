// Fuzz target: the MO3 writer's packers round trip. The input is packed with
// mo3_compress and unpacked with the test decoder; read as 16-bit values it
// is packed with mo3_delta_pack and unpacked the same way. Both must give
// back exactly what went in. Short inputs never reach the far distances, so
// when byte 0 is odd the bytes after the first three are also packed twice
// over with a gap of pseudo-random filler between the copies (an even length
// up to 65534 from bytes 0 and 1, seed from byte 2): repeats at distances up
// to 65534 + the input's length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "assetgen/music/mo3_writer.h"
#include "support/mo3_decoder.h"

namespace {

void check_compress(const std::vector<uint8_t>& bytes)
{
    const std::optional<std::vector<uint8_t>> unpacked = mo3_decode(mo3_compress(bytes), bytes.size());
    if (!unpacked || *unpacked != bytes) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    check_compress(std::vector<uint8_t>(data, data + size));
    if (size >= 3 && (data[0] & 1) != 0) {
        std::vector<uint8_t> stretched(data + 3, data + size);
        const size_t gap = (data[0] >> 1 | data[1] << 7) * size_t{2};
        uint32_t state = data[2] * 2654435761u + 1;
        for (size_t i = 0; i < gap; ++i) {
            state = state * 1664525u + 1013904223u;
            stretched.push_back(static_cast<uint8_t>(state >> 24));
        }
        stretched.insert(stretched.end(), data + 3, data + size);
        check_compress(stretched);
    }

    std::vector<int16_t> pcm(size / 2);
    for (size_t i = 0; i < pcm.size(); ++i) {
        pcm[i] = static_cast<int16_t>(static_cast<uint16_t>(data[2 * i] | data[2 * i + 1] << 8));
    }
    const std::optional<std::vector<int16_t>> samples = mo3_delta_unpack(mo3_delta_pack(pcm), pcm.size());
    if (!samples || *samples != pcm) {
        std::abort();
    }
    return 0;
}
