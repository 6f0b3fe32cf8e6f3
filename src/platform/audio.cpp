// Module decoding over libopenmpt: loading with error capture, the sync row
// scan, tracked rendering and offline stepping. Owns no globals; every
// AudioModule is used by one thread at a time.
#include "platform/audio.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

// libopenmpt's own effect numbers (not the letters of the file formats).
constexpr uint8_t OPENMPT_CMD_MOD_EXTENDED = 19;  // MOD/XM Exy
constexpr uint8_t OPENMPT_CMD_S3M_EXTENDED = 20;  // S3M/IT Sxy
constexpr uint8_t SYNC_S3M_HIGH = 0x20;           // S2x
constexpr uint8_t SYNC_MOD_HIGH = 0x80;           // E8x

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

// Whole file into memory; false with *error set when it cannot be read.
static bool read_whole_file(const char* path, std::vector<uint8_t>* bytes, int* error)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        *error = AUDIO_ERROR_FILE_OPEN;
        return false;
    }
    uint8_t block[65536];
    bool ok = true;
    for (;;) {
        size_t got = std::fread(block, 1, sizeof(block), file);
        bytes->insert(bytes->end(), block, block + got);
        if (got < sizeof(block)) {
            ok = std::ferror(file) == 0;  // a directory opens but fails to read
            break;
        }
    }
    std::fclose(file);
    if (!ok) {
        *error = AUDIO_ERROR_FILE_OPEN;
    }
    return ok;
}

AudioModule* audio_module_open_file(const char* path, int* error)
{
    std::vector<uint8_t> bytes;
    if (!read_whole_file(path, &bytes, error)) {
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

// Offline stepping. Video frame k covers sample frames [start(k), start(k+1)).
// Its first frame is rendered on its own, so the row heard at start(k) is
// exact; row changes found later in the frame wait in `pending` for frame k+1.
struct OfflineMusic {
    AudioModule* module = nullptr;
    uint64_t fps_num = 50;
    uint64_t fps_den = 1;
    uint64_t video_frame = 0;
    AudioPosition position = {0, 0};
    bool sync = false;
    std::vector<RowEvent> pending;   // capacity fixed at open
    std::vector<int16_t> samples;    // one video frame of audio
    bool collect = false;            // false: events apply to this frame; true: to the next
};

static uint64_t video_frame_start(const OfflineMusic* music, uint64_t k)
{
    return k * AUDIO_RATE * music->fps_den / music->fps_num;
}

static void offline_apply(OfflineMusic* music, const RowEvent& event)
{
    music->position = {event.order, event.row};
    music->sync = music->sync || event.sync;
}

static void offline_sink(void* user, const RowEvent& event)
{
    auto* music = static_cast<OfflineMusic*>(user);
    if (music->collect) {
        if (music->pending.size() < music->pending.capacity()) {
            music->pending.push_back(event);
        }
    } else {
        offline_apply(music, event);
    }
}

static OfflineMusic* offline_music_wrap(AudioModule* module, int fps_num, int fps_den)
{
    if (module == nullptr) {
        return nullptr;
    }
    auto* music = new OfflineMusic;
    music->module = module;
    music->fps_num = static_cast<uint64_t>(std::max(fps_num, 1));
    music->fps_den = static_cast<uint64_t>(std::max(fps_den, 1));
    const uint64_t longest = (AUDIO_RATE * music->fps_den + music->fps_num - 1) / music->fps_num;
    music->samples.resize(longest * AUDIO_CHANNELS);
    music->pending.reserve(longest / AUDIO_CHUNK_FRAMES + 2);  // at most one change per piece
    return music;
}

OfflineMusic* offline_music_open_memory(const void* data, size_t size, int fps_num, int fps_den, int* error)
{
    return offline_music_wrap(audio_module_open_memory(data, size, error), fps_num, fps_den);
}

OfflineMusic* offline_music_open_file(const char* path, int fps_num, int fps_den, int* error)
{
    return offline_music_wrap(audio_module_open_file(path, error), fps_num, fps_den);
}

OfflineFrame offline_music_step(OfflineMusic* music)
{
    const uint64_t start = video_frame_start(music, music->video_frame);
    const uint64_t end = video_frame_start(music, music->video_frame + 1);
    const auto count = static_cast<uint32_t>(end - start);
    ++music->video_frame;

    music->sync = false;
    for (const RowEvent& event : music->pending) {
        offline_apply(music, event);
    }
    music->pending.clear();

    int16_t* out = music->samples.data();
    music->collect = false;
    if (count > 0) {
        audio_module_render(music->module, out, 1, offline_sink, music);
    }
    music->collect = true;
    if (count > 1) {
        audio_module_render(music->module, out + AUDIO_CHANNELS, count - 1, offline_sink, music);
    }
    return OfflineFrame{music->position, music->sync, count, out};
}

void offline_music_close(OfflineMusic* music)
{
    if (music != nullptr) {
        audio_module_close(music->module);
        delete music;
    }
}

bool audio_module_has_row(const AudioModule* module, int32_t order, int32_t row)
{
    if (module == nullptr || order < 0 || row < 0 || order >= openmpt_module_get_num_orders(module->mod)) {
        return false;
    }
    int32_t pattern = openmpt_module_get_order_pattern(module->mod, order);
    if (pattern < 0 || pattern >= openmpt_module_get_num_patterns(module->mod)) {
        return false;
    }
    return row < openmpt_module_get_pattern_num_rows(module->mod, pattern);
}
