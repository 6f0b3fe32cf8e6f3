// The real binary in a detached tmux pane: the screen switches, cursor and
// function keys and a long paste do not end the show, Esc (also right after
// the paste), q, Q, Ctrl+C, SIGTERM and the end of the music do, and every
// way out (crashes, deadly signals and stops included) leaves the terminal as
// it was (main screen, cursor, tty settings). And in a pseudo-terminal of the
// test's own: a terminal that stops reading, one left non-blocking by another
// program, and one that answers the start-up queries with a garbled reply.
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "support/data_dir.h"
#include "support/process.h"
#include "support/pty.h"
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
    // In a session of its own (setsid): no hang-up signal when the pane goes.
    bool setsid = false;
    // The show starts only once go() is called (after pipe_output, say).
    bool wait_for_go = false;
    // The script runs inside GNU screen (no alternate screen, no answer to OSC 4).
    bool inside_screen = false;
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
            write_data_manifest(dir_.root() / "data");
        }
        std::ofstream script(dir_.root() / "run.sh");
        script << "trap : INT\n"
               << "A=$(stty -g)\n"
               << "echo \"$A\" > tty_before\n"
               << (options.wait_for_go ? "while [ ! -f go ]; do sleep 0.05; done\n" : "")
               << (options.own_group ? OWN_GROUP_LAUNCHER : "") << (options.setsid ? "setsid " : "")
               << "sh -c 'echo $$ > pid; exec \"$0\" \"$@\"' '" << binary << "' " << args << "\n"
               << "S=$?\n"
               << "[ \"$A\" = \"$(stty -g)\" ] && echo TTY=same\n"
               << "echo EXIT=$S\n"
               << "sleep 30\n";
        script.close();
        std::string size = " -x " + std::to_string(cols) + " -y " + std::to_string(rows);
        std::string dir = " -c '" + dir_.root().string() + "'";
        if (options.inside_screen) {
            // A socket folder of its own: the shared one may not be ours to use.
            std::filesystem::create_directory(dir_.root() / "screens");
            std::filesystem::permissions(dir_.root() / "screens", std::filesystem::perms::owner_all);
            tmux("new-session -d" + size + dir + " -s show 'SCREENDIR=" + (dir_.root() / "screens").string() +
                 " screen -q -c /dev/null sh ./run.sh'");
            return;
        }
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

    std::filesystem::path dir() const { return dir_.root(); }

    // Copies every byte the pane's program writes to the file bytes.
    void pipe_output() const
    {
        tmux("pipe-pane -t show 'cat > \"" + (dir_.root() / "bytes").string() + "\"'");
    }

    std::string piped_bytes() const
    {
        std::ifstream f(dir_.root() / "bytes", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }

    void go() const { std::ofstream(dir_.root() / "go") << "go\n"; }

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

    // The show has drawn: its title is set and colour is on the screen (the
    // alternate screen comes on before the start-up questions are answered).
    bool wait_for_picture() const
    {
        return wait_for([&] {
            return display("#{pane_title}") == "tavrin - Alt+Enter please" &&
                   capture(true).find("\x1b[") != std::string::npos;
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

// A show in an 80 x 50 pane, sent sig: it ends with the given status and
// leaves the terminal as it found it.
static void expect_signal_ends_and_restores(int sig, const std::string& status)
{
    ShowPane pane(80, 50, "");
    ASSERT_TRUE(pane.wait_for_show());
    ASSERT_EQ(kill(pane.show_pid(), sig), 0);
    ASSERT_TRUE(pane.wait_for_exit(status));
    pane.expect_restored();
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
        EXPECT_TRUE(pane.wait_for_picture());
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

// q and Q end the show as Esc does (tmux and screen hold a bare Esc back).
TEST(TerminalTmux, QEndsTheShowLikeEsc)
{
    REQUIRE_TMUX();
    for (const char* key : {"q", "Q"}) {
        SCOPED_TRACE(key);
        ShowPane pane(80, 24, "");
        ASSERT_TRUE(pane.wait_for_show());
        pane.keys(key);
        ASSERT_TRUE(pane.wait_for_exit("0"));
        pane.expect_restored();
    }
}

// A paste (no q among it) does not end the show and does not hold up the
// Esc typed after it: 3,000 characters, and 10 MB, which the show must take
// in about as fast as the terminal sends it.
TEST(TerminalTmux, EscAfterAPasteEndsTheShowQuickly)
{
    REQUIRE_TMUX();
    struct Case {
        const char* name;
        size_t bytes;
        int within_ms;
    } cases[] = {
        {"3,000 characters", 3000, 1000},
        {"10 MB", 10000000, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        while (text.size() < c.bytes) {
            text += "Lorem ipsum dolor sit amet, consectetur adipiscing elit.\n";
        }
        text.resize(c.bytes);
        // Timed on a shared machine: a second try where the first was late.
        long took_ms = 0;
        for (int attempt = 0; attempt < 2; ++attempt) {
            ShowPane pane(80, 50, "");
            ASSERT_TRUE(pane.wait_for_show());
            const std::filesystem::path file = pane.dir() / "paste";
            std::ofstream(file, std::ios::binary) << text;
            pane.tmux("load-buffer -b paste '" + file.string() + "'");
            pane.tmux("paste-buffer -d -b paste -t show");
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ASSERT_EQ(pane.capture(false).find("EXIT="), std::string::npos) << "the paste ended the show";
            auto sent = std::chrono::steady_clock::now();
            pane.keys("Escape");
            ASSERT_TRUE(pane.wait_for_exit("0", 10000));
            took_ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::steady_clock::now() - sent).count());
            pane.expect_restored();
            if (took_ms <= c.within_ms) {
                break;
            }
        }
        EXPECT_LE(took_ms, c.within_ms) << "Esc waited behind the paste";
    }
}

TEST(TerminalTmux, TooSmallShowsTheSizeNeeded)
{
    REQUIRE_TMUX();
    ShowPane pane(30, 12, "");
    ASSERT_TRUE(pane.wait_for_show());
    ASSERT_TRUE(ShowPane::wait_for([&] {
        return pane.capture(false).find("needs 40x23, has 30x12") != std::string::npos;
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
        ASSERT_NO_FATAL_FAILURE(expect_signal_ends_and_restores(SIGTERM, "1"));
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
        ASSERT_NO_FATAL_FAILURE(expect_signal_ends_and_restores(SIGHUP, "1"));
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
        // Dies of the signal itself once the terminal is back.
        ASSERT_NO_FATAL_FAILURE(expect_signal_ends_and_restores(c.sig, std::to_string(128 + c.sig)));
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
    auto notice_shown = [&] { return pane.capture(false).find("needs 40x23, has 30x12") != std::string::npos; };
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

TEST(TerminalTmux, DeadlySignalsRestoreTheTerminal)
{
    REQUIRE_TMUX();
    const struct {
        const char* name;
        int sig;
    } cases[] = {
        {"SIGQUIT", SIGQUIT}, {"SIGPIPE", SIGPIPE},     {"SIGUSR1", SIGUSR1},
        {"SIGUSR2", SIGUSR2}, {"SIGALRM", SIGALRM},     {"SIGVTALRM", SIGVTALRM},
        {"SIGXCPU", SIGXCPU}, {"SIGXFSZ", SIGXFSZ},     {"SIGPROF", SIGPROF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Still dies of the signal, as it would have, once the terminal is back.
        ASSERT_NO_FATAL_FAILURE(expect_signal_ends_and_restores(c.sig, std::to_string(128 + c.sig)));
    }
}

TEST(TerminalTmux, PromptStartsOnItsOwnLineAfterTheShow)
{
    REQUIRE_TMUX();
    ShowPane pane(80, 50, "");
    ASSERT_TRUE(pane.wait_for_show());
    pane.keys("Escape");
    ASSERT_TRUE(pane.wait_for_exit("0"));
    // What the pane's script prints next starts a line of its own, right
    // below the start-up text, which ends in the last dot.
    std::string screen = pane.capture(false);
    size_t next = screen.find("TTY=same");
    ASSERT_NE(next, std::string::npos) << screen;
    ASSERT_GE(next, 2u);
    EXPECT_EQ(screen.substr(next - 2, 2), ".\n") << screen;
    EXPECT_NE(screen.find("loading."), std::string::npos) << screen;
}

TEST(TerminalTmux, NoSynchronizedUpdateCodesForATerminalThatDoesNotAnswer)
{
    REQUIRE_TMUX();
    // tmux 3.3a does not answer the mode 2026 query: every byte the show sends
    // goes to a file through pipe-pane.
    ShowPane pane(80, 50, "");
    std::filesystem::path bytes_file = pane.dir() / "bytes";
    pane.tmux("pipe-pane -O -t show 'cat > " + bytes_file.string() + "'");
    ASSERT_TRUE(pane.wait_for_show());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    pane.keys("Escape");
    ASSERT_TRUE(pane.wait_for_exit("0"));
    pane.expect_restored();
    std::ifstream f(bytes_file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_NE(bytes.find("\x1b[?1049h"), std::string::npos) << "the show's bytes were not caught";
    ASSERT_NE(bytes.find("\x1b[?2026$p"), std::string::npos) << "asked";
    EXPECT_EQ(bytes.find("\x1b[?2026h"), std::string::npos);
    EXPECT_EQ(bytes.find("\x1b[?2026l"), std::string::npos);
}

TEST(TerminalTmux, GoneTerminalEndsTheShow)
{
    REQUIRE_TMUX();
    PaneOptions options;
    options.setsid = true;
    ShowPane pane(80, 50, "", options);
    ASSERT_TRUE(pane.wait_for_show());
    const pid_t pid = pane.show_pid();
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_NE(process_state(pid), '?');
    // The server and its panes go; the show, in a session of its own, gets no hang-up.
    pane.tmux("kill-server");
    EXPECT_TRUE(ShowPane::wait_for([&] {
        char state = process_state(pid);
        return state == '?' || state == 'Z';
    }, 3000)) << "still running 3 s after its terminal went, state " << process_state(pid);
}

// The real show in a pseudo-terminal of the test's own, 80 x 50, from a
// directory with the generated data. In the child, setup() runs first and
// then either the show is exec'd or, with wrap set, run and waited for.
struct PtyShow {
    pid_t pid = -1;
    int master = -1;
    int slave = -1;  // kept open by the test: the terminal outlives the show
};

static PtyShow start_show_on_pty(bool keep_slave, const std::function<int(const char*)>& child)
{
    PtyShow show;
    show.pid = fork_on_pty(80, 50, &show.master);
    if (show.pid == 0) {
        std::string binary = (build_dir() / "tavrin").string();
        _exit(child(binary.c_str()));
    }
    if (show.pid > 0 && keep_slave) {
        show.slave = open(ptsname(show.master), O_RDWR | O_NOCTTY);
    }
    return show;
}

// Reads from the master until text appears (true) or timeout_ms pass.
static bool read_until(int master, std::string* out, const std::string& text, int timeout_ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    char buffer[4096];
    while (out->find(text) == std::string::npos) {
        int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        end - std::chrono::steady_clock::now()).count());
        if (left <= 0) {
            return false;
        }
        pollfd p = {master, POLLIN, 0};
        if (poll(&p, 1, left) <= 0) {
            continue;
        }
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) {
            return out->find(text) != std::string::npos;
        }
        out->append(buffer, static_cast<size_t>(n));
    }
    return true;
}

// waitpid for up to timeout_ms; false when the process is still running.
static bool wait_exit(pid_t pid, int* status, int timeout_ms)
{
    for (int waited = 0; waited <= timeout_ms; waited += 10) {
        if (waitpid(pid, status, WNOHANG) == pid) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(TerminalPty, OneSigtermEndsAShowWhoseTerminalStoppedReading)
{
    ScopedDataDir dir;
    dir.link_real_data();
    PtyShow show = start_show_on_pty(true, [](const char* binary) {
        execl(binary, binary, static_cast<char*>(nullptr));
        return 127;
    });
    ASSERT_GT(show.pid, 0);
    ASSERT_GE(show.slave, 0);
    std::string out;
    ASSERT_TRUE(read_until(show.master, &out, "\x1b[?1049h", 30000)) << out;
    // Nobody reads from here on: the frames fill the terminal's buffer.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_EQ(kill(show.pid, SIGTERM), 0);
    int status = -1;
    bool ended = wait_exit(show.pid, &status, 2000);
    if (!ended) {
        kill(show.pid, SIGKILL);
        waitpid(show.pid, &status, 0);
    }
    ASSERT_TRUE(ended) << "still running 2 s after one SIGTERM";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // The bytes may have been given up on; the tty settings were not.
    termios now = {};
    ASSERT_EQ(tcgetattr(show.slave, &now), 0);
    EXPECT_TRUE(now.c_lflag & ICANON);
    EXPECT_TRUE(now.c_lflag & ECHO);
    close(show.slave);
    close(show.master);
}

// Reads whatever the master holds until it has been quiet for quiet_ms.
static void drain_quiet(int master, std::string* out, int quiet_ms)
{
    char buffer[65536];
    pollfd p = {master, POLLIN, 0};
    while (poll(&p, 1, quiet_ms) > 0) {
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) {
            return;
        }
        out->append(buffer, static_cast<size_t>(n));
    }
}

// The leave bytes of a show whose terminal answered no colour and no device
// attributes: every palette entry reset, no title to pop.
static std::string leave_unanswered()
{
    std::string leave = "\x1b[0m\x1b[2J\x1b[H\x1b]104\x1b\\";
    for (int n = 0; n < 16; ++n) {
        leave += "\x1b]104;" + std::to_string(n) + "\x1b\\";
    }
    return leave + "\x1b[?7h\x1b[?25h\x1b[?1049l";
}

// A terminal that stops reading in the middle of a frame: the keys typed
// into it are still read (Esc and q end the show within a second, the tty
// settings restored), and where the terminal reads again at once, the frame
// is finished before the leave bytes. A signal that cuts the frame (a quit,
// a stop) cancels the cut sequence with CAN right before the leave bytes, and
// after a stop the show goes on with a whole new frame, never the cut one's rest.
TEST(TerminalPty, KeysAndSignalsGetThroughToAShowWhoseTerminalStoppedReading)
{
    ScopedDataDir dir;
    dir.link_real_data();
    struct Case {
        const char* name;
        std::string key;  // typed, or empty: sig is sent
        int sig;
        bool read_again;  // the terminal reads again right after the key or signal
        int status;       // -1: the show goes on (a stop), Esc ends it later
        // CAN right before the leave bytes: 1 always, 0 never (the frame was
        // finished), -1 either (the frame may go out whole before the quit is seen).
        int cancelled;
    } cases[] = {
        {"Esc, never read again", "\x1b", 0, false, 0, 0},
        {"q, never read again", "q", 0, false, 0, 0},
        {"Esc, read again at once", "\x1b", 0, true, 0, 0},
        {"SIGTERM, read again at once", "", SIGTERM, true, 1, -1},
        {"SIGTSTP, read again at once", "", SIGTSTP, true, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PtyShow show = start_show_on_pty(true, [](const char* binary) {
            setenv("TERM", "xterm-256color", 1);  // 256 colours: no notice after the show
            unsetenv("COLORTERM");
            execl(binary, binary, static_cast<char*>(nullptr));
            return 127;
        });
        ASSERT_GT(show.pid, 0);
        ASSERT_GE(show.slave, 0);
        std::string out;
        ASSERT_TRUE(read_until(show.master, &out, "\x1b[?1049h", 30000)) << out;
        ASSERT_TRUE(read_until(show.master, &out, "\x1b[2J", 5000)) << "no frame";
        // Nobody reads from here on: the frames fill the terminal's buffer.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        const size_t stalled_at = out.size();
        auto sent = std::chrono::steady_clock::now();
        if (!c.key.empty()) {
            ASSERT_EQ(write(show.master, c.key.data(), c.key.size()), static_cast<ssize_t>(c.key.size()));
        } else {
            ASSERT_EQ(kill(show.pid, c.sig), 0);
        }
        int status = -1;
        bool ended = false;
        while (!ended && std::chrono::steady_clock::now() - sent < std::chrono::seconds(3)) {
            if (c.read_again) {
                drain_quiet(show.master, &out, 10);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            ended = waitpid(show.pid, &status, WNOHANG) == show.pid;
            if (c.status < 0 && std::chrono::steady_clock::now() - sent > std::chrono::milliseconds(1500)) {
                break;  // stopped and continued: the show goes on
            }
        }
        auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
        if (c.status < 0) {
            EXPECT_FALSE(ended) << "a stop ended the show";
            ASSERT_EQ(write(show.master, "\x1b", 1), 1);
            sent = std::chrono::steady_clock::now();
            while (!ended && std::chrono::steady_clock::now() - sent < std::chrono::seconds(3)) {
                drain_quiet(show.master, &out, 10);
                ended = waitpid(show.pid, &status, WNOHANG) == show.pid;
            }
        }
        if (!ended) {
            kill(show.pid, SIGKILL);
            waitpid(show.pid, &status, 0);
        }
        drain_quiet(show.master, &out, 100);
        if (!ended) {
            ADD_FAILURE() << "still running 3 s after the key or signal";
            close(show.slave);
            close(show.master);
            continue;
        }
        if (c.status >= 0) {
            EXPECT_LE(took.count(), 1000) << "the key or signal waited for the terminal";
        }
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status < 0 ? 0 : c.status);
        termios now = {};
        ASSERT_EQ(tcgetattr(show.slave, &now), 0);
        EXPECT_TRUE(now.c_lflag & ICANON);
        EXPECT_TRUE(now.c_lflag & ECHO);
        close(show.slave);
        close(show.master);
        if (!c.read_again) {
            continue;
        }
        const std::string leave = leave_unanswered();
        const size_t first_leave = out.find(leave, stalled_at > 64 ? stalled_at - 64 : 0);
        ASSERT_NE(first_leave, std::string::npos) << "the leave bytes never came whole";
        const bool can = first_leave > 0 && out[first_leave - 1] == '\x18';
        if (c.cancelled >= 0) {
            EXPECT_EQ(can, c.cancelled == 1)
                << "before the leave bytes: " << out.substr(first_leave > 40 ? first_leave - 40 : 0, 40);
        }
        EXPECT_EQ(out.substr(out.size() - leave.size()), leave) << "the leave bytes last";
        if (c.status < 0) {
            // Back on the show's screen: a new frame from its start, nothing of the cut one.
            const std::string enter = "\x1b[?1049h\x1b[?25l\x1b[?7l";
            const size_t again = out.find(enter, first_leave);
            ASSERT_NE(again, std::string::npos);
            // (256 colours: no palette in the enter bytes, and no synchronized updates.)
            EXPECT_EQ(out.substr(again + enter.size(), 6), "\x1b[?25l")
                << "not a frame's start: " << out.substr(again + enter.size(), 40);
        }
    }
}

TEST(TerminalPty, NonBlockingTerminalGetsEveryFrameAndTheFullRestore)
{
    ScopedDataDir dir;
    dir.link_real_data();
    // Another program left the shared terminal non-blocking. The child runs
    // the show and then says whether the flags came back as it found them.
    PtyShow show = start_show_on_pty(false, [](const char* binary) {
        // 24-bit colour, so no palette answers are needed and no colour notice follows the show.
        setenv("COLORTERM", "truecolor", 1);
        int before = fcntl(0, F_GETFL) | O_NONBLOCK;
        fcntl(0, F_SETFL, before);
        pid_t pid = fork();
        if (pid == 0) {
            execl(binary, binary, static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = -1;
        waitpid(pid, &status, 0);
        std::string line = fcntl(0, F_GETFL) == before ? "\nFLAGS=same\n" : "\nFLAGS=changed\n";
        for (size_t done = 0; done < line.size();) {
            ssize_t n = write(1, line.data() + done, line.size() - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
            }
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    });
    ASSERT_GT(show.pid, 0);
    std::string out;
    // A terminal with synchronized updates, so each frame's end is visible.
    ASSERT_TRUE(read_until(show.master, &out, "\x1b[16t\x1b[c", 30000)) << out;
    ASSERT_EQ(write(show.master, "\x1b[?2026;2$y\x1b[?62c", 17), 17);
    // A slow reader: small reads with pauses, so the show meets a full terminal.
    char buffer[1024];
    size_t frames = 0;
    size_t counted_to = 0;
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (frames < 20 && std::chrono::steady_clock::now() < give_up) {
        pollfd p = {show.master, POLLIN, 0};
        ssize_t n = poll(&p, 1, 100) > 0 ? read(show.master, buffer, sizeof buffer) : 0;
        if (n > 0) {
            out.append(buffer, static_cast<size_t>(n));
        }
        for (size_t at = out.find("\x1b[?2026l", counted_to); at != std::string::npos;
             at = out.find("\x1b[?2026l", at + 1)) {
            ++frames;
            counted_to = at + 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_GE(frames, 20u) << "the show did not get going";
    ASSERT_EQ(write(show.master, "\x1b", 1), 1);
    read_until(show.master, &out, "FLAGS=", 20000);
    read_until(show.master, &out, "\x01 nothing", 2000);  // the rest, up to the end
    int status = -1;
    ASSERT_TRUE(wait_exit(show.pid, &status, 5000));
    close(show.master);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(out.find("FLAGS=same"), std::string::npos) << "file status flags not as found";

    size_t report = out.rfind("\r\nFLAGS=");
    ASSERT_NE(report, std::string::npos);
    std::string shown = out.substr(0, report);
    // The status question after each frame (asked for 2 s of no answer) is no part of it.
    for (size_t at = shown.find("\x1b[5n"); at != std::string::npos; at = shown.find("\x1b[5n", at)) {
        shown.erase(at, 4);
    }
    // The last frame's end, then the leave bytes: the palette was set and not
    // answered for, so every entry is reset, one by one after all at once.
    std::string leave = "\x1b[?2026l\x1b[0m\x1b[2J\x1b[H\x1b]104\x1b\\";
    for (int n = 0; n < 16; ++n) {
        leave += "\x1b]104;" + std::to_string(n) + "\x1b\\";
    }
    leave += "\x1b[?7h\x1b[?25h\x1b[?1049l\x1b[23;0t";
    ASSERT_GE(shown.size(), leave.size());
    EXPECT_EQ(shown.substr(shown.size() - leave.size()), leave) << "the restore bytes, whole and last";
    // Every frame whole: begins and ends pair up, in order, none cut off.
    size_t depth = 0;
    size_t begins = 0;
    for (size_t at = shown.find("\x1b[?2026"); at != std::string::npos; at = shown.find("\x1b[?2026", at + 1)) {
        char kind = shown[at + 7];
        if (kind == 'h') {
            ++begins;
            EXPECT_EQ(depth, 0u) << "a frame began inside another at " << at;
            depth = 1;
        } else if (kind == 'l') {
            depth = 0;
        }
    }
    EXPECT_GE(begins, 20u);
    EXPECT_EQ(shown.find('\x18'), std::string::npos) << "no frame was cut off";
}

// A terminal that answers the start-up queries with a garbled reply: 64 KiB
// of noise in a string (q and Q among it) and in a parameter list, a cell
// size with a 5,000-digit parameter, then the device attributes. The show
// runs, and an Esc typed after all that ends it within a second.
TEST(TerminalPty, EscAfterAGarbledStartUpReplyEndsWithinASecond)
{
    ScopedDataDir dir;
    dir.link_real_data();
    PtyShow show = start_show_on_pty(false, [](const char* binary) {
        execl(binary, binary, static_cast<char*>(nullptr));
        return 127;
    });
    ASSERT_GT(show.pid, 0);
    std::string out;
    ASSERT_TRUE(read_until(show.master, &out, "\x1b[16t\x1b[c", 30000)) << out;
    std::string reply = "\x1b]";
    for (int i = 0; i < 32768; ++i) {
        // Every byte value but the string's ends (BEL, ESC) and those the tty
        // itself turns into signals (Ctrl+C, Ctrl+backslash, Ctrl+Z): controls and UTF-8 included.
        auto b = static_cast<char>((i * 131 + 7) & 0xff);
        const bool special = b == '\x07' || b == '\x1b' || b == '\x03' || b == '\x1c' || b == '\x1a';
        reply += special ? 'q' : b;
    }
    reply += "\x1b\\\x1b[?2026;";
    while (reply.size() < 65536) {
        reply += "9;:<=>?";  // parameter bytes only: a final byte would end it
    }
    reply += "$y\x1b[6;" + std::string(5000, '7') + ";8t\x1b[?62;22c";
    // Written while the show's output is read, so neither side waits on the
    // other; given up after 10 s, should the show stop reading.
    fcntl(show.master, F_SETFL, fcntl(show.master, F_GETFL) | O_NONBLOCK);
    std::thread writer([&] {
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (size_t done = 0; done < reply.size() && std::chrono::steady_clock::now() < give_up;) {
            pollfd p = {show.master, POLLOUT, 0};
            if (poll(&p, 1, 100) <= 0) {
                continue;
            }
            ssize_t n = write(show.master, reply.data() + done, reply.size() - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
            } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
                break;
            }
        }
    });
    auto drain_for = [&](int ms) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        char buffer[4096];
        while (std::chrono::steady_clock::now() < end) {
            pollfd p = {show.master, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0) {
                continue;
            }
            ssize_t n = read(show.master, buffer, sizeof buffer);
            if (n <= 0) {
                return;
            }
            out.append(buffer, static_cast<size_t>(n));
        }
    };
    drain_for(1500);
    writer.join();
    int status = -1;
    ASSERT_FALSE(wait_exit(show.pid, &status, 0))
        << "the reply ended the show, status " << status << ": " << out.substr(out.size() > 300 ? out.size() - 300 : 0);
    ASSERT_EQ(write(show.master, "\x1b", 1), 1);
    auto sent = std::chrono::steady_clock::now();
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() - sent < std::chrono::seconds(5)) {
        drain_for(20);
        ended = waitpid(show.pid, &status, WNOHANG) == show.pid;
    }
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
    if (!ended) {
        kill(show.pid, SIGKILL);
        waitpid(show.pid, &status, 0);
    }
    close(show.master);
    ASSERT_TRUE(ended) << "still running 5 s after Esc";
    EXPECT_LE(took.count(), 1000) << "Esc waited behind the reply";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The terminal columns the show prints picture cells into once on its own
// screen: a small model of the cursor (CUP, CUF, printed characters; OSC
// skipped), leaving out the border's spaces (printed with the clear's SGR,
// which starts with 0 and sets the black background).
struct ColumnSpan {
    int first = -1;
    int last = -1;
    int width() const { return first < 0 ? 0 : last - first + 1; }
};

static ColumnSpan printed_columns(const std::string& bytes)
{
    ColumnSpan span;
    size_t i = bytes.find("\x1b[?1049h");
    if (i == std::string::npos) {
        return span;
    }
    int x = 0;
    bool border_pen = false;
    while (i < bytes.size()) {
        auto b = static_cast<uint8_t>(bytes[i]);
        if (b == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == ']') {
            size_t end = bytes.find("\x1b\\", i);
            i = end == std::string::npos ? bytes.size() : end + 2;
        } else if (b == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            size_t j = i + 2;
            std::vector<int> params(1, 0);
            while (j < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[j])) ||
                                        bytes[j] == ';' || bytes[j] == '?')) {
                if (bytes[j] == ';') {
                    params.push_back(0);
                } else if (bytes[j] != '?') {
                    params.back() = params.back() * 10 + (bytes[j] - '0');
                }
                ++j;
            }
            while (j < bytes.size() && bytes[j] >= 0x20 && bytes[j] <= 0x2f) {
                ++j;  // intermediate bytes, as in the "$p" of a mode query
            }
            if (j < bytes.size() && bytes[j] == 'H') {
                x = (params.size() > 1 && params[1] > 0 ? params[1] : 1) - 1;
            } else if (j < bytes.size() && bytes[j] == 'b') {
                // REP: the character before it again, a picture cell unless a border space.
                const int repeats = params[0] > 0 ? params[0] : 1;
                if (!(border_pen && i > 0 && bytes[i - 1] == ' ')) {
                    span.first = span.first < 0 || x < span.first ? x : span.first;
                    span.last = x + repeats - 1 > span.last ? x + repeats - 1 : span.last;
                }
                x += repeats;
            } else if (j < bytes.size() && bytes[j] == 'C') {
                x += params[0] > 0 ? params[0] : 1;
            } else if (j < bytes.size() && bytes[j] == 'm') {
                border_pen = params.size() >= 2 && params[0] == 0;
            }
            i = j + 1;
        } else if (b == '\r') {
            x = 0;  // CR LF: the next row's first column
            ++i;
        } else if (b < 0x20) {
            ++i;
        } else if (border_pen && b == ' ') {
            ++x;
            ++i;
        } else {
            span.first = span.first < 0 || x < span.first ? x : span.first;
            span.last = x > span.last ? x : span.last;
            ++x;
            i += b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        }
    }
    return span;
}

// The layout keeps picture pixels near square in tmux (which gives its panes
// cells twice as tall as wide): the picture fills the width of an 80x24
// window (and of the 80x23 pane tmux leaves under its status line in an
// 80x24 terminal) in pixel pairs and of a 170x52 one in double width, and no cell
// relies on the font's full block glyph, neither in the bytes nor on screen.
TEST(TerminalTmux, PictureSpansTheWindowWithoutBlockGlyphs)
{
    REQUIRE_TMUX();
    const struct {
        const char* name;
        int cols, rows;
        int min_columns;
    } cases[] = {
        {"80x24", 80, 24, 76},
        {"80x23", 80, 23, 76},
        {"170x52", 170, 52, 156},
        {"80x50", 80, 50, 76},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PaneOptions options;
        options.wait_for_go = true;
        ShowPane pane(c.cols, c.rows, "", options);
        pane.pipe_output();
        pane.go();
        ASSERT_TRUE(pane.wait_for_show());
        ASSERT_TRUE(ShowPane::wait_for([&] {
            return printed_columns(pane.piped_bytes()).width() >= c.min_columns;
        })) << "columns printed: " << printed_columns(pane.piped_bytes()).width();
        ColumnSpan span = printed_columns(pane.piped_bytes());
        EXPECT_LE(span.last, c.cols - 1);
        EXPECT_EQ(span.first, c.cols - 1 - span.last) << "not centred";
        EXPECT_EQ(pane.piped_bytes().find("\xe2\x96\x88"), std::string::npos) << "full block sent";
        EXPECT_EQ(pane.capture(false).find("\xe2\x96\x88"), std::string::npos) << "full block shown";
        EXPECT_EQ(pane.capture(false).find("needs"), std::string::npos) << "a notice, not the picture";
        pane.keys("Escape");
        ASSERT_TRUE(pane.wait_for_exit("0"));
        pane.expect_restored();
    }
}

// GNU screen keeps no alternate screen by default: the show clears its
// screen before leaving, so after Esc no frame is left behind, only the
// start-up text and what the script prints next; while it runs, the rows
// outside the picture are black, not the outer terminal's default.
TEST(TerminalTmux, GnuScreenLeavesNoFrameBehind)
{
    REQUIRE_TMUX();
    if (std::system("screen -v >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "GNU screen is not installed";
    }
    PaneOptions options;
    options.inside_screen = true;
    ShowPane pane(80, 30, "", options);
    ASSERT_TRUE(ShowPane::wait_for([&] { return pane.show_pid() > 0; }));
    // The picture: pairs (80x25) centred in 30 rows, rows 1-2 and 28-30 border.
    ASSERT_TRUE(ShowPane::wait_for([&] { return pane.capture(false).find("\xe2\x96") != std::string::npos; }))
        << pane.capture(false);
    std::string screen = pane.capture(true);
    size_t first_row_end = screen.find('\n');
    ASSERT_NE(first_row_end, std::string::npos);
    EXPECT_NE(screen.substr(0, first_row_end).find("40m"), std::string::npos)
        << "the border row is painted black: " << screen.substr(0, first_row_end);
    // Esc reaches the show through screen's escape delay.
    pane.keys("Escape");
    ASSERT_TRUE(pane.wait_for_exit("0", 8000)) << pane.capture(false);
    std::string after = pane.capture(true);
    EXPECT_EQ(after.find("\xe2\x96"), std::string::npos) << "shade cells left on screen:\n" << after;
    EXPECT_EQ(after.find("4;"), std::string::npos) << "colours left on screen:\n" << after;
    EXPECT_NE(pane.capture(false).find("TTY=same"), std::string::npos);
}
