// The recorder's files are whole or absent: for every output kind (stills,
// video, sound, cast, web folder) a full disk (a file size limit), an
// interrupting signal mid-run and a misbehaving ffmpeg (stubs first on PATH)
// leave no file under its final name unless it is complete, an existing file
// with its old content, no temporary and no ffmpeg behind, with the right
// status and one line. An output that cannot be written is found before
// loading; --cast - is a cast on standard output and nothing else.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/data_dir.h"
#include "support/process.h"

namespace fs = std::filesystem;

namespace {

bool have_data()
{
    return fs::exists(repo_root() / "data" / "tavrin.mo3");
}

bool have_ffmpeg()
{
    return run_command("ffmpeg -version >/dev/null 2>&1 && ffprobe -version >/dev/null 2>&1").status == 0;
}

std::string read_text(const fs::path& path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// A folder of the test's own, removed at the end.
struct Scratch {
    fs::path path;
    explicit Scratch(const std::string& name)
        : path(fs::temp_directory_path() / ("tavrin-files-" + name + "-" + std::to_string(getpid())))
    {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Scratch() { fs::remove_all(path); }
};

struct RecorderRun {
    int status = -1;  // exit status, -1 when a signal ended it
    int signal = 0;   // the signal that ended it
    std::string out;  // standard output
    std::string err;  // standard error
};

struct RunSetup {
    std::vector<std::string> args;
    fs::path stub_bin;               // first on PATH when set
    rlim_t file_size_limit = 0;      // RLIMIT_FSIZE when not 0
    std::function<bool()> ready;     // when set: the signal goes once this holds
    int signal = 0;
    bool to_group = false;           // the signal to the process group, as a terminal's Ctrl-C
};

// The recorder from the repository root, standard output and error into
// files in dir, in a process group of its own.
RecorderRun run_recorder(const fs::path& dir, const RunSetup& setup)
{
    std::vector<std::string> words = {(build_dir() / "tavrin-record").string()};
    words.insert(words.end(), setup.args.begin(), setup.args.end());
    std::vector<char*> argv;
    for (std::string& w : words) {
        argv.push_back(w.data());
    }
    argv.push_back(nullptr);
    const std::string path = setup.stub_bin.empty() ? std::getenv("PATH")
                                                    : setup.stub_bin.string() + ":" + std::getenv("PATH");
    const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = open("/dev/null", O_RDONLY);
        if (o < 0 || e < 0 || null < 0 || chdir(repo_root().c_str()) != 0) {
            _exit(127);
        }
        dup2(null, 0);
        dup2(o, 1);
        dup2(e, 2);
        setenv("PATH", path.c_str(), 1);
        if (setup.file_size_limit != 0) {
            rlimit limit{setup.file_size_limit, setup.file_size_limit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    RecorderRun r;
    int status = 0;
    const auto start = std::chrono::steady_clock::now();
    bool signalled = setup.signal == 0;
    // A bound against a hang only: every run here takes seconds.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (!signalled && setup.ready()) {
            kill(setup.to_group ? -pid : pid, setup.signal);
            signalled = true;
        }
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(240)) {
            kill(-pid, SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    r.out = read_text(out);
    r.err = read_text(err);
    fs::remove(out);
    fs::remove(err);
    return r;
}

// The lines of standard error that are neither loading nor progress.
std::vector<std::string> message_lines(const std::string& err)
{
    std::vector<std::string> lines;
    std::istringstream in(err);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("loading", 0) != 0 && line.find("%, at ") == std::string::npos && !line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

// Every temporary (".partial-") anywhere under dir.
std::vector<std::string> temporaries(const fs::path& dir)
{
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (e.path().filename().string().find(".partial-") != std::string::npos) {
            found.push_back(e.path().string());
        }
    }
    return found;
}

// Processes whose command line names dir (an ffmpeg or a stub left running).
int processes_naming(const fs::path& dir)
{
    int n = 0;
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        const bool process = name.find_first_not_of("0123456789") == std::string::npos;
        n += process && read_text(e.path() / "cmdline").find(dir.string()) != std::string::npos ? 1 : 0;
    }
    return n;
}

// One output kind: its options for a folder, and its final name there.
struct Kind {
    const char* name;
    const char* option;  // followed by folder/final
    const char* final;
    bool needs_ffmpeg;
};

const Kind KINDS[] = {
    {"png", "--png", "stills", false},
    {"video", "--video", "show.mp4", true},
    {"wav", "--wav", "show.wav", false},
    {"cast", "--cast", "show.cast", false},
    {"web", "--web-cast", "site", true},
};

std::vector<std::string> kind_args(const Kind& k, const fs::path& dir, const char* from, const char* to)
{
    std::vector<std::string> args = {k.option, (dir / k.final).string(), "--from", from, "--to", to};
    if (std::string(k.name) == "png") {
        args.push_back("--every");
        args.push_back("1");
    }
    return args;
}

// A file from before that a failed run must leave as it was ("png": a still
// in the folder, "web": the page in the folder).
fs::path old_file(const Kind& k, const fs::path& dir)
{
    const std::string name = k.name;
    return name == "png" ? dir / k.final / "old.png" : name == "web" ? dir / k.final / "index.html" : dir / k.final;
}

void put_old_file(const Kind& k, const fs::path& dir)
{
    fs::create_directories(old_file(k, dir).parent_path());
    std::ofstream(old_file(k, dir)) << "old content\n";
}

void expect_old_file_kept(const Kind& k, const fs::path& dir)
{
    EXPECT_EQ(read_text(old_file(k, dir)), "old content\n") << old_file(k, dir);
    EXPECT_FALSE(fs::exists(dir / k.final / "tavrin.cast"));
}

// Every still in the folder is a whole PNG: it ends with the IEND chunk.
void expect_whole_stills(const fs::path& folder)
{
    for (const auto& e : fs::directory_iterator(folder)) {
        if (e.path().filename() == "old.png") {
            continue;
        }
        const std::string bytes = read_text(e.path());
        ASSERT_GE(bytes.size(), 12u) << e.path();
        EXPECT_EQ(bytes.substr(bytes.size() - 8, 4), "IEND") << e.path();
    }
}

}  // namespace

// Writing stops part way through (RLIMIT_FSIZE: a write past the limit fails
// as on a full disk): one line naming the file, status 1, the old file kept.
TEST(RecordFiles, FullDiskLeavesTheOldFile)
{
    ASSERT_TRUE(have_data()) << "data/ is generated by ./test.sh (build/tavrin-assets data)";
    for (const Kind& k : KINDS) {
        SCOPED_TRACE(k.name);
        if (k.needs_ffmpeg && !have_ffmpeg()) {
            continue;
        }
        Scratch dir(std::string("full-") + k.name);
        put_old_file(k, dir.path);
        RunSetup setup;
        setup.args = kind_args(k, dir.path, "1:0", "1:32");
        setup.file_size_limit = 4000;  // bytes: below every kind's output for this stretch
        const RecorderRun r = run_recorder(dir.path, setup);
        EXPECT_EQ(r.status, 1) << r.err;
        const std::vector<std::string> lines = message_lines(r.err);
        EXPECT_EQ(lines.size(), 1u) << r.err;
        const std::string line = lines.empty() ? "" : lines.back();
        EXPECT_EQ(line.rfind("tavrin-record: ", 0), 0u) << line;
        EXPECT_TRUE(line.find("File too large") != std::string::npos || line.find("ffmpeg failed") != std::string::npos)
            << line;
        expect_old_file_kept(k, dir.path);
        if (std::string(k.name) == "png") {
            expect_whole_stills(dir.path / k.final);
        }
        EXPECT_EQ(temporaries(dir.path), std::vector<std::string>{});
        EXPECT_EQ(processes_naming(dir.path), 0);
    }
}

// INT (to the process group, as Ctrl-C), TERM and HUP mid-run, for every
// kind: the recorder dies of the signal after one line, ffmpeg is stopped
// and nothing unfinished stays. The signal goes once the run is past loading
// and, for a video, once ffmpeg has begun writing.
TEST(RecordFiles, SignalMidRunLeavesNothingUnfinished)
{
    ASSERT_TRUE(have_data()) << "data/ is generated by ./test.sh (build/tavrin-assets data)";
    const struct {
        int signal;
        bool to_group;
        const char* line;
    } signals[] = {
        {SIGINT, true, "tavrin-record: interrupted (SIGINT), unfinished files removed"},
        {SIGTERM, false, "tavrin-record: terminated (SIGTERM), unfinished files removed"},
        {SIGHUP, false, "tavrin-record: hung up (SIGHUP), unfinished files removed"},
    };
    for (const Kind& k : KINDS) {
        for (const auto& s : signals) {
            SCOPED_TRACE(std::string(k.name) + " " + strsignal(s.signal));
            if ((k.needs_ffmpeg && !have_ffmpeg()) || (s.signal == SIGHUP && std::string(k.name) != "video")) {
                continue;  // HUP: the same handler, once
            }
            Scratch dir(std::string("signal-") + k.name);
            put_old_file(k, dir.path);
            RunSetup setup;
            // Long enough to be mid-run when the signal comes.
            setup.args = kind_args(k, dir.path, "0:0", "12:0");
            setup.signal = s.signal;
            setup.to_group = s.to_group;
            const fs::path err = dir.path / "stderr.txt";
            const std::string name = k.name;
            setup.ready = [&] {
                if (read_text(err).find("\n") == std::string::npos) {
                    return false;  // still loading
                }
                for (const std::string& t : temporaries(dir.path)) {
                    if (name != "video" || fs::file_size(t) > 0) {
                        return true;
                    }
                }
                return name == "png" && std::distance(fs::directory_iterator(dir.path / k.final),
                                                      fs::directory_iterator()) >= 3;
            };
            const RecorderRun r = run_recorder(dir.path, setup);
            EXPECT_EQ(r.signal, s.signal) << "status " << r.status << "\n" << r.err;
            const std::vector<std::string> lines = message_lines(r.err);
            EXPECT_EQ(lines.size(), 1u) << r.err;
            EXPECT_EQ(lines.empty() ? "" : lines.back(), s.line);
            expect_old_file_kept(k, dir.path);
            if (name == "png") {
                expect_whole_stills(dir.path / k.final);
            }
            EXPECT_EQ(temporaries(dir.path), std::vector<std::string>{});
            EXPECT_EQ(processes_naming(dir.path), 0);
        }
    }
}

// ffmpeg stubs first on PATH, for the video and the web page's music: each
// misbehaviour is one line and status 1, within the stall time (1 s here),
// and no output under its final name.
TEST(RecordFiles, MisbehavingFfmpegIsOneLineAndNoFile)
{
    ASSERT_TRUE(have_data()) << "data/ is generated by ./test.sh (build/tavrin-assets data)";
    if (!have_ffmpeg()) {
        GTEST_SKIP() << "ffmpeg is not installed (ffprobe reads outputs back)";
    }
    const std::string read_all = "cat >/dev/null; [ -e /proc/self/fd/3 ] && cat <&3 >/dev/null; ";
    Scratch short_video("short");
    ASSERT_EQ(run_command("ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=60 -f lavfi -i sine -t 0.5 "
                          "-c:v libx264 -c:a aac " + shell_quote((short_video.path / "short.mp4").string()))
                  .status,
              0);
    const struct {
        const char* name;
        const char* kind;
        std::string script;
        std::string line;  // after "tavrin-record: "; OUT stands for the folder
        double max_seconds = 60;  // else a bound against a hang only
        const char* timeout = "1";  // --ffmpeg-timeout, which also bounds ffprobe
    } cases[] = {
        {"never reads", "video", "exec sleep 600",
         "ffmpeg took no input and wrote nothing for 1 s; stopped it (see --ffmpeg-timeout)"},
        {"never reads", "web", "exec sleep 600",
         "ffmpeg took no input and wrote nothing for 1 s; stopped it (see --ffmpeg-timeout)"},
        {"exits 0 at once", "video", "exit 0", "ffmpeg ended before the video was finished"},
        {"exits 0 at once", "web", "exit 0", "ffmpeg ended before it took all the sound"},
        {"reads all, writes nothing", "video", read_all + "exit 0", "ffmpeg ended without writing OUT/show.mp4"},
        {"reads all, writes nothing", "web", read_all + "exit 0", "ffmpeg ended without writing OUT/site/tavrin.ogg"},
        {"writes what is no video", "video", read_all + "for a; do last=$a; done; echo junk > \"$last\"",
         "ffmpeg's OUT/show.mp4 does not read back: "},
        {"fails with a message", "video", "echo 'first line' >&2; echo \"Unknown encoder 'libx264'\" >&2; exit 1",
         "ffmpeg failed (exit status 1): Unknown encoder 'libx264'"},
        {"fails silently", "video", "exit 3", "ffmpeg failed (exit status 3)"},
        {"fails silently", "web", "exit 1", "ffmpeg failed (exit status 1)"},
        // A valid video shorter than the stretch asked for, made beforehand.
        {"leaves a short video", "video",
         read_all + "for a; do last=$a; done; cp " + (short_video.path / "short.mp4").string() + " \"$last\"",
         "ffmpeg's OUT/show.mp4: its video stream is 0.5", 60, "20"},
        // A process of its own session keeps ffmpeg's message pipe open for 30 s.
        {"leaves a process holding its messages", "video",
         "setsid sleep 30 >/dev/null & echo $! > \"$(dirname \"$0\")/holder\"; echo 'it broke' >&2; exit 1",
         "ffmpeg failed (exit status 1): it broke", 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.kind);
        Scratch dir("stub");
        const fs::path bin = dir.path / "bin";
        fs::create_directories(bin);
        std::ofstream(bin / "ffmpeg") << "#!/bin/sh\n" << c.script << "\n";
        fs::permissions(bin / "ffmpeg", fs::perms::owner_all);
        const Kind& k = std::string(c.kind) == "video" ? KINDS[1] : KINDS[4];
        RunSetup setup;
        setup.args = kind_args(k, dir.path, "0:0", "0:32");
        setup.args.insert(setup.args.end(), {"--ffmpeg-timeout", c.timeout});
        setup.stub_bin = bin;
        const auto start = std::chrono::steady_clock::now();
        const RecorderRun r = run_recorder(dir.path, setup);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(r.status, 1) << r.err;
        const std::vector<std::string> lines = message_lines(r.err);
        EXPECT_EQ(lines.size(), 1u) << r.err;
        const std::string line = lines.empty() ? "" : lines.back();
        std::string expected = "tavrin-record: " + c.line;
        for (size_t at = expected.find("OUT"); at != std::string::npos; at = expected.find("OUT")) {
            expected.replace(at, 3, dir.path.string());
        }
        EXPECT_EQ(line.substr(0, expected.size()), expected);
        EXPECT_FALSE(fs::exists(dir.path / k.final));
        EXPECT_EQ(temporaries(dir.path), std::vector<std::string>{});
        EXPECT_EQ(processes_naming(dir.path), 0) << "a stub is still running";
        EXPECT_LT(seconds, c.max_seconds);
        std::ifstream holder(bin / "holder");
        pid_t held = 0;
        if (holder >> held && held > 0) {
            kill(held, SIGKILL);
        }
    }
}

// Outputs that are streams: a FIFO nobody reads, /dev/full, a FIFO for a
// video are one line and status 1 before loading, within 2 s; a FIFO that is
// read gets the whole output.
TEST(RecordFiles, StreamOutputsNeverBlock)
{
    ASSERT_TRUE(have_data()) << "data/ is generated by ./test.sh (build/tavrin-assets data)";
    const struct {
        const char* name;
        const char* option;
        const char* target;  // FIFO: a FIFO in the test's folder
        bool reader;         // a process reads the FIFO
        int status;
        std::string line;    // the one message line, or the start of what the reader got
    } cases[] = {
        {"wav, FIFO nobody reads", "--wav", "FIFO", false, 1, "cannot write FIFO: no process reads this FIFO"},
        {"cast, FIFO nobody reads", "--cast", "FIFO", false, 1, "cannot write FIFO: no process reads this FIFO"},
        {"video, FIFO", "--video", "FIFO", false, 1,
         "cannot write FIFO: an MP4 video needs a regular file (ffmpeg goes back into it to finish it)"},
        {"wav, full device", "--wav", "/dev/full", false, 1, "cannot write /dev/full: No space left on device"},
        {"wav, FIFO read", "--wav", "FIFO", true, 0, "RIFF"},
        {"cast, FIFO read", "--cast", "FIFO", true, 0, "{\"version\": 2, "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch dir("stream");
        const fs::path fifo = dir.path / "fifo";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        const std::string target = std::string(c.target) == "FIFO" ? fifo.string() : c.target;
        std::string got;
        std::thread reader;
        if (c.reader) {
            reader = std::thread([&] { got = read_text(fifo); });
        }
        RunSetup setup;
        setup.args = {c.option, target, "--from", "1:0", "--to", "1:16"};
        const auto start = std::chrono::steady_clock::now();
        const RecorderRun r = run_recorder(dir.path, setup);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (reader.joinable()) {
            reader.join();
        }
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status == 0) {
            EXPECT_EQ(got.rfind(c.line, 0), 0u) << got.substr(0, 100);
            EXPECT_GT(got.size(), 1000u);
            continue;
        }
        std::string expected = "tavrin-record: " + c.line + "\n";
        for (size_t at = expected.find("FIFO:"); at != std::string::npos; at = expected.find("FIFO:")) {
            expected.replace(at, 4, fifo.string());
        }
        EXPECT_EQ(r.err, expected) << "one line, before loading";
        EXPECT_LT(seconds, 2.0);
    }
}

// SIGKILL of the recorder mid-video: ffmpeg dies with it, and the next run
// into the same folder removes what the dead run left (and a dead run's web
// folder), keeping a temporary whose process lives.
TEST(RecordFiles, KilledRecorderTakesFfmpegAlongAndTheNextRunCleansUp)
{
    ASSERT_TRUE(have_data()) << "data/ is generated by ./test.sh (build/tavrin-assets data)";
    if (!have_ffmpeg()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    Scratch dir("sigkill");
    RunSetup setup;
    setup.args = kind_args(KINDS[1], dir.path, "0:0", "12:0");
    setup.signal = SIGKILL;
    setup.ready = [&] {
        for (const std::string& t : temporaries(dir.path)) {
            if (fs::file_size(t) > 0) {
                return true;
            }
        }
        return false;
    };
    const RecorderRun r = run_recorder(dir.path, setup);
    EXPECT_EQ(r.signal, SIGKILL);
    int left = processes_naming(dir.path);
    for (int i = 0; i < 40 && left > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        left = processes_naming(dir.path);
    }
    EXPECT_EQ(left, 0) << "ffmpeg outlived the recorder";
    ASSERT_EQ(temporaries(dir.path).size(), 1u) << "the killed run's video";
    fs::create_directories(dir.path / ".site.partial-99999999");  // no such process
    std::ofstream(dir.path / ".site.partial-99999999" / "index.html") << "<html>";
    const fs::path alive = dir.path / (".show.partial-" + std::to_string(getpid()) + "-0.wav");
    std::ofstream(alive) << "a live run's";
    RunSetup next;
    next.args = {"--wav", (dir.path / "show.wav").string(), "--from", "1:0", "--to", "1:4"};
    const RecorderRun n = run_recorder(dir.path, next);
    EXPECT_EQ(n.status, 0) << n.err;
    EXPECT_EQ(temporaries(dir.path), std::vector<std::string>{alive.string()});
}

// An output that cannot be written is one line and status 1 before loading.
TEST(RecordFiles, UnwritableOutputIsFoundBeforeLoading)
{
    ASSERT_TRUE(have_data()) << "data/ is generated by ./test.sh (build/tavrin-assets data)";
    Scratch dir("unwritable");
    std::ofstream(dir.path / "file") << "a file, not a folder\n";
    for (const Kind& k : KINDS) {
        SCOPED_TRACE(k.name);
        RunSetup setup;
        setup.args = kind_args(k, dir.path / "file", "0:0", "0:16");
        const RecorderRun r = run_recorder(dir.path, setup);
        EXPECT_EQ(r.status, 1);
        const std::string expected = "tavrin-record: cannot " + std::string(k.name == std::string("png") || k.name == std::string("web") ? "create " : "write ") +
                                     (dir.path / "file" / k.final).string() + ": Not a directory\n";
        EXPECT_EQ(r.err, expected);
        EXPECT_EQ(r.out, "");
    }
}

// --cast - is the cast on standard output, byte for byte the one --cast
// FILE writes, with loading on standard error; so is --cast /dev/stdout.
TEST(RecordFiles, CastOnStandardOutputIsTheCastAlone)
{
    ASSERT_TRUE(have_data()) << "data/ is generated by ./test.sh (build/tavrin-assets data)";
    Scratch dir("stdout");
    RunSetup to_file;
    to_file.args = {"--cast", (dir.path / "show.cast").string(), "--from", "0:0", "--to", "0:16"};
    const RecorderRun file = run_recorder(dir.path, to_file);
    ASSERT_EQ(file.status, 0) << file.err;
    EXPECT_EQ(file.out, "");
    const std::string cast = read_text(dir.path / "show.cast");
    ASSERT_EQ(cast.rfind("{\"version\": 2, ", 0), 0u);
    for (const char* target : {"-", "/dev/stdout"}) {
        SCOPED_TRACE(target);
        RunSetup setup;
        setup.args = {"--cast", target, "--from", "0:0", "--to", "0:16"};
        const RecorderRun r = run_recorder(dir.path, setup);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.out == cast) << r.out.substr(0, 200);
        EXPECT_EQ(r.err.rfind("loading", 0), 0u) << r.err;
    }
    RunSetup both;
    both.args = {"--cast", "-", "--summary"};
    const RecorderRun r = run_recorder(dir.path, both);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "tavrin-record: --cast - writes to standard output, which --summary and --bench write to too"
                     "; see tavrin-record --help\n");
}
