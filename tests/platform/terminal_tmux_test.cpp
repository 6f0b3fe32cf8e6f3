// The real binary in a detached tmux pane: the screen switches, cursor and
// function keys do not end the show, Esc, Ctrl+C, SIGTERM and the end of the
// music do, and every way out (crashes and stops included) leaves the terminal
// as it was (main screen, cursor, tty settings).
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

#include "support/data_dir.h"
#include "support/process.h"
#include "support/tiny_it.h"

static std::string run_output(const std::string& command)
{
    return run_command(command).output;
}

static bool tmux_available()
{
    return std::system("tmux -V >/dev/null 2>&1") == 0;
}

// How the pane starts the show.
struct PaneOptions {
    // From an interactive shell with job control (for Ctrl+Z and fg) instead of a script.
    bool interactive = false;
    // In a foreground process group of its own under a parent that only waits
    // for its end: a stop signal really stops it (the kernel drops SIGTSTP in
    // the script's own orphaned group) and SIGCONT gives it the terminal back.
    bool own_group = false;
    // Not empty: the show runs on a copy of data/ with this as tavrin.mo3.
    std::vector<uint8_t> music;
};

// Runs argv[1..] in a new process group made the terminal's foreground group,
// waits for its end (not its stops), takes the terminal back and exits with the
// child's status, 128 + signal for a signal.
static const char* OWN_GROUP_LAUNCHER =
    "perl -MPOSIX -e '"
    "$SIG{TTOU} = \"IGNORE\"; my $pid = fork(); "
    "if ($pid == 0) { setpgid(0, 0); tcsetpgrp(0, $$); $SIG{TTOU} = \"DEFAULT\"; exec(@ARGV); exit(127); } "
    "setpgid($pid, $pid); tcsetpgrp(0, $pid); waitpid($pid, 0); my $s = $?; tcsetpgrp(0, getpgrp()); "
    "exit(($s & 127) ? 128 + ($s & 127) : $s >> 8);' ";

// One tmux server of our own, with one pane running the show from an empty
// directory. The pane prints TTY=same when the tty settings came back
// unchanged and EXIT=<status> when the show ended; tty_before holds the
// settings from before the show.
class ShowPane {
public:
    ShowPane(int cols, int rows, const std::string& args, const PaneOptions& options = {})
    {
        static int panes = 0;
        socket_ = "tavrin-test-" + std::to_string(getpid()) + "-" + std::to_string(++panes);
        std::string binary = (build_dir() / "tavrin").string();
        if (options.music.empty()) {
            dir_.link_real_data();
        } else {
            std::filesystem::copy(repo_root() / "data", dir_.root() / "data",
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing);
            dir_.write("tavrin.mo3", options.music);
        }
        std::ofstream script(dir_.root() / "run.sh");
        script << "trap : INT\n"
               << "A=$(stty -g)\n"
               << "echo \"$A\" > tty_before\n"
               << (options.own_group ? OWN_GROUP_LAUNCHER : "")
               << "sh -c 'echo $$ > pid; exec \"$0\" \"$@\"' '" << binary << "' " << args << "\n"
               << "S=$?\n"
               << "[ \"$A\" = \"$(stty -g)\" ] && echo TTY=same\n"
               << "echo EXIT=$S\n"
               << "sleep 30\n";
        script.close();
        std::string size = " -x " + std::to_string(cols) + " -y " + std::to_string(rows);
        std::string dir = " -c '" + dir_.root().string() + "'";
        if (!options.interactive) {
            tmux("new-session -d" + size + dir + " -s show 'sh ./run.sh'");
            return;
        }
        tmux("new-session -d" + size + dir + " -s show 'sh -i'");
        keys("\"sh -c 'echo \\$\\$ > pid; exec \\\"\\$0\\\"' " + binary + " " + args +
             "; echo EXIT=\\$?\" Enter");
    }

    ~ShowPane() { tmux("kill-server"); }

    std::string tmux(const std::string& command) const
    {
        return run_output("tmux -L " + socket_ + " -f /dev/null " + command + " 2>/dev/null");
    }

    std::string display(const std::string& format) const
    {
        std::string s = tmux("display -p -t show '" + format + "'");
        while (!s.empty() && s.back() == '\n') {
            s.pop_back();
        }
        return s;
    }

    std::string capture(bool escapes) const
    {
        return tmux(std::string("capture-pane -p ") + (escapes ? "-e " : "") + "-t show");
    }

    void keys(const std::string& names) const { tmux("send-keys -t show " + names); }

    pid_t show_pid() const
    {
        std::ifstream f(dir_.root() / "pid");
        pid_t pid = 0;
        f >> pid;
        return pid;
    }

    // The pane's tty settings now, and as they were before the show started.
    std::string tty_now() const
    {
        std::string out = run_output("stty -g -F '" + display("#{pane_tty}") + "'");
        while (!out.empty() && out.back() == '\n') {
            out.pop_back();
        }
        return out;
    }

    std::string tty_before() const
    {
        std::ifstream f(dir_.root() / "tty_before");
        std::string line;
        std::getline(f, line);
        return line;
    }

    // Polls every 20 ms for up to timeout_ms.
    static bool wait_for(const std::function<bool()>& ready, int timeout_ms = 5000)
    {
        for (int waited = 0; waited < timeout_ms; waited += 20) {
            if (ready()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return ready();
    }

    bool wait_for_show() const
    {
        return wait_for([&] {
            return display("#{alternate_on}") == "1" && show_pid() > 0;
        });
    }

    bool wait_for_exit(const std::string& status, int timeout_ms = 5000) const
    {
        return wait_for([&] { return capture(false).find("EXIT=" + status) != std::string::npos; },
                        timeout_ms);
    }

    // Main screen, visible cursor, tty settings as before.
    void expect_restored() const
    {
        EXPECT_EQ(display("#{alternate_on}"), "0");
        EXPECT_EQ(display("#{cursor_flag}"), "1");
        EXPECT_NE(capture(false).find("TTY=same"), std::string::npos);
    }

private:
    ScopedDataDir dir_;
    std::string socket_;
};

#define REQUIRE_TMUX()                          \
    if (!tmux_available()) {                    \
        GTEST_SKIP() << "tmux is not installed"; \
    }

struct SizeCase {
    const char* name;
    int cols;
    int rows;
    const char* args;
};

TEST(TerminalTmux, ShowsPictureIgnoresCursorKeysAndEndsOnEsc)
{
    REQUIRE_TMUX();
    const SizeCase cases[] = {
        {"colour, full size", 80, 50, ""},
        {"colour, half size", 80, 24, ""},
        {"ascii, full size", 80, 50, "ascii"},
        {"ascii, half size", 80, 24, "ascii"},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ShowPane pane(c.cols, c.rows, c.args);
        ASSERT_TRUE(pane.wait_for_show());
        EXPECT_EQ(pane.display("#{cursor_flag}"), "0");
        EXPECT_EQ(pane.display("#{pane_title}"), "tavrin - Alt+Enter please");
        std::string screen = pane.capture(true);
        EXPECT_NE(screen.find("\x1b["), std::string::npos) << "no colour in the pane";
        EXPECT_EQ(screen.find("needs"), std::string::npos) << "size notice instead of the picture";

        pane.keys("Up Down Left Right F1 F5 Home PageDown");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(pane.display("#{alternate_on}"), "1");
        EXPECT_EQ(pane.capture(false).find("EXIT="), std::string::npos);

        pane.keys("Escape");
        ASSERT_TRUE(pane.wait_for_exit("0"));
        pane.expect_restored();
    }
}

TEST(TerminalTmux, TooSmallShowsTheSizeNeeded)
{
    REQUIRE_TMUX();
    ShowPane pane(30, 12, "");
    ASSERT_TRUE(pane.wait_for_show());
    ASSERT_TRUE(ShowPane::wait_for([&] {
        return pane.capture(false).find("at least 40x24") != std::string::npos;
    }));
    pane.keys("Escape");
    ASSERT_TRUE(pane.wait_for_exit("0"));
    pane.expect_restored();
}

TEST(TerminalTmux, QuitSignalsEndWithStatusOne)
{
    REQUIRE_TMUX();
    {
        SCOPED_TRACE("SIGTERM");
        ShowPane pane(80, 50, "");
        ASSERT_TRUE(pane.wait_for_show());
        ASSERT_EQ(kill(pane.show_pid(), SIGTERM), 0);
        ASSERT_TRUE(pane.wait_for_exit("1"));
        pane.expect_restored();
    }
    {
        SCOPED_TRACE("Ctrl+C");
        ShowPane pane(80, 50, "");
        ASSERT_TRUE(pane.wait_for_show());
        pane.keys("C-c");
        ASSERT_TRUE(pane.wait_for_exit("1"));
        pane.expect_restored();
    }
    {
        SCOPED_TRACE("SIGHUP");
        ShowPane pane(80, 50, "");
        ASSERT_TRUE(pane.wait_for_show());
        ASSERT_EQ(kill(pane.show_pid(), SIGHUP), 0);
        ASSERT_TRUE(pane.wait_for_exit("1"));
        pane.expect_restored();
    }
}

TEST(TerminalTmux, CrashRestoresTheTerminal)
{
    REQUIRE_TMUX();
    const struct {
        const char* name;
        int sig;
    } cases[] = {{"SIGSEGV", SIGSEGV}, {"SIGABRT", SIGABRT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShowPane pane(80, 50, "");
        ASSERT_TRUE(pane.wait_for_show());
        ASSERT_EQ(kill(pane.show_pid(), c.sig), 0);
        // Dies of the signal itself once the terminal is back.
        ASSERT_TRUE(pane.wait_for_exit(std::to_string(128 + c.sig)));
        pane.expect_restored();
    }
}

// The state letter of /proc/<pid>/stat: 'T' while stopped.
static char process_state(pid_t pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
}

TEST(TerminalTmux, StopSignalRestoresAndContinueRepaints)
{
    REQUIRE_TMUX();
    PaneOptions options;
    options.own_group = true;
    ShowPane pane(80, 50, "", options);
    ASSERT_TRUE(pane.wait_for_show());
    const pid_t pid = pane.show_pid();

    ASSERT_EQ(kill(pid, SIGTSTP), 0);
    ASSERT_TRUE(ShowPane::wait_for([&] { return process_state(pid) == 'T'; })) << "not stopped";
    EXPECT_EQ(pane.display("#{alternate_on}"), "0");
    EXPECT_EQ(pane.display("#{cursor_flag}"), "1");
    EXPECT_FALSE(pane.tty_before().empty());
    EXPECT_EQ(pane.tty_now(), pane.tty_before()) << "tty settings while stopped";
    EXPECT_EQ(pane.capture(false).find("EXIT="), std::string::npos);

    // Stopped long enough that a frame clock counting it would jump.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_EQ(kill(pid, SIGCONT), 0);
    ASSERT_TRUE(ShowPane::wait_for([&] { return pane.display("#{alternate_on}") == "1"; }));
    EXPECT_EQ(pane.display("#{cursor_flag}"), "0");
    ASSERT_TRUE(ShowPane::wait_for([&] {
        return pane.capture(true).find("\x1b[") != std::string::npos;
    })) << "no repaint after SIGCONT";
    EXPECT_NE(pane.tty_now(), pane.tty_before()) << "raw mode not back";

    // Keeps running as a show after the resume, then Esc ends it normally.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_NE(process_state(pid), 'T');
    EXPECT_EQ(pane.display("#{alternate_on}"), "1");
    EXPECT_EQ(pane.capture(false).find("EXIT="), std::string::npos);
    pane.keys("Escape");
    ASSERT_TRUE(pane.wait_for_exit("0"));
    pane.expect_restored();
}

// A module that reaches the end position in about 13 s: speed 1 at tempo 255
// is 2.5 / 255 s a row, 37 orders of 32 rows and 122 rows of the last one.
static std::vector<uint8_t> fast_module()
{
    TinyIt module;
    module.speed = 1;
    module.tempo = 255;
    module.patterns[0].rows = 32;
    module.patterns[0].cells.push_back(tiny_it_note(0));
    tiny_it_reach_show_end(module);
    return write_tiny_it(module);
}

TEST(TerminalTmux, EndOfTheShowRestoresWithStatusZero)
{
    REQUIRE_TMUX();
    PaneOptions options;
    options.music = fast_module();
    ShowPane pane(80, 50, "", options);
    ASSERT_TRUE(pane.wait_for_show());
    // No key: only the end position ends the show with status 0.
    ASSERT_TRUE(pane.wait_for_exit("0", 40000)) << pane.capture(false);
    pane.expect_restored();
}

TEST(TerminalTmux, CtrlZRestoresAndFgResumes)
{
    REQUIRE_TMUX();
    PaneOptions options;
    options.interactive = true;
    ShowPane pane(80, 50, "", options);
    ASSERT_TRUE(pane.wait_for_show());
    pane.keys("C-z");
    ASSERT_TRUE(ShowPane::wait_for([&] { return pane.display("#{alternate_on}") == "0"; }));
    EXPECT_EQ(pane.display("#{cursor_flag}"), "1");

    pane.keys("'fg; echo EXIT=$?' Enter");
    ASSERT_TRUE(ShowPane::wait_for([&] { return pane.display("#{alternate_on}") == "1"; }));
    EXPECT_EQ(pane.display("#{cursor_flag}"), "0");
    EXPECT_NE(pane.capture(true).find("\x1b["), std::string::npos) << "no repaint after fg";

    pane.keys("Escape");
    ASSERT_TRUE(pane.wait_for_exit("0"));
    EXPECT_EQ(pane.display("#{alternate_on}"), "0");
    EXPECT_EQ(pane.display("#{cursor_flag}"), "1");
}

TEST(TerminalBinary, RefusesWithoutTerminalAndChangesNothing)
{
    ScopedDataDir dir;
    dir.link_real_data();
    std::string binary = (build_dir() / "tavrin").string();
    // Refused before anything loads: nothing on standard output, one line on standard error.
    std::string out = run_output("'" + binary + "' </dev/null 2>/dev/null; echo EXIT=$?");
    EXPECT_EQ(out, "EXIT=1\n");
    std::string err = run_output("'" + binary + "' </dev/null 2>&1 >/dev/null; echo EXIT=$?");
    EXPECT_EQ(err, "tavrin needs a terminal: standard input and output must both be a terminal\nEXIT=1\n");
}

TEST(TerminalTmux, ResizeRedrawsForTheNewSize)
{
    REQUIRE_TMUX();
    ShowPane pane(80, 50, "");
    ASSERT_TRUE(pane.wait_for_show());
    auto notice_shown = [&] { return pane.capture(false).find("at least 40x24") != std::string::npos; };
    EXPECT_FALSE(notice_shown());

    pane.tmux("resize-window -t show -x 30 -y 12");
    ASSERT_TRUE(ShowPane::wait_for(notice_shown)) << "no size notice after shrinking";

    pane.tmux("resize-window -t show -x 100 -y 60");
    ASSERT_TRUE(ShowPane::wait_for([&] { return !notice_shown(); })) << "notice stays after growing";
    EXPECT_EQ(pane.display("#{alternate_on}"), "1");
    EXPECT_EQ(pane.display("#{cursor_flag}"), "0");

    pane.keys("Escape");
    ASSERT_TRUE(pane.wait_for_exit("0"));
    pane.expect_restored();
}
