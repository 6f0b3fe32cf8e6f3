// The program's own path from the kernel, and the folder test used by the
// data lookup (symlinks followed, files are not folders).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <errno.h>
#include <unistd.h>

#include "platform/file_read.h"
#include "platform/program_path.h"

namespace fs = std::filesystem;

TEST(ProgramPath, IsThisTestExecutableWithLinksResolved)
{
    const std::string path = program_path();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    // The name it was started by (argv[0], here a full path from ctest).
    EXPECT_EQ(fs::path(path).filename(), fs::path(program_invocation_name).filename());
    EXPECT_EQ(fs::canonical(path).string(), path) << "not fully resolved";
}

TEST(ProgramPath, DirectoryExistsFollowsLinksAndRejectsFiles)
{
    char name[] = "/tmp/tavrin-program-path-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const fs::path root(name);
    fs::create_directory(root / "folder");
    std::ofstream(root / "file") << "x";
    fs::create_directory_symlink(root / "folder", root / "link-to-folder");
    fs::create_symlink(root / "file", root / "link-to-file");
    fs::create_symlink(root / "gone", root / "dangling");
    struct Case {
        const char* name;
        bool expected;
    };
    const Case cases[] = {
        {"folder", true}, {"link-to-folder", true}, {"file", false},
        {"link-to-file", false}, {"dangling", false}, {"missing", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(directory_exists((root / c.name).c_str()), c.expected);
    }
    EXPECT_FALSE(directory_exists(""));
    fs::remove_all(root);
}
