// The show's sound coming back (scripts/sound_outage.py, a private
// PulseAudio with a null sink, the real show in a pseudo-terminal): the
// server killed 6 s in and started again 3 s later, or its sink unloaded and
// loaded again. The show must say so after the show, the sink's monitor must
// record the music again, and at the cut to the tube (order 4, 20 s into the
// music) the picture must be within 20 ms of the sound. About 45 s each: slow.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/data_dir.h"
#include "support/process.h"

TEST(SoundRestart, ServerKilledOrSinkUnloadedTheMusicComesBackOnThePicture)
{
    for (const char* how : {"restart", "unload"}) {
        SCOPED_TRACE(how);
        const std::string command = "cd " + shell_quote(repo_root().string()) +
                                    " && /usr/bin/python3 scripts/sound_outage.py " + how +
                                    " --at 6 --gap 3 --esc 27 --check 20 --build " +
                                    shell_quote(build_dir().string()) + " 2>&1";
        const CommandResult r = run_command(command);
        std::printf("%s", r.output.c_str());
        EXPECT_NE(r.output.find("and regained at 0:"), std::string::npos);
        EXPECT_NE(r.output.find("check: pass"), std::string::npos);
        EXPECT_EQ(r.status, 0);
    }
}
