// The show's music in the sound room: start-up of playback and the music
// clock read once per frame, with the sync rows heard since the last read.
// The module is "data/tavrin.mo3", looped at its end. Error classes of
// "Error(%d)" are the AudioError values of platform/sound/audio.h (1 audio
// start, 2 output open, 3 file missing or unreadable, 4 file empty, 5 not a
// module, 6 no row at the end position).
#pragma once

#include <string>

#include "core/room.h"

// Version check, device, module, sync scan. Returns 0 when the music is ready,
// else the exit status after the message was printed (or does not return).
// With mute no sound device is opened; the clock keeps real time.
int music_startup(bool mute = false);

// Starts playback; called after the terminal opened.
void music_start_playback();

// The position being heard now, and how many sync rows were reached since
// the previous call.
HeardMusic music_heard();

// After the show: one line saying the sound was lost (and regained), with
// the music's times, or empty when it played throughout.
std::string music_outage_notice();

// Prints "Error(%d): %s\n", releases the audio and ends the process with status 1.
[[noreturn]] void music_error_exit(const char* message);

// Stops playback and releases the audio, so music_startup can run again (tests).
void music_shutdown();

// Fills the music hooks of *room with the functions above; the rest is left as it is.
void sound_room_fill(ShowRoom* room);
