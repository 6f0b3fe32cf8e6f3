// Start-up: command line, the terminal check, loading (with every asset
// problem reported before the terminal switches), music, terminal, playback,
// then the frame loop, all through the room's hooks (core/room.h). "loading"
// and the dots go to standard output; error lines and notices go to standard
// error.
#include "shell/startup.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/asset_path.h"
#include "core/globals.h"
#include "core/load_errors.h"
#include "platform/program_path.h"
#include "shell/data_lookup.h"
#include "shell/data_manifest.h"
#include "shell/frame_driver.h"
#include "shell/loading.h"
#include "shell/options.h"
#include "shell/pacer.h"
#include "shell/presenter.h"
#include "textmode/shade_converter.h"

// After the dots: one line per file with a problem, or one line when there is
// no data folder at all (every file would be missing).
static void print_asset_errors(bool data_found)
{
    std::printf("\n");
    std::fflush(stdout);
    if (!data_found) {
        std::fprintf(stderr, "tavrin: %s\n", no_data_folder_text().c_str());
        return;
    }
    for (const std::string& line : asset_error_summary()) {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

int run_show(int argc, char** argv, const ShowRoom& room)
{
    ShowOptions options;
    std::string option_error;
    if (!parse_show_options(argc, argv, &options, &option_error)) {
        std::fprintf(stderr, "tavrin: %s; see tavrin --help\n", option_error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(show_usage(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("tavrin %s\n", show_version());
        return 0;
    }
    if (options.ascii || no_color_applies(options, std::getenv("NO_COLOR"))) {
        g_color_mode = false;
    }

    if (const char* problem = room.problem()) {
        std::fprintf(stderr, "%s\n", problem);
        return 1;
    }

    const bool data_found = select_data_dir();
    load_all();
    if (!asset_errors().empty()) {
        print_asset_errors(data_found);
        return 1;
    }

    int music_status = room.music_open(options.mute);
    if (music_status != 0) {
        return music_status;
    }
    std::string data_error;
    if (!check_data_manifest(&data_error)) {
        std::printf("\n");
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", data_error.c_str());
        room.music_close();
        return 1;
    }
    // The last dot ends the start-up line, so the shell's prompt starts a line of its own after the show.
    std::printf(".\n");
    std::fflush(stdout);

    std::string error;
    if (!room.open(CONSOLE_PALETTE, &error, options.console)) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    presenter_start(options.layout, room);
    g_platform = {room.now_ms, room.music_heard, present_frame};
    room.music_start();

    const PacerClock clock = {room.now_ns, room.sleep_until_ns};
    const FrameLoopHooks hooks = {room.quit, room.resumed, room.keys};
    LoopEnd end = run_frame_loop(options.fps, clock, hooks);
    room.close();
    // Not after a quit: the terminal may be gone or no longer reading.
    const char* notice = room.after();
    if (notice != nullptr && end != LoopEnd::QUIT) {
        std::fprintf(stderr, "%s\n", notice);
    }
    const std::string sound = room.music_outages();
    if (!sound.empty() && end != LoopEnd::QUIT) {
        std::fprintf(stderr, "%s\n", sound.c_str());
    }
    return end == LoopEnd::QUIT ? 1 : 0;
}
