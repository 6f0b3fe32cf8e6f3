// tavrin-record --web: the live page is copied byte for byte from beside the
// program (share/tavrin/web in an installed layout made here, with fixture
// files), into a new folder or over an old one, without running the show; a
// page missing a file is one line naming where it looked, status 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "record/live_page.h"
#include "support/data_dir.h"
#include "support/process.h"

namespace fs = std::filesystem;

namespace {

std::string read_all(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_all(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// An installed layout in a fresh folder: bin/tavrin-record and
// share/tavrin/web with every page file holding its own name (and a zero
// byte, so a text-mode copy would show).
struct Installed {
    Installed()
    {
        root = fs::temp_directory_path() / ("tavrin-live-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "bin");
        fs::create_directories(root / "share/tavrin/web");
        fs::copy_file(build_dir() / "tavrin-record", root / "bin/tavrin-record");
        for (const char* name : LIVE_PAGE_FILES) {
            write_all(root / "share/tavrin/web" / name, std::string(name) + '\0' + "\r\n");
        }
    }
    ~Installed() { fs::remove_all(root); }
    CommandResult web(const fs::path& dir) const
    {
        return run_command(shell_quote((root / "bin/tavrin-record").string()) + " --web " +
                           shell_quote(dir.string()) + " 2>&1");
    }
    fs::path root;
};

}  // namespace

TEST(LivePage, CopiesEveryFileIntoANewOrAnOldFolder)
{
    Installed inst;
    struct Case {
        const char* name;
        bool old_folder;  // the folder is there, with an older page in it
    };
    for (const Case c : {Case{"new folder", false}, Case{"old folder", true}}) {
        SCOPED_TRACE(c.name);
        const fs::path site = inst.root / "site";
        fs::remove_all(site);
        if (c.old_folder) {
            fs::create_directories(site);
            write_all(site / "index.html", "an older page, longer than the new one");
        }
        const CommandResult r = inst.web(site);
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.output, "");  // the show did not run: no loading line
        for (const char* name : LIVE_PAGE_FILES) {
            SCOPED_TRACE(name);
            EXPECT_EQ(read_all(site / name), read_all(inst.root / "share/tavrin/web" / name));
        }
    }
}

TEST(LivePage, MissingFileIsOneLineAndNoFolder)
{
    Installed inst;
    fs::remove(inst.root / "share/tavrin/web/tavrin_core.wasm");
    const fs::path site = inst.root / "site";
    const CommandResult r = inst.web(site);
    EXPECT_EQ(r.status, 1);
    const fs::path root = fs::canonical(inst.root);
    EXPECT_EQ(r.output, "tavrin-record: --web: the live page is missing (looked in " +
                            (root / "bin/share/tavrin/web").string() + " or " +
                            (root / "share/tavrin/web").string() +
                            "; scripts/web_build.sh builds it, then the build copies it there)\n");
    EXPECT_FALSE(fs::exists(site));
}
