// The music: start-up of playback, the music clock read once per frame and
// the sync effect that raises g_sync_flash. The module is "data/tavrin.mo3",
// looped at its end. Error classes of "Error(%d)" are the AudioError values of
// platform/audio.h (1 audio start, 2 output open, 3 file missing or
// unreadable, 4 file empty, 5 not a module, 6 no row at the end position).
#pragma once

#include <string>

#include "shell/frame_driver.h"

// Version check, device, module, sync scan. Returns 0 when the music is ready,
// else the exit status after the message was printed (or does not return).
// With mute no sound device is opened; the clock keeps real time.
int music_startup(bool mute = false);

// What is wrong with the module file at path for an "Error(n)" class of
// opening it (3, 4, 5): "data/tavrin.mo3 is empty"; the path alone for others.
std::string music_file_problem(int error, const std::string& path);

// Starts playback; called after the terminal opened.
void music_start_playback();

// The position being heard now. Fires on_sync_effect once when sync rows were
// reached since the previous call.
MusicPosition music_position();

// After the show: one line saying the sound was lost (and regained), with
// the music's times, or empty when it played throughout.
std::string music_outage_notice();

// Stores 1.0 into g_sync_flash; nothing else.
void on_sync_effect();

// Prints "Error(%d): %s\n", releases the audio and ends the process with status 1.
[[noreturn]] void music_error_exit(const char* message);

// Stops playback and releases the audio, so music_startup can run again (tests).
void music_shutdown();
