// The show's sound coming back (scripts/sound_outage.py, a private
// PulseAudio with a null sink, the real show in a pseudo-terminal): the
// server killed 6 s in and started again 3 s later; its sink unloaded and
// loaded again, with nothing to take the stream meanwhile or (as PulseAudio
// is set up by default) a fallback sink the server moves it to and back;
// or the server stopped (SIGSTOP) for 5 s and continued. The show must say
// so after the show, the sink's monitor must record the music again within
// 30 ms of the show's position (where it would have been without the
// outage; a new stream used to come back 1.2 s behind, a stopped server
// made the whole show 5 s late), and at the cut to the tube (order 4, 20 s
// into the music) the picture must be within 20 ms of the sound. About 40 s
// each: slow.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/data_dir.h"
#include "support/process.h"

TEST(SoundRestart, ServerKilledOrSinkUnloadedTheMusicComesBackOnThePicture)
{
    struct Case {
        const char* args;
        const char* line;  // in the line after the show
    };
    const Case cases[] = {
        {"restart --gap 3", "(the sound server or its output went away) and regained at 0:"},
        {"unload --gap 3", "(the sound server or its output went away) and regained at 0:"},
        {"unload --gap 3 --defaults", "the sound server moved the sound to another output at 0:"},
        {"stop --gap 5", "(the sound server stopped answering) and regained at 0:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const std::string command = "cd " + shell_quote(repo_root().string()) +
                                    " && /usr/bin/python3 scripts/sound_outage.py " + c.args +
                                    " --at 6 --esc 27 --check 20 --resume 30 --build " +
                                    shell_quote(build_dir().string()) + " 2>&1";
        const CommandResult r = run_command(command);
        std::printf("%s", r.output.c_str());
        EXPECT_NE(r.output.find(c.line), std::string::npos);
        EXPECT_NE(r.output.find("check: pass"), std::string::npos);
        EXPECT_EQ(r.status, 0);
    }
}
