// Music start-up and clock: failures end the process with "Error(%d): ..."
// on standard error and status 1 (run in a child process); the clock reports
// a sync row once, in the first read that hears it, and never without sync rows.
// Playback runs on the silent driver, forced, so the tests behave the same
// with or without a sound card.
#include "platform/sound/show_music.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound/audio_device.h"
#include "support/data_dir.h"
#include "support/tiny_it.h"

struct ChildResult {
    int status;        // exit status, or -1 when the child did not exit normally
    std::string out;   // what it printed on stderr
};

// Runs music_startup in a child process from the current directory.
static ChildResult startup_in_child(const char* first_driver, const char* fallback_driver)
{
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) {
        return {-2, ""};
    }
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        close(pipe_fds[0]);
        dup2(pipe_fds[1], STDERR_FILENO);
        audio_device_force_drivers(first_driver, fallback_driver);
        int status = music_startup();
        std::fflush(stdout);
        _exit(status == 0 ? 99 : 100 + status);  // music_startup must not return here
    }
    close(pipe_fds[1]);
    std::string out;
    char buffer[256];
    ssize_t got = 0;
    while ((got = read(pipe_fds[0], buffer, sizeof(buffer))) > 0) {
        out.append(buffer, static_cast<size_t>(got));
    }
    close(pipe_fds[0]);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    return {WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1, out};
}

static bool ends_with(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(MusicStartup, BadMusicFileEndsWithCantPlayTheFile)
{
    struct Case {
        const char* name;
        int kind;  // 0 missing, 1 empty, 2 garbage, 3 a directory
        const char* line;
    } cases[] = {
        {"missing", 0, "Error(3): Can't play the file: data/tavrin.mo3 cannot be opened\n"},
        {"empty", 1, "Error(4): Can't play the file: data/tavrin.mo3 is empty\n"},
        {"garbage", 2, "Error(5): Can't play the file: data/tavrin.mo3 is no module the player reads\n"},
        {"directory", 3, "Error(3): Can't play the file: data/tavrin.mo3 is a directory, not a regular file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedDataDir dir;
        if (c.kind == 1) dir.write("tavrin.mo3", std::string());
        if (c.kind == 2) dir.write("tavrin.mo3", std::string("MZ\x90\x00 definitely not music", 24));
        if (c.kind == 3) std::filesystem::create_directories(dir.root() / "data" / "tavrin.mo3");
        ChildResult r = startup_in_child("no-such-driver", nullptr);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(ends_with(r.out, c.line)) << r.out;
        // The silent fallback announced itself on a line of its own first.
        EXPECT_NE(r.out.find("\nrunning silently: Audio target 'no-such-driver' not available\n"),
                  std::string::npos)
            << r.out;
    }
}

TEST(MusicStartup, NoOutputAtAllEndsWithCantInitializeDevice)
{
    ScopedDataDir dir;
    dir.write("tavrin.mo3", write_tiny_it(TinyIt{}));
    ChildResult r = startup_in_child("no-such-driver", "no-such-driver-either");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Error(1): Can't initialize device\n");
}

TEST(MusicStartup, ModuleWithoutTheEndPositionIsRefused)
{
    ScopedDataDir dir;
    TinyIt it;  // one 64-row order: never reaches order 37, row 122
    dir.write("tavrin.mo3", write_tiny_it(it));
    ChildResult r = startup_in_child("no-such-driver", nullptr);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Error(6): Can't play the file: it never reaches order 37, row 122"), std::string::npos)
        << r.out;
}

TEST(MusicStartup, GoodModuleStartsSilently)
{
    ScopedDataDir dir;
    TinyIt it;
    tiny_it_reach_show_end(it);
    dir.write("tavrin.mo3", write_tiny_it(it));
    ChildResult r = startup_in_child("no-such-driver", nullptr);
    EXPECT_EQ(r.status, 99);  // music_startup returned 0
    EXPECT_EQ(r.out, "\nrunning silently: Audio target 'no-such-driver' not available\n");
}

// Live playback of a module written to data/tavrin.mo3: speed 4, tempo 125,
// so a row lasts 80 ms.
class LiveMusic : public ::testing::Test {
protected:
    void start(const std::vector<TinyItCell>& extra)
    {
        TinyIt it;
        it.patterns[0].cells = {tiny_it_note(0)};
        it.patterns[0].cells.insert(it.patterns[0].cells.end(), extra.begin(), extra.end());
        tiny_it_reach_show_end(it);
        dir_.write("tavrin.mo3", write_tiny_it(it));
        audio_device_force_drivers("no-such-driver", nullptr);
        ASSERT_EQ(music_startup(), 0);
        music_start_playback();
    }
    void TearDown() override
    {
        music_shutdown();
        audio_device_force_drivers(nullptr, nullptr);
    }
    // Reads the clock every 2 ms until it reaches row `until` (at most 3 s);
    // returns the row and the sync rows reported by each read.
    std::vector<std::pair<int, int>> poll_until(int until)
    {
        std::vector<std::pair<int, int>> reads;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        int row = -1;
        while (row < until && std::chrono::steady_clock::now() < deadline) {
            HeardMusic p = music_heard();
            EXPECT_EQ(p.order, 0);
            EXPECT_GE(p.row, row);  // never goes back
            row = p.row;
            reads.emplace_back(row, p.syncs);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_GE(row, until);
        return reads;
    }
    ScopedDataDir dir_;
};

TEST_F(LiveMusic, SyncRowIsReportedOnceWhenItIsHeard)
{
    start({tiny_it_sync(3)});
    bool seen_row_3 = false;
    int reported = 0;
    for (auto [row, syncs] : poll_until(8)) {
        // Reported in the very read that first reports row 3 or later, and only then.
        EXPECT_EQ(syncs, (row >= 3 && !seen_row_3) ? 1 : 0) << row;
        seen_row_3 = seen_row_3 || row >= 3;
        reported += syncs;
    }
    EXPECT_EQ(reported, 1);
}

TEST_F(LiveMusic, TwoSyncRowsBeforeAReadAreBothReported)
{
    start({tiny_it_sync(1), tiny_it_sync(2)});
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // rows 1 and 2 go by unread
    HeardMusic p = music_heard();
    EXPECT_GE(p.row, 3);
    EXPECT_EQ(p.syncs, 2);
    EXPECT_EQ(music_heard().syncs, 0);  // taken by the read before
}

TEST_F(LiveMusic, ModuleWithoutSyncNeverReportsOne)
{
    start({});
    for (auto [row, syncs] : poll_until(8)) {
        EXPECT_EQ(syncs, 0) << row;
    }
}
