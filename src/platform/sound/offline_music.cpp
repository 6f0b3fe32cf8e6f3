// Offline stepping over the tracked renderer: no device, deterministic.
#include "platform/sound/offline_music.h"

#include <algorithm>
#include <vector>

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
