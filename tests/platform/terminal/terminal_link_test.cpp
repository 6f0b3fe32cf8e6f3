// The real binary in a tmux pane behind the link emulator (scripts/linkemu.py):
// over a slow link (250 kB/s, 50 ms each way, a 128 KiB queue, the sender's
// buffer unbounded as ssh's is) the picture stays within 0.5 s of the show's
// clock and the screen is back within 0.5 s of Esc; over a fast link every
// frame still goes out. The emulator measures: how old each byte is when the
// terminal gets it, frames by the cursor-hide code each one carries, and the
// time from the Esc it presses to the code that leaves the alternate screen.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <unistd.h>

#include "support/data_dir.h"
#include "support/process.h"

namespace {

bool tools_available()
{
    return std::system("tmux -V >/dev/null 2>&1 && python3 -c '' >/dev/null 2>&1") == 0;
}

// One figure from the emulator's JSON report (flat, one key per line); NaN when absent.
double figure(const std::string& json, const std::string& key)
{
    const std::string quoted = "\"" + key + "\": ";
    size_t at = json.find(quoted);
    if (at == std::string::npos || json.compare(at + quoted.size(), 4, "null") == 0) {
        return std::nan("");
    }
    return std::strtod(json.c_str() + at + quoted.size(), nullptr);
}

struct LinkRun {
    std::string report;  // the emulator's JSON, empty when it never came
    std::string pane;    // the pane's text after the end
};

// The show in an 80 x 24 tmux pane behind the emulator with link_args;
// the emulator presses Esc after esc_at seconds.
LinkRun run_behind_link(const std::string& link_args, const std::string& show_args, double esc_at)
{
    static int runs = 0;
    ScopedDataDir dir;
    dir.link_real_data();
    const std::string socket = "tavrin-link-" + std::to_string(getpid()) + "-" + std::to_string(++runs);
    const std::filesystem::path report = dir.root() / "report.json";
    const std::string command = "python3 " + shell_quote((repo_root() / "scripts/linkemu.py").string()) +
                                " " + link_args + " --esc-at " + std::to_string(esc_at) +
                                " --report " + shell_quote(report.string()) + " -- " +
                                shell_quote((build_dir() / "tavrin").string()) + " " + show_args +
                                "; echo EXIT=$?; sleep 30";
    const std::string tmux = "tmux -L " + socket + " -f /dev/null ";
    run_command(tmux + "new-session -d -x 80 -y 24 -c " + shell_quote(dir.root().string()) + " " +
                shell_quote(command) + " 2>/dev/null");
    LinkRun run;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(static_cast<int>(esc_at) + 20);
    while (std::chrono::steady_clock::now() < give_up) {
        std::ifstream f(report);
        std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        if (text.find('}') != std::string::npos) {
            run.report = text;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    run.pane = run_command(tmux + "capture-pane -p -t 0 2>/dev/null").output;
    run_command(tmux + "kill-server 2>/dev/null");
    return run;
}

}  // namespace

// 250 kB/s and 50 ms each way: without flow control the backlog grows in the
// sender's buffer to seconds; with it the picture stays within 0.5 s.
TEST(TerminalLink, SlowLinkKeepsThePictureCloseAndEscQuick)
{
    if (!tools_available()) {
        GTEST_SKIP() << "tmux or python3 is not installed";
    }
    LinkRun run = run_behind_link("--rate 250000 --delay 50 --queue 131072", "", 10);
    ASSERT_FALSE(run.report.empty()) << "the emulator wrote no report";
    SCOPED_TRACE(run.report);
    EXPECT_EQ(figure(run.report, "status"), 0);
    EXPECT_LT(figure(run.report, "lag_max_after_warmup"), 0.5);
    EXPECT_LT(figure(run.report, "esc_to_restore"), 0.5);
    EXPECT_GT(figure(run.report, "frames"), 100) << "the picture stopped";
    EXPECT_NE(run.pane.find("EXIT=0"), std::string::npos);
}

// A fast link (no delay, 100 MB/s): the show runs at its full rate. At 30
// frames a second: the opening's first seconds hold some frames without a
// change (nothing sent), so 26-27 frames a second reach the terminal, as
// many as before the flow control. Flow control holding frames back on a
// fast link gives 7-15; a machine busy with twice as many CPU hogs as cores
// can cost a frame a second for a moment, so a run below the floor is run
// once more, and the better of the two counts.
TEST(TerminalLink, FastLinkKeepsTheFrameRate)
{
    if (!tools_available()) {
        GTEST_SKIP() << "tmux or python3 is not installed";
    }
    LinkRun run;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        run = run_behind_link("--rate 100000000 --delay 0 --queue 1048576", "--fps 30", 6);
        ASSERT_FALSE(run.report.empty()) << "the emulator wrote no report";
        if (figure(run.report, "fps") > 24) {
            break;
        }
        std::printf("run %d: %.1f frames a second, below 24: once more\n", attempt, figure(run.report, "fps"));
    }
    SCOPED_TRACE(run.report);
    EXPECT_EQ(figure(run.report, "status"), 0);
    EXPECT_GT(figure(run.report, "fps"), 24);
    EXPECT_LT(figure(run.report, "esc_to_restore"), 0.5);
}
