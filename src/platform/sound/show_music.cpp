// Music: the start-up steps, playback and the heard-position clock over the
// audio device, and the sound room's hooks. Owns g_music (the module until
// playback hands it to the device's thread) and the error class of the last
// failed step.
#include "platform/sound/show_music.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/asset_path.h"
#include "platform/sound/audio_device.h"
#include "platform/file_read.h"

static const char* MUSIC_NAME = "tavrin.mo3";

static AudioModule* g_music = nullptr;
static int g_music_error = AUDIO_OK;

int music_startup(bool mute)
{
    if (!audio_library_version_ok()) {
        std::fprintf(stderr, "%s version %s was not loaded\n", audio_library_name(),
                     audio_library_built_version());
        return 1;
    }
    AudioDeviceInfo device;
    g_music_error = audio_device_open(&device, mute);
    if (g_music_error != AUDIO_OK) {
        music_error_exit("Can't initialize device");
    }
    if (device.silent && !mute) {
        std::fprintf(stderr, "\nrunning silently: %s\n", device.reason);  // why no sound device opened
    }
    const std::string path = data_path(MUSIC_NAME);
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!read_regular_file(path.c_str(), MUSIC_FILE, &bytes, &reason)) {
        g_music_error = AUDIO_ERROR_FILE_OPEN;
        music_error_exit(("Can't play the file: " + path + " " + reason).c_str());
    }
    g_music = audio_module_open_memory(bytes.data(), bytes.size(), &g_music_error);
    if (g_music == nullptr) {
        music_error_exit(("Can't play the file: " + music_file_problem(g_music_error, path)).c_str());
    }
    // The show ends at this row; a module whose play path never gets there
    // (a jump back, a break past it) would never end.
    if (!audio_module_reaches_row(bytes.data(), bytes.size(), END_ORDER, END_ROW)) {
        g_music_error = AUDIO_ERROR_NO_END;
        music_error_exit("Can't play the file: it never reaches order 37, row 122, where the show ends");
    }
    return 0;
}

void music_start_playback()
{
    audio_device_start(g_music);
    g_music = nullptr;  // the audio thread's from now on
}

HeardMusic music_heard()
{
    AudioHeard heard = audio_device_heard();
    return {heard.position.order, heard.position.row, static_cast<int32_t>(heard.syncs)};
}

// "1:05": minutes and seconds of music.
static std::string music_time(int64_t frame)
{
    const int64_t seconds = std::max<int64_t>(frame, 0) / AUDIO_RATE;
    char text[32];
    std::snprintf(text, sizeof(text), "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

static std::string more_times(uint32_t count)
{
    if (count <= 1) {
        return "";
    }
    return " and " + std::to_string(count - 1) + " more time" + (count > 2 ? "s" : "");
}

std::string music_outage_notice()
{
    const SoundOutages out = audio_device_outages();
    std::string moved;
    if (out.moved > 0) {
        moved = "the sound server moved the sound to another output at " + music_time(out.first_moved) +
                more_times(out.moved);
    }
    if (out.lost == 0) {
        return moved.empty() ? "" : "tavrin: " + moved;
    }
    std::string line = "tavrin: the sound was lost at " + music_time(out.first_lost) + more_times(out.lost);
    if (out.stalled == 0) {
        line += " (the sound server or its output went away)";
    } else if (out.stalled == out.lost) {
        line += " (the sound server stopped answering)";
    } else {
        line += " (the sound server went away or stopped answering)";
    }
    if (out.regained == out.lost) {
        line += std::string(" and regained") + (out.lost > 1 ? ", last at " : " at ") + music_time(out.last_regained);
    } else if (out.regained > 0) {
        line += "; regained at " + music_time(out.last_regained) + ", then lost to the end";
    } else {
        line += "; the show went on without it";
    }
    return moved.empty() ? line : line + "; " + moved;
}

void music_shutdown()
{
    audio_device_close();
    audio_module_close(g_music);
    g_music = nullptr;
}

void music_error_exit(const char* message)
{
    std::fflush(stdout);  // the dots first, then the line
    std::fprintf(stderr, "Error(%d): %s\n", g_music_error, message);
    music_shutdown();
    std::exit(1);
}

void sound_room_fill(ShowRoom* room)
{
    room->music_open = music_startup;
    room->music_close = music_shutdown;
    room->music_start = music_start_playback;
    room->music_heard = music_heard;
    room->music_outages = music_outage_notice;
}
