// The recorder's PNG stills: which frames (at music positions, every N-th)
// and how each is drawn (the cells in a layout and cell size, or the pixels).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "record/options.h"

// Position-sorted stills: a frame is taken when the music first reaches each --at position.
struct StillPicker {
    const std::vector<MusicPosition>* at;
    size_t next = 0;

    bool take(MusicPosition p);
};

// Follows one frame as a terminal of the layout's own size shows it: the
// live encoder's screen, so cells it keeps stay as they were. Run for every
// frame before write_still (--as-sent).
void still_screen_follow(const RecordOptions& options);

// Creates dir (and its parents) and checks that a still can be written there.
bool prepare_stills_folder(const std::string& dir, std::string* error);

// Writes DIR/frame_<frame>_<order>_<row>.png of g_cells (as the options'
// layout and cell size show them, with --as-sent as the live encoder left the terminal after every frame so far) or of g_frame (--pixels). picture is scratch.
bool write_still(const RecordOptions& options, uint64_t frame, MusicPosition position,
                 std::vector<uint8_t>& picture, std::string* error);
