// The real binary in a detached tmux pane: the screen switches, cursor and
// function keys do not end the show, Esc, Ctrl+C and SIGTERM do, and every
// way out leaves the terminal as it was (main screen, cursor, tty settings).
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <sys/types.h>
#include <unistd.h>

#include "support/data_dir.h"
#include "support/process.h"

static std::string run_output(const std::string& command)
{
    return run_command(command).output;
}

static bool tmux_available()
{
    return std::system("tmux -V >/dev/null 2>&1") == 0;
}

// One tmux server of our own, with one pane running the show from an empty
// directory. The pane prints TTY=same when the tty settings came back
// unchanged and EXIT=<status> when the show ended.
class ShowPane {
public:
    // interactive: the show is started from an interactive shell with job
    // control (for Ctrl+Z and fg) instead of a script.
    ShowPane(int cols, int rows, const std::string& args, bool interactive = false)
    {
        static int panes = 0;
        socket_ = "tavrin-test-" + std::to_string(getpid()) + "-" + std::to_string(++panes);
        std::string binary = (build_dir() / "tavrin").string();
        dir_.link_real_data();
        std::ofstream script(dir_.root() / "run.sh");
        script << "trap : INT\n"
               << "A=$(stty -g)\n"
               << "sh -c 'echo $$ > pid; exec \"$0\" \"$@\"' '" << binary << "' " << args << "\n"
               << "S=$?\n"
               << "[ \"$A\" = \"$(stty -g)\" ] && echo TTY=same\n"
               << "echo EXIT=$S\n"
               << "sleep 30\n";
        script.close();
        std::string size = " -x " + std::to_string(cols) + " -y " + std::to_string(rows);
        std::string dir = " -c '" + dir_.root().string() + "'";
        if (!interactive) {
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

    bool wait_for_exit(const std::string& status) const
    {
        return wait_for([&] { return capture(false).find("EXIT=" + status) != std::string::npos; });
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
    ShowPane pane(80, 50, "");
    ASSERT_TRUE(pane.wait_for_show());
    ASSERT_EQ(kill(pane.show_pid(), SIGSEGV), 0);
    ASSERT_TRUE(pane.wait_for_exit(std::to_string(128 + SIGSEGV)));
    pane.expect_restored();
}

TEST(TerminalTmux, CtrlZRestoresAndFgResumes)
{
    REQUIRE_TMUX();
    ShowPane pane(80, 50, "", true);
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
    std::string out = run_output("'" + binary + "' </dev/null 2>&1; echo EXIT=$?");
    // Loading and its dots (a silent-audio notice may come between), then the refusal.
    EXPECT_EQ(out.rfind("loading", 0), 0u) << out;
    const std::string refusal =
        "tavrin needs a terminal: standard input and output must both be a terminal\nEXIT=1\n";
    ASSERT_GE(out.size(), refusal.size());
    EXPECT_EQ(out.substr(out.size() - refusal.size()), refusal) << out;
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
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
