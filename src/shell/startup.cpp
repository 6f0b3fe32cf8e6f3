// Start-up: command line, the terminal check, loading (with every asset
// problem reported before the terminal switches), music, terminal, playback,
// then the frame loop. "loading" and the dots go to standard output; error
// lines and notices go to standard error.
#include "shell/startup.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/asset_path.h"
#include "core/globals.h"
#include "core/load_errors.h"
#include "platform/clock.h"
#include "platform/file_read.h"
#include "platform/program_path.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/tty_check.h"
#include "shell/data_lookup.h"
#include "shell/data_manifest.h"
#include "shell/frame_driver.h"
#include "shell/loading.h"
#include "shell/music.h"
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

int run_show(int argc, char** argv)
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

    if (!stdio_is_terminal()) {
        std::fprintf(stderr, "tavrin needs a terminal: standard input and output must both be a terminal\n");
        return 1;
    }
    if (terminal_is_dumb(std::getenv("TERM"))) {
        std::fprintf(stderr, "tavrin: this terminal (TERM=dumb) cannot place the cursor\n");
        return 1;
    }

    const bool data_found = select_data_dir();
    load_all();
    if (!asset_errors().empty()) {
        print_asset_errors(data_found);
        return 1;
    }

    int music_status = music_startup(options.mute);
    if (music_status != 0) {
        return music_status;
    }
    std::string data_error;
    if (!check_data_manifest(&data_error)) {
        std::printf("\n");
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", data_error.c_str());
        music_shutdown();
        return 1;
    }
    // The last dot ends the start-up line, so the shell's prompt starts a line of its own after the show.
    std::printf(".\n");
    std::fflush(stdout);

    std::string error;
    if (!open_console(CONSOLE_PALETTE, &error, options.console)) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    presenter_start(options.layout);
    g_platform = {monotonic_ms, music_position, present_frame};
    music_start_playback();

    const PacerClock clock = {monotonic_ns, sleep_until_ns};
    const FrameLoopHooks hooks = {console_quit_requested, console_resumed, poll_keys};
    LoopEnd end = run_frame_loop(options.fps, clock, hooks);
    close_console();
    // Not after a quit: the terminal may be gone or no longer reading.
    const char* notice = console_colour_notice();
    if (notice != nullptr && end != LoopEnd::QUIT) {
        std::fprintf(stderr, "%s\n", notice);
    }
    const std::string sound = music_outage_notice();
    if (!sound.empty() && end != LoopEnd::QUIT) {
        std::fprintf(stderr, "%s\n", sound.c_str());
    }
    return end == LoopEnd::QUIT ? 1 : 0;
}
