// The data folder: every loader's path is g_data_dir + "/" + name, and the
// installed folder is worked out from the program's own path alone.
#include <gtest/gtest.h>

#include <string>

#include "core/asset_path.h"
#include "shell/data_lookup.h"

TEST(AssetPath, InstalledDataDirIsBesideTheProgramsFolder)
{
    struct Case {
        const char* program;
        const char* expected;
    };
    const Case cases[] = {
        {"/usr/bin/tavrin", "/usr/share/tavrin/data"},
        {"/usr/games/tavrin", "/usr/share/tavrin/data"},
        {"/opt/tavrin-1.1/bin/tavrin-record", "/opt/tavrin-1.1/share/tavrin/data"},
        {"/home/a b/x/./bin/tavrin", "/home/a b/x/share/tavrin/data"},
        {"/tavrin", "/share/tavrin/data"},  // ".." right after the root folder is the root
        {"relative/bin/tavrin", "relative/share/tavrin/data"},
        {"tavrin", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(installed_data_dir(c.program), c.expected);
    }
}

TEST(AssetPath, DataPathJoinsTheChosenFolder)
{
    const std::string saved = g_data_dir;
    g_data_dir = "/usr/share/tavrin/data";
    EXPECT_EQ(data_path("font.pcx"), "/usr/share/tavrin/data/font.pcx");
    g_data_dir = "data";
    EXPECT_EQ(data_path("tavrin.mo3"), "data/tavrin.mo3");
    g_data_dir = saved;
}
