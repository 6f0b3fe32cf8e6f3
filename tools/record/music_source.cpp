// Offline music for the recorder: the module stepped one video frame at a time.
#include "record/music_source.h"

#include "platform/sound/audio.h"

// Keeps the single render session that every call here shares. Opening sets it, each step moves it
// on by one video frame, and closing clears it, so an open must succeed before the first step.
static OfflineMusic* g_offline = nullptr;

bool music_source_open(const std::string& path, int fps, std::string* error)
{
    int code = 0;
    g_offline = offline_music_open_file(path.c_str(), fps, 1, &code);
    if (g_offline == nullptr) {
        *error = "Error(" + std::to_string(code) + "): Can't play the file: " + music_file_problem(code, path);
        return false;
    }
    return true;
}

MusicFrame music_source_next_frame(std::vector<int16_t>* audio)
{
    OfflineFrame f = offline_music_step(g_offline);
    if (audio != nullptr) {
        // Stereo stores two values per sample frame: 735 sample frames append 1470 values.
        audio->insert(audio->end(), f.samples, f.samples + 2 * static_cast<size_t>(f.sample_frames));
    }
    return {{f.position.order, f.position.row}, f.sync};
}

void music_source_close()
{
    offline_music_close(g_offline);
    g_offline = nullptr;
}
