// Music: the start-up steps, playback and the heard-position clock over the
// platform audio layer. Owns g_music (the module until playback hands it to
// the audio thread) and the error class of the last failed step.
#include "shell/music.h"

#include <cstdio>
#include <cstdlib>

#include "platform/audio_device.h"
#include "shell/asset_path.h"
#include "shell/globals.h"

static const char* MUSIC_NAME = "tavrin.mo3";

static AudioModule* g_music = nullptr;
static int g_music_error = AUDIO_OK;

int music_startup()
{
    if (!audio_library_version_ok()) {
        std::printf("%s version %s was not loaded\n", audio_library_name(), audio_library_built_version());
        return 1;
    }
    AudioDeviceInfo device;
    g_music_error = audio_device_open(&device);
    if (g_music_error != AUDIO_OK) {
        music_error_exit("Can't initialize device");
    }
    if (device.silent) {
        std::printf("\nrunning silently: %s\n", device.reason);  // the reason why no sound device opened
        std::fflush(stdout);
    }
    g_music = audio_module_open_file(data_path(MUSIC_NAME).c_str(), &g_music_error);
    if (g_music == nullptr) {
        music_error_exit("Can't play the file");
    }
    // The show ends at this row; a module without it would never end.
    if (!audio_module_has_row(g_music, END_ORDER, END_ROW)) {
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

MusicPosition music_position()
{
    AudioHeard heard = audio_device_heard();
    if (heard.syncs > 0) {
        on_sync_effect();
    }
    return {heard.position.order, heard.position.row};
}

void on_sync_effect()
{
    g_sync_flash.store(1.0f);
}

void music_shutdown()
{
    audio_device_close();
    audio_module_close(g_music);
    g_music = nullptr;
}

void music_error_exit(const char* message)
{
    std::printf("Error(%d): %s\n", g_music_error, message);
    std::fflush(stdout);
    music_shutdown();
    std::exit(1);
}
