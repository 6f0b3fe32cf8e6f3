// Offline music for the recorder (placeholder: silence, rows of 80 ms, 64 per order).
#include "record/music_source.h"

static int g_fps = 60;
static int64_t g_frame_index = 0;

bool music_source_open(const std::string&, int fps, std::string*)
{
    g_fps = fps;
    g_frame_index = 0;
    return true;
}

MusicFrame music_source_next_frame(std::vector<int16_t>* audio)
{
    int64_t begin = g_frame_index * RECORD_SAMPLE_RATE / g_fps;
    int64_t end = (g_frame_index + 1) * RECORD_SAMPLE_RATE / g_fps;
    if (audio != nullptr) {
        audio->insert(audio->end(), static_cast<size_t>(end - begin) * 2, 0);
    }
    int64_t rows = begin / (RECORD_SAMPLE_RATE * 80 / 1000);
    ++g_frame_index;
    return {{static_cast<int32_t>(rows / 64), static_cast<int32_t>(rows % 64)}, false};
}

void music_source_close() {}
