// The web room: the show compiled to WebAssembly and driven by the page. The
// page hands in the time and the music heard each frame (from its own clock
// and the sound worklet); the frame's cells come back drawn with the 8 x 12
// font into an RGBA image in one of the layouts. Exported to JavaScript as
// C functions; 64-bit values are split in halves (no BigInt on the page side).
#pragma once

#include <cstdint>

extern "C" {

// Loads the assets from /data in the in-memory file system and builds the
// tables; ascii: the grey glyph converter. Returns the number of asset
// problems (each printed on the console), 0 when the show is ready.
int tavrin_load(int ascii);

// Switches between the colour converter and the grey glyphs (ascii 1); both
// tables are built at load.
void tavrin_set_ascii(int ascii);

// One frame at now_ms (milliseconds, never going back) with the music heard
// at order, row and the sync rows reached since the previous frame. Returns 1
// once the end position is reached (that frame shows nothing new), else 0.
int tavrin_frame(uint32_t now_ms, int32_t order, int32_t row, int32_t syncs);

// Draws the last frame's cells in layout (0 auto, 1 1x1, 2 2x1, 3 1x2, 4 2x2)
// into an RGBA image of tavrin_image_w() x tavrin_image_h() pixels, 8 x 12 a
// cell, in the console colours; returns it (valid until the next call).
const uint8_t* tavrin_draw(int layout);
int tavrin_image_w();
int tavrin_image_h();

// FNV-1a 64 over the 80 x 50 cells of the last frame, chained onto the running
// checksum of the frames before (reset by tavrin_load), and over the 80 x 50
// pixels of the last frame alone: low and high halves.
uint32_t tavrin_show_checksum_lo();
uint32_t tavrin_show_checksum_hi();
uint32_t tavrin_frame_checksum_lo();
uint32_t tavrin_frame_checksum_hi();
// Whether the last frame's picture has a pixel that is not black, and whether
// its cells are all printable ASCII (32-126).
int tavrin_frame_nonblack();
int tavrin_cells_printable();
// The schedule: how many rows, and whether row i's window holds order, row.
int tavrin_schedule_count();
int tavrin_schedule_holds(int i, int32_t order, int32_t row);
const char* tavrin_schedule_name(int i);
}
