// The real binary's conventions: an unknown option is one line and status 2
// before anything else (words without a dash stay ignored), TERM=dumb is
// refused before loading, NO_COLOR turns the picture grey unless --color is
// given, and under TERM=linux the palette goes out and comes back in the
// Linux console's own codes (tmux panes, every byte the show writes).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "support/data_dir.h"
#include "support/process.h"
#include "support/pty.h"

namespace {

std::string binary()
{
    return (build_dir() / "tavrin").string();
}

// Standard output and standard error apart, and the status.
struct Streams {
    std::string out;
    std::string err;
    int status;
};

Streams run_binary(const std::string& args)
{
    ScopedDataDir dir;
    const std::string err_file = (dir.root() / "err").string();
    CommandResult r = run_command("'" + binary() + "' " + args + " </dev/null 2>'" + err_file + "'");
    std::ifstream f(err_file);
    std::string err((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    return {r.output, err, r.status};
}

TEST(CommandLine, UnknownOptionsAreOneLineWithStatusTwo)
{
    const struct {
        const char* args;
        const char* err;
    } cases[] = {
        {"--bogus", "tavrin: unknown option --bogus; see tavrin --help\n"},
        {"ascii -x", "tavrin: unknown option -x; see tavrin --help\n"},
        {"--version --colour=rgb", "tavrin: unknown option --colour=rgb; see tavrin --help\n"},
        {"--fps 0x10", "tavrin: --fps takes a whole number from 0 (unpaced) to 1000, not '0x10'; see tavrin --help\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Streams s = run_binary(c.args);
        EXPECT_EQ(s.status, 2);
        EXPECT_EQ(s.out, "");
        EXPECT_EQ(s.err, c.err);
    }
    // Words without a dash are still ignored, before and after the options.
    const Streams words = run_binary("foo --version bar");
    EXPECT_EQ(words.status, 0);
    EXPECT_EQ(words.out.rfind("tavrin ", 0), 0u) << words.out;
    EXPECT_EQ(words.err, "");
}

// On a terminal that cannot place the cursor: one line, status 1, nothing loaded.
TEST(CommandLine, DumbTerminalIsRefusedBeforeLoading)
{
    ScopedDataDir dir;
    dir.link_real_data();
    int master = -1;
    const pid_t pid = fork_on_pty(80, 24, &master);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("TERM", "dumb", 1);
        const std::string path = binary();
        execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const std::string out = read_to_end(master);
    int status = -1;
    waitpid(pid, &status, 0);
    close(master);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(out, "tavrin: this terminal (TERM=dumb) cannot place the cursor\r\n");
}

// A tmux server of our own with one 80 x 24 pane running env + the show from
// a folder with the generated data; the pane's output goes to a file.
class Pane {
public:
    explicit Pane(const std::string& command)
    {
        static int panes = 0;
        socket_ = "tavrin-cl-" + std::to_string(getpid()) + "-" + std::to_string(++panes);
        dir_.link_real_data();
        std::ofstream script(dir_.root() / "run.sh");
        script << "while [ ! -f go ]; do sleep 0.05; done\n"
               << command << "\necho EXIT=$?\nsleep 30\n";
        script.close();
        tmux("new-session -d -x 80 -y 24 -c '" + dir_.root().string() + "' -s show 'sh ./run.sh'");
        tmux("pipe-pane -O -t show 'cat > \"" + (dir_.root() / "bytes").string() + "\"'");
        std::ofstream(dir_.root() / "go") << "go\n";
    }
    ~Pane() { tmux("kill-server"); }

    std::string tmux(const std::string& command) const
    {
        return run_command("tmux -L " + socket_ + " -f /dev/null " + command + " 2>/dev/null").output;
    }

    std::string screen() const { return tmux("capture-pane -p -t show"); }

    std::string bytes() const
    {
        std::ifstream f(dir_.root() / "bytes", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }

    static bool wait_for(const std::function<bool()>& ready, int timeout_ms)
    {
        for (int waited = 0; waited < timeout_ms; waited += 20) {
            if (ready()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return ready();
    }

    // Waits for a picture (a second of frames), ends the show with Esc and
    // waits for its status.
    bool play_and_end(std::string* picture) const
    {
        if (!wait_for([&] { return tmux("display -p -t show '#{alternate_on}'") == "1\n"; }, 30000)) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        *picture = screen();
        tmux("send-keys -t show Escape");
        return wait_for([&] { return screen().find("EXIT=0") != std::string::npos; }, 10000);
    }

private:
    ScopedDataDir dir_;
    std::string socket_;
};

bool tmux_available()
{
    return std::system("tmux -V >/dev/null 2>&1") == 0;
}

// Whether the screen shows anything beyond printable ASCII (block and shade
// characters are three UTF-8 bytes each).
bool beyond_ascii(const std::string& screen)
{
    for (char c : screen) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return true;
        }
    }
    return false;
}

TEST(CommandLine, NoColorShowsGreyGlyphsUnlessColorIsGiven)
{
    if (!tmux_available()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    const struct {
        const char* command;
        bool grey;
    } cases[] = {
        {"NO_COLOR=1 ", true},
        {"NO_COLOR=1 --color 256", false},
        {"NO_COLOR= ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string command(c.command);
        const size_t space = command.find(' ');
        Pane pane(command.substr(0, space + 1) + "'" + binary() + "' " + command.substr(space + 1));
        std::string picture;
        ASSERT_TRUE(pane.play_and_end(&picture)) << pane.screen();
        EXPECT_EQ(!beyond_ascii(picture), c.grey) << picture;
    }
}

// TERM=linux: the 16 entries set with ESC ] P, given back with ESC ] R last
// thing before the main screen, and no OSC 4 or 104 anywhere.
TEST(CommandLine, LinuxConsolePaletteCodes)
{
    if (!tmux_available()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    Pane pane("TERM=linux '" + binary() + "'");
    std::string picture;
    ASSERT_TRUE(pane.play_and_end(&picture)) << pane.screen();
    const std::string bytes = pane.bytes();
    const std::string set =
        "\x1b]P0000000\x1b]P1AA0000\x1b]P200AA00\x1b]P3AA5500\x1b]P40000AA\x1b]P5AA00AA\x1b]P600AAAA"
        "\x1b]P7AAAAAA\x1b]P8555555\x1b]P9FF5555\x1b]PA55FF55\x1b]PBFFFF55\x1b]PC5555FF\x1b]PDFF55FF"
        "\x1b]PE55FFFF\x1b]PFFFFFFF";
    EXPECT_NE(bytes.find("\x1b[?7l" + set + "\x1b[?2026$p"), std::string::npos) << "set with the first questions";
    EXPECT_NE(bytes.find("\x1b]R\x1b[0m\x1b[2J\x1b[H\x1b[?7h\x1b[?25h\x1b[?1049l"), std::string::npos)
        << "given back at exit, before the clear";
    EXPECT_EQ(bytes.find("\x1b]4;"), std::string::npos);
    EXPECT_EQ(bytes.find("\x1b]104"), std::string::npos);
    EXPECT_EQ(pane.screen().find("approximate"), std::string::npos) << "no notice: the colours were exact";
}

}  // namespace
