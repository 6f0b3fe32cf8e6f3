// The web room's sound: the show's module decoded by libopenmpt in the
// page's AudioWorklet, 44100 Hz stereo as float planes, 128 frames a call,
// with the order and row that start in each call and the sync rows among
// them; and the recorder's offline clock (a fixed video frame rate) for
// checks. Exported to JavaScript as C functions.
#pragma once

#include <cstdint>

extern "C" {

// Room for a module of size bytes; the caller copies it there, then opens it.
uint8_t* tavrin_sound_buffer(uint32_t size);
// Opens the module in the buffer. Returns 0 or an AudioError (3-6): 6 when
// its play path never reaches the show's end position.
int tavrin_sound_open();

// Renders frames (at most 128) sample frames into the planes tavrin_sound_left
// and tavrin_sound_right, as the show's own device does (int16, then / 32768).
// Returns how many rows began in them; each one's frame offset in the call,
// order and row, and the sync rows among them are read back below.
int tavrin_sound_render(uint32_t frames);
const float* tavrin_sound_left();
const float* tavrin_sound_right();
int tavrin_sound_row_offset(int i);
int tavrin_sound_row_order(int i);
int tavrin_sound_row_number(int i);
int tavrin_sound_row_sync(int i);

// The recorder's clock: the module stepped at fps video frames a second from
// the start. Open once (after tavrin_sound_open's buffer is filled), then one
// step per video frame: the order and row heard at that frame, and whether a
// sync row began since the frame before.
int tavrin_sound_offline_open(int fps);
void tavrin_sound_offline_step();
int tavrin_sound_offline_order();
int tavrin_sound_offline_row();
int tavrin_sound_offline_sync();
}
