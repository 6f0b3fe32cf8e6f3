// Reading whole asset files: regular files up to the limit come in whole;
// everything else (missing, directory, FIFO, devices behind symlinks, huge
// sparse files) is refused with a reason that says what the file is, at once,
// without blocking and without reading.
#include "platform/file_read.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/data_dir.h"

namespace fs = std::filesystem;

namespace {

// Each case creates one file system object in a scoped data directory, passes its path to
// read_regular_file and checks the result, the bytes and the exact error text. One helper fills
// files with a pattern that the read is later compared against, and the other gives a file a size
// without writing its data. The other tests check how a limit is worded and what directory_exists
// accepts. The text in the limit ends up in the error message, so changing it here changes the
// expected reasons too.
constexpr FileLimit TEST_LIMIT = {"a test file", 4096};

// Byte i holds i * 7 cut to 8 bits, so byte 37 is 259 - 256 = 3. As 7 is odd, 256 different values
// pass before the pattern repeats, and a byte out of place shows in the comparison.
void write_file(const fs::path& p, size_t size)
{
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    for (size_t i = 0; i < size; ++i) {
        f.put(static_cast<char>(i * 7));
    }
}

// ftruncate only sets the length, so even 4 GiB takes no writing. The ASSERT macros leave with a
// plain return, which needs a void function and ends only this helper, not the calling test.
void sparse_file(const fs::path& p, off_t size)
{
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

}  // namespace

TEST(FileRead, ReadsRegularFilesUpToTheLimitAndRefusesEverythingElse)
{
    ScopedDataDir dir;
    const fs::path d = dir.root() / "data";
    struct Case {
        const char* name;
        // Gets the path that will be opened. Some makers capture the directory d, which a plain
        // function pointer could not hold.
        std::function<void(const fs::path&)> make;
        bool ok;
        size_t size;         // bytes read when ok
        std::string reason;  // the whole error when not ok
    };
    // Sizes 4096 and 4097 pin the limit as inclusive. off_t{4} makes the shift run in off_t, since
    // 4 << 30 overflows a 32-bit int.
    const std::vector<Case> cases = {
        {"empty", [](const fs::path& p) { write_file(p, 0); }, true, 0, ""},
        {"small", [](const fs::path& p) { write_file(p, 100); }, true, 100, ""},
        {"exactly the limit", [](const fs::path& p) { write_file(p, 4096); }, true, 4096, ""},
        {"one byte over", [](const fs::path& p) { write_file(p, 4097); }, false, 0,
         "is 4097 bytes, more than the 4096 bytes limit for a test file"},
        {"symlink to a regular file", [&](const fs::path& p) { write_file(d / "real", 10); fs::create_symlink(d / "real", p); },
         true, 10, ""},
        {"missing", [](const fs::path&) {}, false, 0, "cannot be opened"},
        {"dangling symlink", [](const fs::path& p) { fs::create_symlink("/nonexistent/nothing", p); }, false, 0,
         "cannot be opened"},
        {"directory", [](const fs::path& p) { fs::create_directory(p); }, false, 0,
         "is a directory, not a regular file"},
        {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, false, 0,
         "is a FIFO, not a regular file"},
        {"symlink to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, false, 0,
         "is a character device, not a regular file"},
        {"symlink to /dev/urandom", [](const fs::path& p) { fs::create_symlink("/dev/urandom", p); }, false, 0,
         "is a character device, not a regular file"},
        {"sparse 4 GiB", [](const fs::path& p) { sparse_file(p, off_t{4} << 30); }, false, 0,
         "is 4294967296 bytes, more than the 4096 bytes limit for a test file"},
        {"not a directory on the way", [&](const fs::path&) { write_file(d / "plain", 1); }, false, 0,
         "cannot be opened: Not a directory"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one directory, so each gets its own name: f1, f2 and so on.
        std::string leaf = "f";
        leaf += std::to_string(++n);
        fs::path p = d / leaf;
        c.make(p);
        // This maker ignores p and writes the regular file "plain"; the path then uses that file
        // as if it were a directory.
        if (std::string(c.name) == "not a directory on the way") {
            p = d / "plain" / "f";
        }
        // Old contents that must not survive: a refusal has to leave the vector empty, and a
        // success has to replace them, even with zero bytes.
        std::vector<uint8_t> bytes = {1, 2, 3};
        std::string error;
        const auto start = std::chrono::steady_clock::now();
        const bool ok = read_regular_file(p.c_str(), TEST_LIMIT, &bytes, &error);
        // Refusals come from the descriptor's type and size, never from reading:
        // a FIFO would block and a device would never end (generous hang bound).
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        EXPECT_EQ(ok, c.ok);
        if (c.ok) {
            ASSERT_EQ(bytes.size(), c.size);
            for (size_t i = 0; i < bytes.size(); ++i) {
                ASSERT_EQ(bytes[i], static_cast<uint8_t>(i * 7)) << i;
            }
        } else {
            EXPECT_EQ(error, c.reason);
            EXPECT_TRUE(bytes.empty());
        }
    }
}

TEST(FileRead, LimitsInWholeMebibytesAreSaidSo)
{
    ScopedDataDir dir;
    const fs::path p = dir.root() / "data" / "big";
    // One byte over: 1048576 + 1 = 1048577. The size is still given in bytes, while the limit, a
    // whole number of mebibytes, is given as 1 MiB.
    sparse_file(p, (off_t{1} << 20) + 1);
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(read_regular_file(p.c_str(), FileLimit{"a picture", size_t{1} << 20}, &bytes, &error));
    EXPECT_EQ(error, "is 1048577 bytes, more than the 1 MiB limit for a picture");
}

TEST(FileRead, DirectoryExists)
{
    ScopedDataDir dir;
    write_file(dir.root() / "data" / "file", 1);
    // A link to a directory counts as one. The names below are relative, so they match only while
    // dir.root() is the working directory.
    fs::create_directory_symlink(dir.root() / "data", dir.root() / "link");
    EXPECT_TRUE(directory_exists("data"));
    EXPECT_TRUE(directory_exists("link"));
    EXPECT_FALSE(directory_exists("data/file"));
    EXPECT_FALSE(directory_exists("missing"));
}
