// Little-endian RIFF/WAVE writer.
#include "record/wav_writer.h"

namespace {

constexpr uint32_t UNKNOWN_SIZE = 0xFFFFFFFFu;
constexpr long RIFF_SIZE_AT = 4;   // byte offsets of the two sizes in the header
// 12 bytes of RIFF header, 24 of the format chunk (8 + 16) and the 4 letters "data" come before
// this size.
constexpr long DATA_SIZE_AT = 40;

// Shifts put the low byte first whatever the machine's byte order: 44100 (0xAC44) becomes 44 AC 00
// 00.
void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

void put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

}  // namespace

bool wav_begin(OutputFile* out, int sample_rate, std::string* error)
{
    std::vector<uint8_t> header;
    header.insert(header.end(), {'R', 'I', 'F', 'F'});
    put32(header, UNKNOWN_SIZE);
    header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // Size of the format fields that follow, up to and including the bits per sample.
    put32(header, 16);
    put16(header, 1);  // PCM
    put16(header, 2);  // stereo
    put32(header, static_cast<uint32_t>(sample_rate));
    // Bytes per second: 2 channels of 2 bytes each, so 44100 Hz gives 176400. The next two fields
    // are the bytes per stereo frame and the bits per sample.
    put32(header, static_cast<uint32_t>(sample_rate) * 4);
    put16(header, 4);
    put16(header, 16);
    header.insert(header.end(), {'d', 'a', 't', 'a'});
    put32(header, UNKNOWN_SIZE);
    return out->write(header.data(), header.size(), error);
}

// Expects out to hold just the header from wav_begin(), as the samples are appended and the sizes
// then patched at fixed offsets. Any failure returns before the commit.
bool wav_finish(OutputFile* out, const std::vector<int16_t>& stereo, std::string* error)
{
    const uint32_t data_bytes = static_cast<uint32_t>(stereo.size() * 2);
    std::vector<uint8_t> body;
    body.reserve(data_bytes);
    for (int16_t s : stereo) {
        put16(body, static_cast<uint16_t>(s));
    }
    if (!out->write(body.data(), body.size(), error)) {
        return false;
    }
    std::vector<uint8_t> riff_size;
    std::vector<uint8_t> data_size;
    // The RIFF size leaves out its own 8 leading bytes, so the 44-byte header counts as 36: one
    // second at 44100 Hz has 176400 data bytes and a RIFF size of 176436.
    put32(riff_size, 36 + data_bytes);
    put32(data_size, data_bytes);
    // A stream keeps the unknown sizes; a file gets the true ones.
    if (out->seekable() && (!out->write_at(RIFF_SIZE_AT, riff_size.data(), 4, error) ||
                            !out->write_at(DATA_SIZE_AT, data_size.data(), 4, error))) {
        return false;
    }
    return out->commit(true, error);
}
