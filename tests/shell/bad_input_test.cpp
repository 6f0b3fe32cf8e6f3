// Bad input, through the real binary in a real terminal (tmux): a missing,
// empty, truncated, garbage or wrong-size asset, a directory, FIFO, device or
// huge sparse file in its place, or a bad music file, gives one line on
// standard error naming the file and what is wrong, status 1, and a terminal
// that never switched (no escape sequence written, tty settings unchanged);
// standard output holds only "loading" and the dots.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/data_dir.h"
#include "support/process.h"
#include "support/tiny_it.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> read_bytes(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void write_bytes(const fs::path& p, const std::vector<uint8_t>& bytes)
{
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Deterministic garbage of the same length.
std::vector<uint8_t> garbage(size_t size)
{
    std::vector<uint8_t> out(size);
    uint32_t x = 0x12345678;
    for (uint8_t& b : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<uint8_t>(x);
    }
    return out;
}

using Mutation = std::function<void(const fs::path& data)>;

Mutation remove_file(const std::string& name)
{
    return [name](const fs::path& d) { fs::remove(d / name); };
}

Mutation empty_file(const std::string& name)
{
    return [name](const fs::path& d) { write_bytes(d / name, {}); };
}

Mutation truncate_file(const std::string& name)
{
    return [name](const fs::path& d) {
        std::vector<uint8_t> b = read_bytes(d / name);
        b.resize(b.size() / 2);
        write_bytes(d / name, b);
    };
}

Mutation garbage_file(const std::string& name)
{
    return [name](const fs::path& d) { write_bytes(d / name, garbage(fs::file_size(d / name))); };
}

// One letter of a text line changed: the same size, still a valid file.
Mutation change_one_byte(const std::string& name)
{
    return [name](const fs::path& d) {
        std::vector<uint8_t> b = read_bytes(d / name);
        for (uint8_t& c : b) {
            if ((c >= 'a' && c < 'z') || (c >= 'A' && c < 'Z')) {
                ++c;
                break;
            }
        }
        write_bytes(d / name, b);
    };
}

Mutation copy_over(const std::string& from, const std::string& name)
{
    return [from, name](const fs::path& d) { fs::copy_file(d / from, d / name, fs::copy_options::overwrite_existing); };
}

// Runs build/tavrin in a fresh tmux pane inside dir, recording every byte it
// writes to the terminal. Returns what the pane showed and the bytes.
struct PaneRun {
    std::string screen;
    std::string bytes;
    std::string err;   // what the show wrote to standard error
    long ms = -1;      // from start to exit
    bool finished = false;

    // What the show wrote to standard output, as the pane shows it.
    std::string out() const { return screen.substr(0, screen.find("\nERR-BEGIN")); }
};

// Standard output holds "loading" and dots only (and the line break before
// the error lines); standard error holds the error lines, one per problem,
// besides a notice that sound is off.
void expect_streams_split(const PaneRun& r)
{
    std::string out = r.out();
    while (!out.empty() && out.back() == '\n') {
        out.pop_back();
    }
    EXPECT_EQ(out.rfind("loading", 0), 0u) << out;
    EXPECT_EQ(out.find_first_not_of('.', 7), std::string::npos) << "stdout: " << out;
    std::string lines;
    size_t start = 0;
    while (start < r.err.size()) {
        size_t end = r.err.find('\n', start);
        end = end == std::string::npos ? r.err.size() : end + 1;
        std::string line = r.err.substr(start, end - start);
        if (line != "\n" && line.rfind("running silently: ", 0) != 0) {
            lines += line;
        }
        start = end;
    }
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << "stderr: " << r.err;
}

PaneRun run_in_tmux(const fs::path& dir)
{
    static int runs = 0;
    const std::string socket = "tavrin-bad-" + std::to_string(getpid()) + "-" + std::to_string(++runs);
    const std::string tmux = "tmux -L " + socket + " -f /dev/null ";
    {
        std::ofstream script(dir / "run.sh");
        script << "while [ ! -f go ]; do sleep 0.02; done\n"
               << "A=$(stty -g)\n"
               << "T0=$(date +%s%N)\n"
               << shell_quote((build_dir() / "tavrin").string()) << " 2>err\n"
               << "S=$?\n"
               << "T1=$(date +%s%N)\n"
               << "echo; echo ERR-BEGIN; cat err\n"
               << "[ \"$A\" = \"$(stty -g)\" ] && echo TTY=same\n"
               << "echo MS=$(( (T1 - T0) / 1000000 ))\n"
               << "echo EXIT=$S\n"
               << "sleep 30\n";
    }
    run_command(tmux + "new-session -d -x 120 -y 40 -c " + shell_quote(dir.string()) + " -s bad 'sh ./run.sh'");
    run_command(tmux + "pipe-pane -t bad -o " + shell_quote("cat > " + shell_quote((dir / "bytes").string())));
    std::ofstream(dir / "go") << "";

    PaneRun r;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        r.screen = run_command(tmux + "capture-pane -p -t bad -S -1000").output;
        if (r.screen.find("EXIT=") != std::string::npos) {
            r.finished = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    run_command(tmux + "pipe-pane -t bad");
    run_command(tmux + "kill-server");
    std::vector<uint8_t> b = read_bytes(dir / "bytes");
    r.bytes.assign(b.begin(), b.end());
    std::vector<uint8_t> e = read_bytes(dir / "err");
    r.err.assign(e.begin(), e.end());
    const size_t ms = r.screen.find("MS=");
    if (ms != std::string::npos) {
        r.ms = std::stol(r.screen.substr(ms + 3));
    }
    return r;
}

// A copy of the generated data in dir, changed by mutate, and the show run on it.
PaneRun run_on_changed_data(const ScopedDataDir& dir, const Mutation& mutate)
{
    for (const fs::directory_entry& e : fs::directory_iterator(repo_root() / "data")) {
        fs::copy_file(e.path(), dir.root() / "data" / e.path().filename());
    }
    mutate(dir.root() / "data");
    return run_in_tmux(dir.root());
}

// The show ended with status 1, left the tty settings as they were, split its
// streams, and wrote plain text only: everything before the pane's own lines
// came from the show. False when the run never finished.
bool expect_refused_before_switching(const PaneRun& r)
{
    EXPECT_TRUE(r.finished) << r.screen;
    if (!r.finished) {
        return false;
    }
    EXPECT_NE(r.screen.find("EXIT=1"), std::string::npos) << r.screen;
    EXPECT_NE(r.screen.find("TTY=same"), std::string::npos) << r.screen;
    expect_streams_split(r);
    std::string show_bytes = r.bytes.substr(0, r.bytes.find("TTY=same"));
    EXPECT_EQ(show_bytes.find('\x1b'), std::string::npos) << "the show wrote escape sequences";
    return true;
}

// Skips the test without tmux; fails it without the generated data.
#define REQUIRE_TMUX_AND_DATA()                                           \
    if (run_command("tmux -V >/dev/null 2>&1").status != 0) {             \
        GTEST_SKIP() << "tmux is not installed";                          \
    }                                                                     \
    ASSERT_TRUE(fs::exists(repo_root() / "data" / "tavrin.mo3"))          \
        << "data/ is generated by ./test.sh (build/tavrin-assets data)"

struct Case {
    const char* name;
    Mutation mutate;
    std::string expected;  // a line of the output starts with this
};

}  // namespace

TEST(BadInput, EveryKindOfBadAssetIsNamedBeforeTheTerminalSwitches)
{
    REQUIRE_TMUX_AND_DATA();

    TinyIt short_song;  // one order: never reaches the end of the show
    const std::vector<uint8_t> short_module = write_tiny_it(short_song);
    const uintmax_t music_size = fs::file_size(repo_root() / "data" / "tavrin.mo3");

    const std::vector<Case> cases = {
        {"data missing", [](const fs::path& d) { fs::remove_all(d); }, "tavrin: no data folder: neither ./data nor "},
        {"font missing", remove_file("font.pcx"), "error data/font.pcx: cannot be opened"},
        {"picture empty", empty_file("green3.pcx"), "data/green3.pcx: too short"},
        {"picture truncated", truncate_file("vrom.pcx"), "data/vrom.pcx: "},
        {"texture garbage", garbage_file("envi3.pcx"), "data/envi3.pcx: "},
        {"sprite of the wrong size", copy_over("vrom.pcx", "flare2.pcx"), "data/flare2.pcx: is 80 x 50, needs 32 x 32"},
        {"strip of the wrong size", copy_over("vrom.pcx", "welcome2.pcx"), "data/welcome2.pcx: is 80 x 50, needs 864 x 12"},
        {"model missing", remove_file("pallo.3ds"), "data/pallo.3ds: "},
        {"model empty", empty_file("tolppa.3ds"), "data/tolppa.3ds: "},
        {"model truncated", truncate_file("joku.3ds"), "data/joku.3ds: "},
        {"model garbage", garbage_file("pallo.3ds"), "data/pallo.3ds: "},
        {"room missing", remove_file("konehuone.3ds.ork"), "data/konehuone.3ds.ork"},
        {"room empty", empty_file("konehuone.3ds.ork"), "data/konehuone.3ds.ork"},
        {"room truncated", truncate_file("konehuone.3ds.ork"), "data/konehuone.3ds.ork"},
        {"room garbage", garbage_file("konehuone.3ds.ork"), "data/konehuone.3ds.ork"},
        {"text missing", remove_file("text2.txt"), "data/text2.txt: "},
        {"text too short", truncate_file("text2.txt"), "data/text2.txt: "},
        {"music missing", remove_file("tavrin.mo3"), "Error(3): Can't play the file: data/tavrin.mo3 cannot be opened"},
        {"music empty", empty_file("tavrin.mo3"), "Error(4): Can't play the file: data/tavrin.mo3 is empty"},
        {"music not a module", copy_over("vrom.pcx", "tavrin.mo3"), "Error(5): Can't play the file: data/tavrin.mo3 is no module"},
        // What every loader takes but is not the show's data: the manifest's sizes and SHA-256 tell.
        {"music cut in half (it still plays)", truncate_file("tavrin.mo3"),
         "data/tavrin.mo3: is " + std::to_string(music_size / 2) + " bytes, not " + std::to_string(music_size) +
             " as data/manifest.txt says (cut or changed)"},
        {"text changed in place", change_one_byte("text2.txt"),
         "data/text2.txt: changed (its SHA-256 is not the one data/manifest.txt gives)"},
        {"manifest missing", remove_file("manifest.txt"), "data/manifest.txt: cannot be opened"},
        {"music without the end position",
         [&short_module](const fs::path& d) { write_bytes(d / "tavrin.mo3", short_module); },
         "Error(6): Can't play the file: it never reaches order 37, row 122"},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedDataDir dir;
        PaneRun r = run_on_changed_data(dir, c.mutate);
        if (!expect_refused_before_switching(r)) {
            continue;
        }
        EXPECT_EQ(r.screen.rfind("loading", 0), 0u) << r.screen;
        EXPECT_NE(r.screen.find("\n" + c.expected), std::string::npos) << r.screen;
    }
}

namespace {

Mutation make_directory(const std::string& name)
{
    return [name](const fs::path& d) {
        fs::remove(d / name);
        fs::create_directory(d / name);
    };
}

Mutation make_fifo(const std::string& name)
{
    return [name](const fs::path& d) {
        fs::remove(d / name);
        ::mkfifo((d / name).c_str(), 0644);
    };
}

Mutation link_to(const std::string& target, const std::string& name)
{
    return [target, name](const fs::path& d) {
        fs::remove(d / name);
        fs::create_symlink(target, d / name);
    };
}

// 4 GiB of nothing: a size in the directory, no blocks on the disk.
Mutation make_sparse(const std::string& name)
{
    return [name](const fs::path& d) {
        const int fd = ::open((d / name).c_str(), O_WRONLY | O_TRUNC);
        if (fd >= 0) {
            if (::ftruncate(fd, off_t{4} << 30) != 0) {
                ADD_FAILURE() << "ftruncate";
            }
            ::close(fd);
        }
    };
}

Mutation write_module(const TinyIt& it)
{
    std::vector<uint8_t> bytes = write_tiny_it(it);
    return [bytes](const fs::path& d) { write_bytes(d / "tavrin.mo3", bytes); };
}

}  // namespace

// Files that are no files, or endless, or huge: each is one line on standard
// error naming the file and what it is, status 1, in under 2 s, and the
// terminal never switches. Modules that hold the show's end row but whose play
// path never gets there are refused too.
TEST(BadInput, HostileFilesAreRefusedAtOnceBeforeTheTerminalSwitches)
{
    REQUIRE_TMUX_AND_DATA();

    TinyIt jump_away;  // order 5 jumps back to order 0: order 37 is never played
    tiny_it_reach_show_end(jump_away);
    TinyItPattern jump;
    jump.rows = 32;
    jump.cells = {TinyItCell{4, 0, 0, 0, IT_EFFECT_B, 0}};
    jump_away.patterns.push_back(jump);
    jump_away.orders[5] = static_cast<uint8_t>(jump_away.patterns.size() - 1);
    TinyIt break_away;  // order 37 breaks at row 100: row 122 is never played
    tiny_it_reach_show_end(break_away);
    break_away.patterns.back().cells.push_back(TinyItCell{100, 0, 0, 0, IT_EFFECT_C, 0});

    const std::string no_end = "Error(6): Can't play the file: it never reaches order 37, row 122, where the show ends";
    const std::string music = "Error(3): Can't play the file: data/tavrin.mo3 ";
    const std::vector<Case> cases = {
        {"picture is a directory", make_directory("green3.pcx"), "error data/green3.pcx: is a directory, not a regular file"},
        {"model is a directory", make_directory("pallo.3ds"), "data/pallo.3ds: is a directory, not a regular file"},
        {"text is a directory", make_directory("text2.txt"), "data/text2.txt: is a directory, not a regular file"},
        {"music is a directory", make_directory("tavrin.mo3"), music + "is a directory, not a regular file"},
        {"picture is a FIFO", make_fifo("font.pcx"), "error data/font.pcx: is a FIFO, not a regular file"},
        {"model is a FIFO", make_fifo("joku.3ds"), "data/joku.3ds: is a FIFO, not a regular file"},
        {"room is a FIFO", make_fifo("konehuone.3ds.ork"), "data/konehuone.3ds.ork: is a FIFO, not a regular file"},
        {"music is a FIFO", make_fifo("tavrin.mo3"), music + "is a FIFO, not a regular file"},
        {"picture is /dev/zero", link_to("/dev/zero", "envi3.pcx"),
         "error data/envi3.pcx: is a character device, not a regular file"},
        {"text is /dev/zero", link_to("/dev/zero", "text2.txt"), "data/text2.txt: is a character device, not a regular file"},
        {"music is /dev/zero", link_to("/dev/zero", "tavrin.mo3"), music + "is a character device, not a regular file"},
        {"model is /dev/urandom", link_to("/dev/urandom", "tolppa.3ds"),
         "data/tolppa.3ds: is a character device, not a regular file"},
        {"room is /dev/urandom", link_to("/dev/urandom", "konehuone.3ds.ork"),
         "data/konehuone.3ds.ork: is a character device, not a regular file"},
        {"picture is a sparse 4 GiB file", make_sparse("vrom.pcx"),
         "error data/vrom.pcx: is 4294967296 bytes, more than the 1 MiB limit for a picture"},
        {"model is a sparse 4 GiB file", make_sparse("joku.3ds"),
         "data/joku.3ds: is 4294967296 bytes, more than the 2 MiB limit for a 3DS model"},
        {"room is a sparse 4 GiB file", make_sparse("konehuone.3ds.ork"),
         "data/konehuone.3ds.ork: is 4294967296 bytes, more than the 1 MiB limit for a text model"},
        {"text is a sparse 4 GiB file", make_sparse("text2.txt"),
         "data/text2.txt: is 4294967296 bytes, more than the 1 MiB limit for the text"},
        {"music is a sparse 4 GiB file", make_sparse("tavrin.mo3"),
         music + "is 4294967296 bytes, more than the 16 MiB limit for the music"},
        {"music jumps back before the end", write_module(jump_away), no_end},
        {"music breaks before the end row", write_module(break_away), no_end},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedDataDir dir;
        PaneRun r = run_on_changed_data(dir, c.mutate);
        if (!expect_refused_before_switching(r)) {
            continue;
        }
        EXPECT_GE(r.ms, 0);
        EXPECT_LT(r.ms, 2000);
        EXPECT_NE(("\n" + r.err).find("\n" + c.expected + "\n"), std::string::npos) << r.err;  // the whole line
    }
}
