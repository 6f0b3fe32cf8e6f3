// Music (placeholder: no sound; the clock runs at 80 ms per row, 64 rows per order).
#include "shell/music.h"

#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"
#include "shell/globals.h"

static uint32_t g_music_start_ms = 0;

int music_startup()
{
    return 0;
}

void music_start_playback()
{
    g_music_start_ms = monotonic_ms();
}

MusicPosition music_position()
{
    uint32_t rows = (monotonic_ms() - g_music_start_ms) / 80;
    return {static_cast<int32_t>(rows / 64), static_cast<int32_t>(rows % 64)};
}

void on_sync_effect()
{
    g_sync_flash.store(1.0f);
}

void music_error_exit(const char* message)
{
    std::printf("Error(%d): %s\n", 0, message);
    std::exit(1);
}
