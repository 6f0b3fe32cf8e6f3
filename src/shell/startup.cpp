// Start-up: command line, loading (with every asset problem reported before
// the terminal switches), music, terminal, playback, then the frame loop.
#include "shell/startup.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/program_path.h"
#include "platform/terminal.h"
#include "shell/asset_path.h"
#include "shell/frame_driver.h"
#include "shell/globals.h"
#include "shell/load_errors.h"
#include "shell/loading.h"
#include "shell/music.h"
#include "shell/options.h"
#include "shell/pacer.h"

bool ascii_requested(int argc, char** argv)
{
    bool found = false;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "ascii") == 0) {
            found = true;
        }
    }
    return found;
}

int run_show(int argc, char** argv)
{
    ShowOptions options;
    std::string option_error;
    if (!parse_show_options(argc, argv, &options, &option_error)) {
        std::fprintf(stderr, "tavrin: %s (see tavrin --help)\n", option_error.c_str());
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
    if (options.ascii) {
        g_color_mode = false;
    }

    bool data_found = select_data_dir();
    load_all();
    if (!asset_errors().empty()) {
        std::printf("\n");
        for (const std::string& line : asset_errors()) {
            std::printf("%s\n", line.c_str());
        }
        if (!data_found) {
            std::string installed = installed_data_dir(program_path());
            std::fprintf(stderr, "tavrin: no data folder: neither ./data nor %s exists\n",
                         installed.empty() ? INSTALLED_DATA_DIR : installed.c_str());
        }
        return 1;
    }

    int music_status = music_startup();
    if (music_status != 0) {
        return music_status;
    }
    // The last dot ends the start-up line, so the shell's prompt starts a line of its own after the show.
    std::printf(".\n");
    std::fflush(stdout);

    std::string error;
    if (!open_console(&error)) {
        std::printf("%s\n", error.c_str());
        return 1;
    }
    g_platform = {monotonic_ms, music_position, present_cells};
    music_start_playback();

    const PacerClock clock = {monotonic_ns, sleep_until_ns};
    const FrameLoopHooks hooks = {console_quit_requested, console_resumed, poll_key};
    LoopEnd end = run_frame_loop(options.fps, clock, hooks);
    close_console();
    return end == LoopEnd::QUIT ? 1 : 0;
}
