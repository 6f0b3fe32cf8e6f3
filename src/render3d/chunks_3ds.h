// Byte-level checks of 3DS files before lib3ds reads them: lib3ds trusts
// chunk lengths, array counts, face indices and keyframer node links, so
// every one of them is checked against the bytes first. Chunks are a 16-bit
// id and a 32-bit length (header included), little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Checks what lib3ds would trust: main chunk 0x4D4D whose length is the byte count,
// nested chunks inside their parents, array counts that fit their chunks, face
// and material-group indices in range, keyframe counts the bytes can hold.
bool check_3ds_bytes(const uint8_t* data, size_t size, std::string* error);
