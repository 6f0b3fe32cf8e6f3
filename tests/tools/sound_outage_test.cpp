// The show against a sound server that goes away or never answers, each case
// on a private PulseAudio run by scripts/sound_outage.py (real server, real
// show in a pseudo-terminal). The cases that need the real music's picture
// (killed and restarted, sink unloaded) are in sound_restart_test.cpp.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/data_dir.h"
#include "support/process.h"
#include "support/tiny_it.h"

namespace fs = std::filesystem;

namespace {

CommandResult outage(const std::string& args)
{
    const std::string command = "cd " + shell_quote(repo_root().string()) +
                                " && /usr/bin/python3 scripts/sound_outage.py " + args + " --build " +
                                shell_quote(build_dir().string()) + " 2>&1";
    CommandResult result = run_command(command);
    std::printf("%s", result.output.c_str());
    return result;
}

}  // namespace

// The real pictures with a 13-second module (a 9.8 ms row, 37 orders of 32
// rows, then the end row) against a server that goes 4 s in: the show must
// still reach the end of the music by itself and on time (no later than
// half a second after the music's length), say so after the show in the
// words given, and exit 0.
static void ends_with_the_music(const std::string& how, const char* words)
{
    ScopedDataDir dir;
    for (const auto& entry : fs::directory_iterator(repo_root() / "data")) {
        if (entry.path().filename() != "tavrin.mo3") {
            fs::create_symlink(entry.path(), dir.root() / "data" / entry.path().filename());
        }
    }
    TinyIt it;
    it.speed = 1;
    it.tempo = 255;
    it.patterns[0].rows = 32;
    it.patterns[0].cells = {tiny_it_note(0)};
    tiny_it_reach_show_end(it);
    dir.write("tavrin.mo3", write_tiny_it(it));
    write_data_manifest(dir.root() / "data");
    const CommandResult r = outage(how + " --at 4 --limit 60 --late 0.5 --cwd " + shell_quote(dir.root().string()));
    EXPECT_NE(r.output.find("ended by itself"), std::string::npos);
    EXPECT_NE(r.output.find("the sound was lost at 0:0"), std::string::npos);
    EXPECT_NE(r.output.find(words), std::string::npos);
    EXPECT_NE(r.output.find("check: pass"), std::string::npos);
    EXPECT_EQ(r.status, 0);
}

TEST(SoundOutage, KilledMidShowTheShowEndsWithTheMusic)
{
    ends_with_the_music("kill", "(the sound server or its output went away); the show went on without it");
}

// Stopped (SIGSTOP) for 2 s and continued: a stalled server used to make the
// show as late as the stall, with nothing said.
TEST(SoundOutage, StoppedMidShowTheShowEndsWithTheMusicOnTime)
{
    ends_with_the_music("stall --gap 2", "(the sound server stopped answering) and regained at 0:");
}

// A socket that takes the connection and never answers: the first frame
// comes at most 3 s later than with no server at all (2 s for the server,
// then the silent driver; no other driver is tried), with the silent line.
TEST(SoundOutage, ServerThatNeverAnswersDelaysTheStartTwoSecondsAtMost)
{
    const CommandResult r = outage("silent --bound 3");
    EXPECT_NE(r.output.find("running silently: the sound server did not answer in 2 s"), std::string::npos);
    EXPECT_NE(r.output.find("check: pass"), std::string::npos);
    EXPECT_EQ(r.status, 0);
}
