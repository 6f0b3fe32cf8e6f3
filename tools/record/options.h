// The recorder's command line: what to write (stills, video, sound, casts, tables),
// which stretch of the show (--from, --to), at which frame rate, and how
// stills draw the cells (layout, cell size in pixels).
#pragma once

#include <string>
#include <vector>

#include "platform/terminal/ansi_colours.h"
#include "shell/frame_driver.h"
#include "shell/options.h"

// Frame rate and layout of --cast and --web unless --fps and --layout say otherwise.
constexpr int CAST_DEFAULT_FPS = 30;
constexpr LayoutChoice CAST_DEFAULT_LAYOUT = LayoutChoice::L1X2;
// Seconds ffmpeg may take no input and write nothing while the recorder waits for it.
constexpr int FFMPEG_TIMEOUT_DEFAULT_S = 30;

struct RecordOptions {
    int fps = 60;                   // CAST_DEFAULT_FPS with --cast or --web
    std::vector<MusicPosition> at;  // stills at these positions, sorted
    int every = 0;                  // and every N-th frame (0: none)
    std::string png_dir;
    bool pixels = false;            // stills of the frame before conversion
    bool as_sent = false;           // stills of what the live encoder leaves on screen
    LayoutChoice layout = LayoutChoice::L1X1;  // CAST_DEFAULT_LAYOUT with --cast or --web
    ColourMode colour = ColourMode::PALETTE;  // how colours are sent: casts, --as-sent stills, --bench
    int cell_w = 8;                 // still pixels per cell
    int cell_h = 12;
    std::string video;
    std::string wav;
    std::string cast;               // asciicast v2 of the presented frames
    std::string web_dir;            // --web-cast: a web page playing the cast with the music
    std::string live_dir;           // --web: the live page, the show itself in the browser
    int ffmpeg_timeout = FFMPEG_TIMEOUT_DEFAULT_S;  // seconds, 1-3600
    // --video, --wav, --every, --cast and --web cover the frames whose music position is in
    // [from, to); the show still runs from its start, so every frame is as in the whole show.
    MusicPosition from = {0, 0};
    MusicPosition to = {END_ORDER, END_ROW};
    bool bench = false;
    bool summary = false;
    bool help = false;
    bool version = false;
};

// The --help text, ending in a newline.
const char* record_usage();

// True when a comes before b in the show (order, then row).
bool position_before(MusicPosition a, MusicPosition b);

// Fills *out from argv[1..argc); "ascii" is skipped (see ascii_requested).
// Returns false with a one-line reason in *error (no program name, no newline).
// Positions past the show's end, and --to not after --from, are errors.
bool parse_record_options(int argc, char** argv, RecordOptions* out, std::string* error);

// Whether the music in module_path plays every --at, --from and --to
// position of o (--to may be the end itself); false with one line in *error
// naming the first that it never reaches. True when the file cannot be read
// or opened: opening the music says what is wrong with it.
bool positions_on_play_path(const RecordOptions& o, const std::string& module_path, std::string* error);
