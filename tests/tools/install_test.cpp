// The installed show: `cmake --install` into a temporary prefix gives the
// programs, the generated data, gzipped manual pages and the documents; the
// installed tavrin runs from an empty folder in a real terminal (tmux); --help
// and --version answer at once without a terminal or data; the data folder is
// ./data first, else the one beside the program, also after the prefix moved;
// the recorder's --web-cast takes the web player installed beside it, with the
// build folder gone; and the Debian package made by cpack holds all of it,
// does the same and passes lintian.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "shell/options.h"
#include "support/data_dir.h"
#include "support/process.h"
#include "support/pty.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder under /tmp, removed with everything in it.
class TempDir {
public:
    TempDir()
    {
        char name[] = "/tmp/tavrin-install-XXXXXX";
        path_ = mkdtemp(name) ? fs::path(name) : fs::path();
    }
    ~TempDir()
    {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

struct ProgramRun {
    int status = -1;  // exit status, -1 when killed
    std::string output;  // stdout and stderr together
    double seconds = 0;      // wall time
    double cpu_seconds = 0;  // the program's own user + system time
};

// program and args as execv wants them: a null-ended array of pointers into
// words, so neither moves while it is in use.
class Argv {
public:
    Argv(const fs::path& program, const std::vector<std::string>& args) : words_{program.string()}
    {
        words_.insert(words_.end(), args.begin(), args.end());
        for (std::string& w : words_) {
            pointers_.push_back(w.data());
        }
        pointers_.push_back(nullptr);
    }
    Argv(const Argv&) = delete;
    Argv& operator=(const Argv&) = delete;
    char* const* data() const { return pointers_.data(); }
    const char* program() const { return pointers_[0]; }

private:
    std::vector<std::string> words_;
    std::vector<char*> pointers_;
};

// Runs program with args in dir, stdin from /dev/null and stdout/stderr into a
// pipe (so neither is a terminal); seconds is from fork to the end.
ProgramRun run_in(const fs::path& dir, const fs::path& program, const std::vector<std::string>& args)
{
    ProgramRun r;
    int out[2];
    if (pipe(out) != 0) {
        return r;
    }
    Argv argv(program, args);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDONLY);
        if (null < 0 || chdir(dir.c_str()) != 0) {
            _exit(127);
        }
        dup2(null, 0);
        dup2(out[1], 1);
        dup2(out[1], 2);
        close(out[0]);
        close(out[1]);
        execv(argv.program(), argv.data());
        _exit(127);
    }
    close(out[1]);
    r.output = read_to_end(out[0]);
    close(out[0]);
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    r.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Runs program with args in dir on a pseudo-terminal of its own (80 x 50), so
// it gets past the terminal check; output is all it wrote to the terminal.
// Only for runs that stop before the show starts (a missing or bad asset).
ProgramRun run_on_terminal_in(const fs::path& dir, const fs::path& program, const std::vector<std::string>& args)
{
    ProgramRun r;
    Argv argv(program, args);
    int master = -1;
    pid_t pid = fork_on_pty(80, 50, &master);
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) {
            _exit(127);
        }
        execv(argv.program(), argv.data());
        _exit(127);
    }
    if (pid < 0) {
        return r;
    }
    r.output = read_to_end(master);
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

int count_of(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

bool tool_available(const std::string& name)
{
    return run_command("command -v " + name + " >/dev/null 2>&1").status == 0;
}

// The names of the regular files directly in dir.
std::set<std::string> file_names(const fs::path& dir)
{
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (entry.is_regular_file()) {
            names.insert(entry.path().filename().string());
        }
    }
    return names;
}

std::string read_file(const fs::path& path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// The web player's files, when the build installed the player (npm was there).
std::vector<std::string> web_player_files()
{
    const fs::path built = build_dir() / "share/tavrin/web-player";
    if (!fs::exists(built / "asciinema-player.min.js")) {
        return {};
    }
    return {"asciinema-player.min.js", "asciinema-player.css"};
}

// Runs "program args" in dir with the build folder hidden under an empty
// tmpfs in a mount namespace of its own, so nothing can come from it. Where
// namespaces are not allowed (unshare fails), with the build folder there;
// *hidden says which.
CommandResult run_without_build(const fs::path& dir, const fs::path& program, const std::string& args, bool* hidden)
{
    const std::string run = "cd " + shell_quote(dir.string()) + " && " + shell_quote(program.string()) + " " + args;
    *hidden = run_command("unshare -rm true 2>/dev/null").status == 0;
    if (!*hidden) {
        return run_command(run + " 2>&1");
    }
    const std::string build = shell_quote(build_dir().string());
    return run_command("unshare -rm sh -c " +
                       shell_quote("mount -t tmpfs tavrin-no-build " + build + " && test ! -e " + build +
                                   "/CMakeCache.txt && " + run) +
                       " 2>&1");
}

// The installed recorder's --web-cast, from an empty folder with the build folder
// gone: the page folder holds every file, the player's byte for byte as
// installed beside the program.
void expect_web_from(const fs::path& root, const fs::path& recorder)
{
    if (web_player_files().empty() || !tool_available("ffmpeg")) {
        std::printf("--web-cast not tried: no web player in the build, or no ffmpeg\n");
        return;
    }
    TempDir work;
    bool hidden = false;
    CommandResult r = run_without_build(work.path(), recorder, "--web-cast site --from 0:0 --to 0:8", &hidden);
    std::printf("--web-cast from %s, build folder %s\n", root.c_str(), hidden ? "hidden" : "there (no unshare)");
    ASSERT_EQ(r.status, 0) << r.output;
    const fs::path site = work.path() / "site";
    EXPECT_EQ(file_names(site), (std::set<std::string>{"index.html", "tavrin.cast", "tavrin.ogg",
                                                       "asciinema-player.min.js", "asciinema-player.css"}));
    for (const std::string& name : web_player_files()) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(read_file(site / name) == read_file(root / "share/tavrin/web-player" / name));
    }
}

// The show's data files as the generator writes them (the repository's data/).
std::set<std::string> generated_data_names()
{
    std::set<std::string> names = file_names(repo_root() / "data");
    names.erase(".stamp");
    return names;
}

// A build with AddressSanitizer: its programs start slower and are not what a
// package ships.
bool sanitizer_build()
{
    return has(read_file(build_dir() / "CMakeCache.txt"), "TAVRIN_SANITIZE:BOOL=ON");
}

// Every "--word" in text.
std::set<std::string> long_options(const std::string& text)
{
    std::set<std::string> options;
    for (size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2)) {
        size_t end = at + 2;
        while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-')) {
            ++end;
        }
        if (end > at + 2) {
            options.insert(text.substr(at, end - at));
        }
    }
    return options;
}

// One installation per test program: `cmake --install` of the test's build.
class Installed : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        root_ = new TempDir();
        prefix_ = root_->path() / "prefix";
        CommandResult r = run_command("cmake --install " + shell_quote(build_dir().string()) + " --prefix " +
                                      shell_quote(prefix_.string()) + " 2>&1");
        install_status_ = r.status;
        install_output_ = r.output;
    }
    static void TearDownTestSuite()
    {
        delete root_;
        root_ = nullptr;
    }
    void SetUp() override
    {
        ASSERT_EQ(install_status_, 0) << install_output_;
    }

    static TempDir* root_;
    static fs::path prefix_;
    static int install_status_;
    static std::string install_output_;
};

TempDir* Installed::root_ = nullptr;
fs::path Installed::prefix_;
int Installed::install_status_ = -1;
std::string Installed::install_output_;

TEST_F(Installed, LaysOutProgramsDataManualPagesAndDocuments)
{
    for (const char* program : {"bin/tavrin", "bin/tavrin-record"}) {
        SCOPED_TRACE(program);
        EXPECT_EQ(access((prefix_ / program).c_str(), X_OK), 0);
    }
    // Exactly the generator's files, byte for byte.
    const fs::path data = prefix_ / "share/tavrin/data";
    const std::set<std::string> expected = generated_data_names();
    ASSERT_FALSE(expected.empty()) << "no generated data/ in the repository";
    EXPECT_EQ(file_names(data), expected);
    for (const std::string& name : expected) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(read_file(data / name) == read_file(repo_root() / "data" / name));
    }
    for (const std::string& name : web_player_files()) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(read_file(prefix_ / "share/tavrin/web-player" / name) ==
                    read_file(build_dir() / "share/tavrin/web-player" / name));
    }
    for (const char* doc : {"README.md", "copyright", "changelog.gz"}) {
        SCOPED_TRACE(doc);
        EXPECT_TRUE(fs::is_regular_file(prefix_ / "share/doc/tavrin" / doc));
    }
    EXPECT_EQ(run_command("gzip -t " + shell_quote((prefix_ / "share/doc/tavrin/changelog.gz").string())).status, 0);
}

// Each page is gzipped without a time stamp, renders without warnings, names
// the version and documents every long option the program itself knows.
TEST_F(Installed, ManualPagesDocumentEveryOption)
{
    const fs::path empty = root_->path();
    const std::string recorder_usage = run_in(empty, prefix_ / "bin/tavrin-record", {"--help"}).output;
    struct Page {
        const char* file;
        std::string usage;
    };
    const Page pages[] = {
        {"tavrin.1.gz", show_usage()},
        {"tavrin-record.1.gz", recorder_usage},
    };
    for (const Page& page : pages) {
        SCOPED_TRACE(page.file);
        const fs::path path = prefix_ / "share/man/man1" / page.file;
        ASSERT_TRUE(fs::is_regular_file(path));
        const std::string gz = read_file(path);
        ASSERT_GE(gz.size(), 10u);
        // gzip header: bytes 4..7 are the modification time, 0 for -n.
        EXPECT_EQ(gz.substr(4, 4), std::string(4, '\0'));
        CommandResult text = run_command("zcat " + shell_quote(path.string()) +
                                         " | groff -man -Tutf8 -ww -rLL=200n 2>&1 | col -b");
        ASSERT_EQ(text.status, 0);
        EXPECT_FALSE(has(text.output, "warning")) << text.output;
        EXPECT_TRUE(has(text.output, std::string("tavrin ") + show_version()));
        const std::set<std::string> options = long_options(page.usage);
        EXPECT_GE(options.size(), 2u) << page.usage;
        for (const std::string& option : options) {
            EXPECT_TRUE(has(text.output, option)) << option << " is not in " << page.file;
        }
    }
}

// Without a terminal and without any data: the show and the recorder
// answer, exit 0 and load nothing. "At once" is checked as the program's own
// CPU time, under 0.1 s (loading alone takes several times that): wall time
// on a shared, loaded machine measures the other processes, so it only gets
// a hang bound.
TEST_F(Installed, HelpAndVersionAnswerAtOnceWithoutTerminalOrData)
{
    TempDir empty;
    fs::copy(prefix_ / "bin", empty.path() / "bin");  // no share/: nothing could be loaded
    struct Case {
        const char* name;
        const char* program;
        std::vector<std::string> args;
        std::string expected;  // the whole output, or how it starts when it ends in "..."
    };
    const Case cases[] = {
        {"--version", "bin/tavrin", {"--version"}, std::string("tavrin ") + show_version() + "\n"},
        {"--help", "bin/tavrin", {"--help"}, show_usage()},
        {"-h", "bin/tavrin", {"-h"}, show_usage()},
        {"--help after ascii and an unknown word", "bin/tavrin", {"ascii", "whatever", "--help"}, show_usage()},
        {"recorder --version", "bin/tavrin-record", {"--version"},
         std::string("tavrin-record ") + show_version() + "\n"},
        {"recorder --help", "bin/tavrin-record", {"--help"}, "usage: tavrin-record [ascii] ..."},
        {"recorder -h after other options", "bin/tavrin-record", {"ascii", "--fps", "30", "-h"},
         "usage: tavrin-record [ascii] ..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path program = empty.path() / c.program;
        const bool prefix = c.expected.size() > 3 && c.expected.compare(c.expected.size() - 3, 3, "...") == 0;
        const std::string expected = prefix ? c.expected.substr(0, c.expected.size() - 3) : c.expected;
        double best_cpu = 1e9;
        double best_wall = 1e9;
        for (int i = 0; i < 3; ++i) {
            ProgramRun r = run_in(empty.path(), program, c.args);
            ASSERT_EQ(r.status, 0) << r.output;
            EXPECT_EQ(prefix ? r.output.substr(0, expected.size()) : r.output, expected);
            best_cpu = std::min(best_cpu, r.cpu_seconds);
            best_wall = std::min(best_wall, r.seconds);
        }
        EXPECT_LT(best_cpu, sanitizer_build() ? 1.0 : 0.1);
        EXPECT_LT(best_wall, 2.0);
    }
    EXPECT_TRUE(has(show_usage(), "../share/tavrin/data"));
}

// Where the data comes from. The show runs on a terminal of its own, from
// installations with one picture taken out, so it stops after loading with a
// message naming the path it tried; the recorder needs no terminal.
TEST_F(Installed, DataFolderIsCurrentFolderFirstThenBesideTheProgram)
{
    TempDir scratch;
    const fs::path work = scratch.path() / "work";
    fs::create_directories(work);
    // A moved installation, with one picture taken out so its path shows in the error.
    const fs::path moved = scratch.path() / "moved";
    ASSERT_EQ(run_command("cp -a " + shell_quote(prefix_.string()) + " " + shell_quote(moved.string())).status, 0);
    ASSERT_TRUE(fs::remove(moved / "share/tavrin/data/font.pcx"));
    fs::create_directories(scratch.path() / "links");
    fs::create_symlink(moved / "bin/tavrin", scratch.path() / "links/tavrin");
    // A copy of the programs with no data anywhere near.
    const fs::path bare = scratch.path() / "bare";
    fs::create_directories(bare);
    fs::copy(prefix_ / "bin", bare / "bin");
    const std::string needs_terminal = "needs a terminal";

    struct Case {
        const char* name;
        std::function<void()> prepare;  // sets up work/ (emptied before each case)
        fs::path program;
        bool terminal;                       // run on a terminal of its own
        int status;
        std::vector<std::string> expected;   // lines that must appear
        std::vector<std::string> forbidden;  // text that must not
    };
    const std::string moved_font = (moved / "share/tavrin/data/font.pcx").string();
    const Case cases[] = {
        {"no ./data: the installed folder", [] {}, moved / "bin/tavrin", true, 1,
         {moved_font + ": cannot be opened"}, {needs_terminal, prefix_.string()}},
        {"./data is only a file: the installed folder",
         [&] { std::ofstream(work / "data") << "not a folder"; }, moved / "bin/tavrin", true, 1,
         {moved_font + ": cannot be opened"}, {needs_terminal}},
        {"an empty ./data wins over the installed folder",
         [&] { fs::create_directory(work / "data"); }, moved / "bin/tavrin", true, 1,
         {"data/font.pcx: cannot be opened", "data/text2.txt: cannot be opened"},
         {needs_terminal, "share/tavrin"}},
        {"through a symlink to the moved program", [] {}, scratch.path() / "links/tavrin", true, 1,
         {moved_font + ": cannot be opened"}, {needs_terminal, "links/"}},
        {"the recorder looks in the same places", [] {}, moved / "bin/tavrin-record", false, 1,
         {moved_font + ": cannot be opened"}, {prefix_.string()}},
        {"no data anywhere", [] {}, bare / "bin/tavrin", true, 1,
         {"no data folder: neither ./data nor " + (bare / "share/tavrin/data").string() + " exists"},
         {needs_terminal, "cannot be opened"}},
        {"no terminal: refused before looking for data", [] {}, bare / "bin/tavrin", false, 1,
         {needs_terminal}, {"no data folder", "loading"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(work);
        fs::create_directories(work);
        c.prepare();
        ProgramRun r = c.terminal ? run_on_terminal_in(work, c.program, {})
                                  : run_in(work, c.program, {});
        EXPECT_EQ(r.status, c.status) << r.output;
        for (const std::string& line : c.expected) {
            EXPECT_TRUE(has(r.output, line)) << "missing: " << line << "\n" << r.output;
        }
        for (const std::string& text : c.forbidden) {
            EXPECT_FALSE(has(r.output, text)) << "unexpected: " << text << "\n" << r.output;
        }
    }
}

TEST_F(Installed, RecorderPlaysTheWholeShowFromTheInstalledData)
{
    TempDir work;
    ProgramRun r = run_in(work.path(), prefix_ / "bin/tavrin-record", {"--fps", "2", "--summary"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(has(r.output, "end reached")) << r.output;
}

// --web-cast from the installation, and from a moved one without the player,
// which says where it looked.
TEST_F(Installed, RecorderWebTakesThePlayerBesideIt)
{
    expect_web_from(prefix_, prefix_ / "bin/tavrin-record");
    TempDir scratch;
    const fs::path moved = scratch.path() / "moved";
    ASSERT_EQ(run_command("cp -a " + shell_quote(prefix_.string()) + " " + shell_quote(moved.string())).status, 0);
    fs::remove_all(moved / "share/tavrin/web-player");
    ProgramRun r = run_in(scratch.path(), moved / "bin/tavrin-record", {"--web-cast", "site"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "tavrin-record: --web-cast: the web player is missing (looked in " +
                            (moved / "bin/share/tavrin/web-player").string() + " or " +
                            (moved / "share/tavrin/web-player").string() + ")\n");
    EXPECT_FALSE(fs::exists(scratch.path() / "site"));
}

// The real terminal: the installed show from an empty folder in tmux.
TEST_F(Installed, ShowRunsFromAnEmptyFolderInTmuxAndEscEndsIt)
{
    if (!tool_available("tmux")) {
        GTEST_SKIP() << "tmux is not installed";
    }
    TempDir work;
    const std::string socket = "tavrin-install-" + std::to_string(getpid());
    auto tmux = [&](const std::string& command) {
        return run_command("tmux -L " + socket + " -f /dev/null " + command + " 2>/dev/null").output;
    };
    auto wait_for = [](const std::function<bool()>& ready) {
        for (int waited = 0; waited < 10000; waited += 20) {
            if (ready()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return ready();
    };
    {
        std::ofstream script(work.path() / "run.sh");
        script << shell_quote((prefix_ / "bin/tavrin").string()) << "\n"
               << "echo EXIT=$?\n"
               << "sleep 30\n";
    }
    tmux("new-session -d -x 80 -y 50 -c " + shell_quote(work.path().string()) + " -s show 'sh ./run.sh'");
    auto capture = [&](bool escapes) {
        return tmux(std::string("capture-pane -p ") + (escapes ? "-e " : "") + "-t show");
    };
    auto alternate = [&] { return tmux("display -p -t show '#{alternate_on}'") == "1\n"; };
    const bool shown = wait_for(alternate);
    std::string screen = capture(true);
    // Any exit first, so a failed check leaves no show running.
    tmux("send-keys -t show Escape");
    const bool ended = wait_for([&] { return has(capture(false), "EXIT="); });
    const std::string after = capture(false);
    tmux("kill-server");
    ASSERT_TRUE(shown) << screen;
    EXPECT_TRUE(has(screen, "\x1b[")) << "no colour in the pane";
    EXPECT_FALSE(has(screen, "cannot be opened"));
    ASSERT_TRUE(ended);
    EXPECT_TRUE(has(after, "EXIT=0")) << after;
    EXPECT_FALSE(fs::exists(work.path() / "data")) << "the show wrote into its working folder";
}

// The Debian package is a release artefact: the sanitizer build
// (TAVRIN_SANITIZE) does not compile its test, as a package of instrumented
// programs is not one to check.
#ifndef TAVRIN_SANITIZE

// The Debian package's checks, one function each; the package is made once.
void check_control_fields(const fs::path& deb)
{
    EXPECT_EQ(deb.filename().string(), std::string("tavrin_") + show_version() + "_amd64.deb");
    auto field = [&](const std::string& name) {
        std::string v = run_command("dpkg-deb -f " + shell_quote(deb.string()) + " " + name).output;
        while (!v.empty() && v.back() == '\n') {
            v.pop_back();
        }
        return v;
    };
    EXPECT_EQ(field("Package"), "tavrin");
    EXPECT_EQ(field("Version"), show_version());
    EXPECT_EQ(field("Section"), "games");
    // From the libraries the programs really link (shlibdeps), not a list kept by hand.
    const std::string depends = field("Depends");
    for (const char* library : {"libopenmpt0", "libsdl2-2.0-0", "lib3ds-1-3", "zlib1g", "libstdc++6", "libc6"}) {
        SCOPED_TRACE(library);
        EXPECT_TRUE(has(depends, library)) << depends;
    }
}

void check_file_list(const fs::path& deb)
{
    const std::string list = run_command("dpkg-deb -c " + shell_quote(deb.string())).output;
    std::vector<std::string> expected = {
        " ./usr/games/tavrin\n",
        " ./usr/games/tavrin-record\n",
        " ./usr/bin/tavrin -> ../games/tavrin\n",
        " ./usr/bin/tavrin-record -> ../games/tavrin-record\n",
        " ./usr/share/man/man1/tavrin.1.gz\n",
        " ./usr/share/man/man1/tavrin-record.1.gz\n",
        " ./usr/share/doc/tavrin/copyright\n",
        " ./usr/share/doc/tavrin/changelog.gz\n",
        " ./usr/share/doc/tavrin/README.md\n",
    };
    const std::set<std::string> data = generated_data_names();
    ASSERT_FALSE(data.empty());
    for (const std::string& name : data) {
        expected.push_back(" ./usr/share/tavrin/data/" + name + "\n");
    }
    for (const std::string& name : web_player_files()) {
        expected.push_back(" ./usr/share/tavrin/web-player/" + name + "\n");
    }
    for (const std::string& entry : expected) {
        EXPECT_EQ(count_of(list, entry), 1) << entry << "in\n" << list;
    }
    // The data files and their folder, nothing else there; everything owned by root.
    EXPECT_EQ(count_of(list, " ./usr/share/tavrin/data/"), static_cast<int>(data.size()) + 1) << list;
    EXPECT_EQ(count_of(list, "root/root"), count_of(list, "\n"));
}

// Unpacked anywhere, the package's programs find the package's data through
// the /usr/bin link; the binaries are stripped.
void check_unpacked(const fs::path& deb)
{
    TempDir root;
    ASSERT_EQ(run_command("dpkg-deb -x " + shell_quote(deb.string()) + " " + shell_quote(root.path().string())).status,
              0);
    TempDir work;
    ProgramRun r = run_in(work.path(), root.path() / "usr/bin/tavrin", {});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_TRUE(has(r.output, "needs a terminal")) << r.output;
    EXPECT_FALSE(has(r.output, "cannot be opened")) << r.output;
    ProgramRun v = run_in(work.path(), root.path() / "usr/bin/tavrin", {"--version"});
    EXPECT_EQ(v.output, std::string("tavrin ") + show_version() + "\n");
    const std::string kind = run_command("file -L " + shell_quote((root.path() / "usr/games/tavrin").string())).output;
    EXPECT_TRUE(has(kind, ", stripped")) << kind;
    expect_web_from(root.path() / "usr", root.path() / "usr/bin/tavrin-record");
}

// Errors and warnings fail (overridden ones show as O: with their reason);
// the whole report goes into the log either way.
void check_lintian(const fs::path& deb)
{
    CommandResult r = run_command("lintian -EIL +pedantic --show-overrides " + shell_quote(deb.string()) + " 2>&1");
    std::printf("lintian:\n%s", r.output.c_str());
    const std::string report = "\n" + r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_FALSE(has(report, "\nE: ")) << r.output;
    EXPECT_FALSE(has(report, "\nW: ")) << r.output;
}

// The Debian package, made by cpack from the test's build in a scratch folder.
TEST(DebianPackage, HoldsEverythingRunsUnpackedAndPassesLintian)
{
    for (const char* tool : {"cpack", "dpkg-deb", "dpkg-shlibdeps", "lintian", "file"}) {
        if (!tool_available(tool)) {
            GTEST_SKIP() << tool << " is not installed";
        }
    }
    TempDir scratch;
    CommandResult made = run_command("cpack -G DEB --config " +
                                     shell_quote((build_dir() / "CPackConfig.cmake").string()) + " -B " +
                                     shell_quote(scratch.path().string()) + " 2>&1");
    ASSERT_EQ(made.status, 0) << made.output;
    fs::path deb;
    for (const auto& entry : fs::directory_iterator(scratch.path())) {
        if (entry.path().extension() == ".deb") {
            deb = entry.path();
        }
    }
    ASSERT_FALSE(deb.empty()) << made.output;
    {
        SCOPED_TRACE("control fields");
        check_control_fields(deb);
    }
    {
        SCOPED_TRACE("file list");
        check_file_list(deb);
    }
    {
        SCOPED_TRACE("unpacked");
        check_unpacked(deb);
    }
    {
        SCOPED_TRACE("lintian");
        check_lintian(deb);
    }
}
#endif  // TAVRIN_SANITIZE

}  // namespace
