// Little-endian RIFF/WAVE writer.
#include "record/wav_writer.h"

static void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

static void put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

bool write_wav(OutputFile* out, int sample_rate, const std::vector<int16_t>& stereo, std::string* error)
{
    const uint32_t data_bytes = static_cast<uint32_t>(stereo.size() * 2);
    std::vector<uint8_t> header;
    header.insert(header.end(), {'R', 'I', 'F', 'F'});
    put32(header, 36 + data_bytes);
    header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(header, 16);
    put16(header, 1);  // PCM
    put16(header, 2);  // stereo
    put32(header, static_cast<uint32_t>(sample_rate));
    put32(header, static_cast<uint32_t>(sample_rate) * 4);
    put16(header, 4);
    put16(header, 16);
    header.insert(header.end(), {'d', 'a', 't', 'a'});
    put32(header, data_bytes);

    std::vector<uint8_t> body;
    body.reserve(data_bytes);
    for (int16_t s : stereo) {
        put16(body, static_cast<uint16_t>(s));
    }
    return out->write(header.data(), header.size(), error) && out->write(body.data(), body.size(), error) &&
           out->commit(true, error);
}
