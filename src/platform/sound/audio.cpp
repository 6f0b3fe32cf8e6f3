// Module decoding over libopenmpt: loading with error capture, the sync row
// scan, the end check and tracked rendering (offline stepping is in
// offline_music.cpp). Owns no globals; every
// AudioModule is used by one thread at a time.
#include "platform/sound/audio.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/asset_file.h"
#include "platform/file_read.h"

// libopenmpt's own effect numbers (not the letters of the file formats).
constexpr uint8_t OPENMPT_CMD_MOD_EXTENDED = 19;  // MOD/XM Exy
constexpr uint8_t OPENMPT_CMD_S3M_EXTENDED = 20;  // S3M/IT Sxy
constexpr uint8_t SYNC_S3M_HIGH = 0x20;           // S2x
constexpr uint8_t SYNC_MOD_HIGH = 0x80;           // E8x
// A time seek lands on the first row that starts at or after the time asked
// for; asking this much before a row's start finds that row despite rounding
// in the player's sums, and is far below the shortest row any format allows.
constexpr double ROW_SEEK_LEAD_SECONDS = 1e-4;
constexpr FileLimit MODULE_FILE = {"a module", size_t{16} << 20};

struct AudioModule {
    openmpt_module* mod = nullptr;
    std::vector<uint32_t> sync_rows;  // sorted keys order << 16 | row
    uint64_t frames_rendered = 0;
    int32_t order = -1;               // last position seen; -1 before the first render
    int32_t row = -1;
};

bool audio_version_sufficient(uint32_t runtime, uint32_t built)
{
    return runtime >= built;
}

bool audio_library_version_ok()
{
    return audio_version_sufficient(openmpt_get_library_version(), OPENMPT_API_VERSION);
}

const char* audio_library_name()
{
    return "libopenmpt";
}

const char* audio_library_built_version()
{
    return OPENMPT_API_VERSION_STRINGIZE(OPENMPT_API_VERSION_MAJOR) "." OPENMPT_API_VERSION_STRINGIZE(
        OPENMPT_API_VERSION_MINOR);
}

static uint32_t sync_key(int32_t order, int32_t row)
{
    return (static_cast<uint32_t>(order) << 16) | (static_cast<uint32_t>(row) & 0xFFFF);
}

static bool is_sync_command(uint8_t command, uint8_t param)
{
    return (command == OPENMPT_CMD_S3M_EXTENDED && (param & 0xF0) == SYNC_S3M_HIGH) ||
           (command == OPENMPT_CMD_MOD_EXTENDED && (param & 0xF0) == SYNC_MOD_HIGH);
}

// Every order whose pattern row has a sync command on any channel. A pattern
// used by several orders gives a sync row in each of them.
static void scan_sync_rows(AudioModule* module)
{
    openmpt_module* mod = module->mod;
    const int32_t orders = openmpt_module_get_num_orders(mod);
    const int32_t patterns = openmpt_module_get_num_patterns(mod);
    const int32_t channels = openmpt_module_get_num_channels(mod);
    for (int32_t order = 0; order < orders; ++order) {
        const int32_t pattern = openmpt_module_get_order_pattern(mod, order);
        if (pattern < 0 || pattern >= patterns) {
            continue;  // skip and end markers
        }
        const int32_t rows = openmpt_module_get_pattern_num_rows(mod, pattern);
        for (int32_t row = 0; row < rows; ++row) {
            for (int32_t channel = 0; channel < channels; ++channel) {
                uint8_t command = openmpt_module_get_pattern_row_channel_command(
                    mod, pattern, row, channel, OPENMPT_MODULE_COMMAND_EFFECT);
                uint8_t param = openmpt_module_get_pattern_row_channel_command(
                    mod, pattern, row, channel, OPENMPT_MODULE_COMMAND_PARAMETER);
                if (is_sync_command(command, param)) {
                    module->sync_rows.push_back(sync_key(order, row));
                    break;
                }
            }
        }
    }
    std::sort(module->sync_rows.begin(), module->sync_rows.end());
}

AudioModule* audio_module_open_memory(const void* data, size_t size, int* error)
{
    if (size == 0) {
        *error = AUDIO_ERROR_FILE_EMPTY;
        return nullptr;
    }
    int openmpt_error = OPENMPT_ERROR_OK;
    const char* openmpt_message = nullptr;
    openmpt_module* mod = openmpt_module_create_from_memory2(data, size, openmpt_log_func_silent, nullptr,
                                                             openmpt_error_func_store, nullptr, &openmpt_error,
                                                             &openmpt_message, nullptr);
    openmpt_free_string(openmpt_message);
    if (mod == nullptr) {
        *error = AUDIO_ERROR_NOT_A_MODULE;
        return nullptr;
    }
    openmpt_module_set_repeat_count(mod, -1);  // loop at the end, for ever
    // The default int16 dither draws random numbers: without it the output is
    // the same on every run (recordings, checksums).
    openmpt_module_ctl_set_integer(mod, "dither", 0);
    auto* module = new AudioModule;
    module->mod = mod;
    scan_sync_rows(module);
    *error = AUDIO_OK;
    return module;
}

AudioModule* audio_module_open_file(const char* path, int* error)
{
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!read_regular_file(path, MODULE_FILE, &bytes, &reason)) {
        *error = AUDIO_ERROR_FILE_OPEN;
        return nullptr;
    }
    return audio_module_open_memory(bytes.data(), bytes.size(), error);
}

void audio_module_close(AudioModule* module)
{
    if (module != nullptr) {
        openmpt_module_destroy(module->mod);
        delete module;
    }
}

bool audio_module_is_sync_row(const AudioModule* module, int32_t order, int32_t row)
{
    if (order < 0 || row < 0) {
        return false;
    }
    return std::binary_search(module->sync_rows.begin(), module->sync_rows.end(), sync_key(order, row));
}

size_t audio_module_sync_row_count(const AudioModule* module)
{
    return module->sync_rows.size();
}

// libopenmpt reports the position of the last frame it rendered, and moves to
// a new row when it renders the row's first frame.
void audio_module_render(AudioModule* module, int16_t* out, uint32_t frames, RowEventSink sink, void* user)
{
    uint32_t done = 0;
    while (done < frames) {
        const uint32_t count = std::min(AUDIO_CHUNK_FRAMES, frames - done);
        int16_t* piece = out + static_cast<size_t>(done) * AUDIO_CHANNELS;
        size_t got = openmpt_module_read_interleaved_stereo(module->mod, AUDIO_RATE, count, piece);
        if (got < count) {
            std::memset(piece + got * AUDIO_CHANNELS, 0, (count - got) * AUDIO_CHANNELS * sizeof(int16_t));
        }
        const uint64_t first = module->frames_rendered;
        module->frames_rendered += count;
        done += count;
        const int32_t order = openmpt_module_get_current_order(module->mod);
        const int32_t row = openmpt_module_get_current_row(module->mod);
        if (order >= 0 && row >= 0 && (order != module->order || row != module->row)) {
            module->order = order;
            module->row = row;
            sink(user, RowEvent{first, order, row, audio_module_is_sync_row(module, order, row)});
        }
    }
}

uint64_t audio_module_frames_rendered(const AudioModule* module)
{
    return module->frames_rendered;
}

// The player's own song-length walk does the work, without rendering. The
// order/row seek gives a time for the row (for a row off the play path, the
// time it would have played straight through); a time at or past the song's
// first-pass length is never heard. Otherwise the time seek walks the play
// path from the start (jumps, breaks, loops, delays) to that moment and stops
// on the row heard there, which must be the row asked for.
bool audio_module_reaches_row(const void* data, size_t size, int32_t order, int32_t row)
{
    if (data == nullptr || size == 0 || order < 0 || row < 0) {
        return false;
    }
    openmpt_module* mod = openmpt_module_create_from_memory2(data, size, openmpt_log_func_silent, nullptr,
                                                             openmpt_error_func_ignore, nullptr, nullptr,
                                                             nullptr, nullptr);
    if (mod == nullptr) {
        return false;
    }
    bool reached = false;
    const int32_t pattern = order < openmpt_module_get_num_orders(mod) ? openmpt_module_get_order_pattern(mod, order) : -1;
    if (pattern >= 0 && pattern < openmpt_module_get_num_patterns(mod) &&
        row < openmpt_module_get_pattern_num_rows(mod, pattern)) {
        openmpt_module_set_repeat_count(mod, 0);
        const double length = openmpt_module_get_duration_seconds(mod);
        const double start = openmpt_module_set_position_order_row(mod, order, row);
        if (start < length) {  // a seek past the end lands anywhere
            openmpt_module_set_position_seconds(mod, 0.0);
            openmpt_module_set_position_seconds(mod, start - ROW_SEEK_LEAD_SECONDS);
            reached = openmpt_module_get_current_order(mod) == order && openmpt_module_get_current_row(mod) == row;
        }
    }
    openmpt_module_destroy(mod);
    return reached;
}

std::string music_file_problem(int error, const std::string& path)
{
    switch (error) {
    case AUDIO_ERROR_FILE_OPEN:
        return path + " " + FILE_MISSING;
    case AUDIO_ERROR_FILE_EMPTY:
        return path + " is empty";
    case AUDIO_ERROR_NOT_A_MODULE:
        return path + " is no module the player reads";
    default:
        return path;
    }
}
