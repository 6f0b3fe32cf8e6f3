// Asset writer: the music. Writes <dir>/tavrin.mo3 and, when the current
// directory has a build/ folder, the same song as build/tavrin.it for
// trackers. The listening render goes through libopenmpt.
#include "assetgen/music/music.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "assetgen/assetgen.h"
#include "assetgen/music/it_writer.h"
#include "assetgen/music/mo3_writer.h"
#include "assetgen/music/score.h"

namespace {

// Replaces an existing file. Failure to open, a short write and a failed close each print the
// message and return false.
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "tavrin-assets: cannot write %s\n", path.c_str());
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands before the && so that the file is closed even after a short write. Buffered
    // bytes may reach the disk only here, so its result counts too.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) std::fprintf(stderr, "tavrin-assets: cannot write %s\n", path.c_str());
    return ok;
}

void put16(std::vector<uint8_t>& out, unsigned v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

}  // namespace

// The .mo3 is required and its failure ends the call; without a build directory the .it is skipped
// and the result is still true.
bool write_music(const std::string& dir)
{
    Song song = build_song();
    if (!write_file(dir + "/tavrin.mo3", write_mo3(song))) return false;
    std::error_code ec;
    // The error_code overload returns false instead of throwing when the path can't be examined.
    if (std::filesystem::is_directory("build", ec)) return write_file("build/tavrin.it", write_it(song));
    return true;
}

// Builds the song afresh and plays the MO3 bytes from memory, so no asset file need exist.
bool render_music_wav(const std::string& path)
{
    std::vector<uint8_t> mo3 = write_mo3(build_song());
    openmpt_module* mod = openmpt_module_create_from_memory2(mo3.data(), mo3.size(), nullptr, nullptr, nullptr,
                                                             nullptr, nullptr, nullptr, nullptr);
    if (!mod) {
        std::fprintf(stderr, "tavrin-assets: libopenmpt cannot load the song\n");
        return false;
    }
    constexpr int RATE = 44100;
    // Float output, rounded here: libopenmpt's own 16-bit output adds dither that
    // differs from run to run.
    std::vector<int16_t> pcm;
    // Two floats per frame, room for the 4096 frames asked for below.
    std::vector<float> block(2 * 4096);
    for (;;) {
        size_t frames = openmpt_module_read_interleaved_float_stereo(mod, RATE, 4096, block.data());
        if (frames == 0) break;
        // A block may come back short, so only 2 x frames values are valid. Clamping comes before
        // the cast: a sample of 1.0 scales to 32768, one more than int16_t holds, and becomes
        // 32767.
        for (size_t i = 0; i < 2 * frames; ++i)
            pcm.push_back(static_cast<int16_t>(std::lround(std::clamp(block[i] * 32768.0, -32768.0, 32767.0))));
    }
    openmpt_module_destroy(mod);

    std::vector<uint8_t> wav;
    const uint32_t data_bytes = static_cast<uint32_t>(pcm.size() * 2);
    for (char c : std::string("RIFF")) wav.push_back(static_cast<uint8_t>(c));
    // The RIFF size leaves out its own tag and size field: 44 header bytes less 8 is 36.
    put32(wav, 36 + data_bytes);
    for (char c : std::string("WAVEfmt ")) wav.push_back(static_cast<uint8_t>(c));
    put32(wav, 16);
    put16(wav, 1);  // PCM
    put16(wav, 2);
    put32(wav, RATE);
    // Bytes per second: 2 channels x 2 bytes is 4 per frame, the block size written next.
    put32(wav, RATE * 4);
    put16(wav, 4);
    put16(wav, 16);
    for (char c : std::string("data")) wav.push_back(static_cast<uint8_t>(c));
    put32(wav, data_bytes);
    for (int16_t v : pcm) put16(wav, static_cast<uint16_t>(v));
    return write_file(path, wav);
}
