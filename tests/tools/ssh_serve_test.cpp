// Serving the show over ssh: a real sshd on 127.0.0.1 (own port, host key
// and user key in a temporary folder) whose ForceCommand runs the show with
// --mute; a viewer connects with ssh -tt, must see the picture, and after
// Esc the show must end with status 0 and give the terminal back
// (scripts/ssh_viewers.py does the work); and the same with the README's own
// sshd_config lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/data_dir.h"
#include "support/process.h"

TEST(SshServe, ViewerSeesThePictureAndLeavesCleanlyWithEsc)
{
    const std::string command = "cd " + shell_quote(repo_root().string()) +
                                " && /usr/bin/python3 scripts/ssh_viewers.py --viewers 1 --seconds 2 --build " +
                                shell_quote(build_dir().string()) + " 2>&1";
    const CommandResult r = run_command(command);
    std::printf("%s", r.output.c_str());
    EXPECT_NE(r.output.find("viewers seeing the picture: 1 of 1"), std::string::npos);
    EXPECT_NE(r.output.find("clean exits after Esc: 1 of 1"), std::string::npos);
    EXPECT_EQ(r.status, 0);
}

// The README's own sshd_config lines (MaxStartups, the Match block with its
// ForceCommand, AcceptEnv LANG LC_* COLORTERM), only the user and the
// program's path replaced: sshd takes them, a viewer by key sees the picture
// in 24-bit colour (COLORTERM passed) and leaves cleanly with Esc.
TEST(SshServe, TheReadmesMatchBlockServesAViewer)
{
    const std::string command = "cd " + shell_quote(repo_root().string()) +
                                " && /usr/bin/python3 scripts/ssh_viewers.py --readme --seconds 1 --build " +
                                shell_quote(build_dir().string()) + " 2>&1";
    const CommandResult r = run_command(command);
    std::printf("%s", r.output.c_str());
    EXPECT_NE(r.output.find("Match User "), std::string::npos) << "the block as read from the README";
    EXPECT_NE(r.output.find("viewers seeing the picture: 1 of 1"), std::string::npos);
    EXPECT_NE(r.output.find("viewers given COLORTERM: 1 of 1"), std::string::npos);
    EXPECT_NE(r.output.find("clean exits after Esc: 1 of 1"), std::string::npos);
    EXPECT_EQ(r.status, 0);
}
