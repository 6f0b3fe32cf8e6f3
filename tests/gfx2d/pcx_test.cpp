// PCX decoding: runs across lines, 0xC0, cut runs, palette layout, Xmin
// ignored, and every way a file can be bad.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/globals.h"
#include "core/load_errors.h"
#include "gfx2d/pcx.h"
#include "support/data_dir.h"

// A PCX file by hand: header with the given Xmin/Xmax/Ymax, the encoded bytes,
// a marker and a palette where entry i = (i, 255 - i, i ^ 0x55).
static std::vector<uint8_t> pcx_file(int xmin, int xmax, int ymax, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> f(128, 0);
    f[0] = 10;
    f[1] = 5;
    f[2] = 1;
    f[3] = 8;
    f[4] = static_cast<uint8_t>(xmin);
    f[5] = static_cast<uint8_t>(xmin >> 8);
    f[8] = static_cast<uint8_t>(xmax);
    f[9] = static_cast<uint8_t>(xmax >> 8);
    f[10] = static_cast<uint8_t>(ymax);
    f[11] = static_cast<uint8_t>(ymax >> 8);
    for (uint8_t b : data) {
        f.push_back(b);
    }
    f.push_back(12);
    for (int i = 0; i < 256; ++i) {
        f.push_back(static_cast<uint8_t>(i));
        f.push_back(static_cast<uint8_t>(255 - i));
        f.push_back(static_cast<uint8_t>(i ^ 0x55));
    }
    return f;
}

static Pixel pal(int i)
{
    return static_cast<Pixel>(i) | (static_cast<Pixel>(255 - i) << 8) | (static_cast<Pixel>(i ^ 0x55) << 16);
}

class PcxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static Pixel palette[256];
        g_pcx_palette = palette;
        clear_asset_errors();
    }
};

TEST_F(PcxTest, RunsLiteralsAndLineCrossing)
{
    // 3 x 2 picture: a literal 0xC0 (index 192), then a run of 4 of index 7 that
    // crosses into the second row, then 0xC1 0xC5 (one pixel of index 197).
    std::vector<uint8_t> data = {0xC0, 0xC4, 7, 0xC1, 0xC5};
    std::vector<uint8_t> file = pcx_file(0, 2, 1, data);
    PcxImage img;
    std::string error;
    Pixel palette[256];
    ASSERT_TRUE(decode_pcx(file.data(), file.size(), palette, &img, &error)) << error;
    EXPECT_EQ(img.width, 3);
    EXPECT_EQ(img.height, 2);
    std::vector<Pixel> want = {pal(192), pal(7), pal(7), pal(7), pal(7), pal(197)};
    EXPECT_EQ(img.pixels, want);
}

TEST_F(PcxTest, LongRunIsCutAtTheLastPixel)
{
    std::vector<uint8_t> file = pcx_file(0, 9, 0, {0xFF, 3});  // 63 pixels asked, 10 exist
    PcxImage img;
    std::string error;
    Pixel palette[256];
    ASSERT_TRUE(decode_pcx(file.data(), file.size(), palette, &img, &error));
    EXPECT_EQ(img.pixels, std::vector<Pixel>(10, pal(3)));
}

TEST_F(PcxTest, PaletteLayoutIsRedLowBlueHigh)
{
    std::vector<uint8_t> file = pcx_file(0, 0, 0, {0});
    size_t p = file.size() - 768;
    file[p] = 0x12;
    file[p + 1] = 0x34;
    file[p + 2] = 0x56;
    PcxImage img;
    std::string error;
    Pixel palette[256];
    ASSERT_TRUE(decode_pcx(file.data(), file.size(), palette, &img, &error));
    EXPECT_EQ(palette[0], 0x00563412u);
    EXPECT_EQ(img.pixels[0], 0x00563412u);
}

TEST_F(PcxTest, XminIsIgnored)
{
    // Xmin 10, Xmax 89: 90 pixels per row, not 80.
    std::vector<uint8_t> file = pcx_file(10, 89, 0, {0xFF, 1, 0xDB, 2});
    PcxImage img;
    std::string error;
    Pixel palette[256];
    ASSERT_TRUE(decode_pcx(file.data(), file.size(), palette, &img, &error));
    EXPECT_EQ(img.width, 90);
    EXPECT_EQ(img.pixels[89], pal(2));
}

TEST_F(PcxTest, BadFilesAreReportedNotDecoded)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message_part;
    } cases[] = {
        {"empty", {}, "too short"},
        {"header only", std::vector<uint8_t>(200, 0), "too short"},
        {"ends before the pixels", pcx_file(0, 99, 99, {0xC2, 1}), "ends after"},
        {"impossible size", pcx_file(0, 65535, 65535, {0xFF, 1}), "more than its 899 bytes can hold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PcxImage img;
        std::string error;
        Pixel palette[256];
        EXPECT_FALSE(decode_pcx(c.bytes.data(), c.bytes.size(), palette, &img, &error));
        EXPECT_NE(error.find(c.message_part), std::string::npos) << error;
    }
}

TEST_F(PcxTest, StreamEndingInsideARunHeader)
{
    // No room for the pixels: the stream runs into the palette bytes (read as data,
    // as a plain reader would) and the file ends right after a run byte.
    std::vector<uint8_t> file = pcx_file(0, 999, 0, {});
    file.resize(128 + 768);
    std::fill(file.begin() + 128, file.end(), 0);
    file.back() = 0xC5;
    PcxImage img;
    std::string error;
    Pixel palette[256];
    EXPECT_FALSE(decode_pcx(file.data(), file.size(), palette, &img, &error));
    EXPECT_NE(error.find("inside a run after 767 of 1000"), std::string::npos) << error;
}

TEST_F(PcxTest, LoadPcxReadsDataDirAndKeepsTheLastPalette)
{
    ScopedDataDir dir;
    dir.write("a.pcx", pcx_file(0, 1, 0, {1, 2}));
    std::vector<uint8_t> b = pcx_file(0, 1, 0, {3, 3});
    b[b.size() - 768] = 0xAB;
    dir.write("b.pcx", b);
    Pixel* a = load_pcx("a.pcx", 2, 1);
    EXPECT_EQ(a[0], pal(1));
    EXPECT_EQ(a[1], pal(2));
    Pixel* bp = load_pcx("b.pcx", 2, 1);
    EXPECT_EQ(bp[0], pal(3));
    EXPECT_EQ(g_pcx_palette[0] & 0xff, 0xABu);
    EXPECT_TRUE(asset_errors().empty());
    delete[] a;
    delete[] bp;
}

TEST_F(PcxTest, LoadPcxFailuresNameTheFileAndGiveABlackPicture)
{
    ScopedDataDir dir;
    dir.write("small.pcx", pcx_file(0, 1, 0, {1, 2}));
    dir.write("short.pcx", std::vector<uint8_t>(50, 0));
    struct Case {
        const char* name;
        const char* expected;
    } cases[] = {
        {"missing.pcx", "data/missing.pcx: cannot be opened"},
        {"small.pcx", "data/small.pcx: is 2 x 1, needs 4 x 4"},
        {"short.pcx", "data/short.pcx: too short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_asset_errors();
        testing::internal::CaptureStdout();
        Pixel* p = load_pcx(c.name, 4, 4);
        std::string out = testing::internal::GetCapturedStdout();
        ASSERT_EQ(asset_errors().size(), 1u);
        EXPECT_EQ(asset_errors()[0].rfind(c.expected, 0), 0u) << asset_errors()[0];
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(p[i], 0u);
        }
        // Nothing is printed among the dots: start-up prints the summary once.
        EXPECT_EQ(out, "");
        if (std::string(c.name) == "missing.pcx") {
            EXPECT_EQ(asset_error_summary(), std::vector<std::string>{"error data/missing.pcx: cannot be opened"});
        }
        delete[] p;
    }
}

#if defined(__SANITIZE_ADDRESS__)
#define TAVRIN_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVRIN_UNDER_ASAN 1
#endif
#endif

#ifdef TAVRIN_UNDER_ASAN
// From the sanitizer runtime (g++ ships no header for its allocator interface).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));

// AddressSanitizer reserves terabytes of address space, so no limit can be
// set there; its allocator hook sees every allocation's size instead.
static size_t g_largest_allocation = 0;

static void note_allocation(const volatile void*, size_t size)
{
    if (size > g_largest_allocation) {
        g_largest_allocation = size;
    }
}

static void note_free(const volatile void*) {}
#endif

// The process's address space now, in bytes (first field of /proc/self/statm).
static size_t address_space_bytes()
{
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    if (f != nullptr) {
        if (std::fscanf(f, "%lu", &pages) != 1) {
            pages = 0;
        }
        std::fclose(f);
    }
    return pages * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// A caller that needs a known size refuses a header claiming another one
// before allocating: a 65536 x 65536 claim backed by enough run bytes to pass
// the "bytes can hold it" check (136 MB of 63-pixel runs) would otherwise ask
// for 16 GiB. Each case runs in a child whose address space may grow by only
// 256 MiB; the unsized decoder on the same bytes is the control showing the
// limit bites.
TEST_F(PcxTest, WrongSizeClaimIsRefusedFromTheHeaderWithoutAllocating)
{
    constexpr size_t RUNS_FOR_4G = (size_t{1} << 32) / 63 + 1;
    const std::vector<uint8_t> small_claim = pcx_file(0, 65535, 65535, {0xFF, 1});
    std::vector<uint8_t> huge_claim(small_claim.begin(), small_claim.begin() + 128);
    huge_claim.resize(128 + 2 * RUNS_FOR_4G);
    for (size_t k = 128; k < huge_claim.size(); k += 2) {
        huge_claim[k] = 0xFF;  // 63 pixels
        huge_claim[k + 1] = 5;
    }
    huge_claim.insert(huge_claim.end(), small_claim.end() - 769, small_claim.end());
    const std::vector<uint8_t> wrong_sprite = pcx_file(0, 79, 49, {0xFF, 1});
    struct Case {
        const char* name;
        const std::vector<uint8_t>* bytes;
        int width, height;  // what the caller needs
        const char* error;
        bool control;       // the unsized decoder must run out of memory
    } cases[] = {
        {"65536 x 65536 with 136 MB of runs, 80 x 50 needed", &huge_claim, 80, 50,
         "is 65536 x 65536, needs 80 x 50", true},
        {"65536 x 65536 in a small file, 256 x 256 needed", &small_claim, 256, 256,
         "is 65536 x 65536, needs 256 x 256", false},
        {"80 x 50 where 32 x 32 is needed", &wrong_sprite, 32, 32, "is 80 x 50, needs 32 x 32", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::fflush(nullptr);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
#ifdef TAVRIN_UNDER_ASAN
            if (__sanitizer_install_malloc_and_free_hooks(note_allocation, note_free) == 0) {
                _exit(10);
            }
#else
            const rlim_t limit = address_space_bytes() + (rlim_t{256} << 20);
            struct rlimit rl = {limit, limit};
            if (setrlimit(RLIMIT_AS, &rl) != 0) {
                _exit(10);
            }
#endif
            static Pixel palette[256];
            PcxImage image;
            std::string error;
            if (decode_pcx_sized(c.bytes->data(), c.bytes->size(), c.width, c.height, palette, &image, &error)) {
                _exit(11);
            }
            if (error != c.error) {
                _exit(12);
            }
#ifdef TAVRIN_UNDER_ASAN
            if (g_largest_allocation >= (size_t{256} << 20)) {
                _exit(14);
            }
            _exit(0);  // no control here: the unsized decoder would really take 16 GiB
#endif
            if (c.control) {
                try {
                    decode_pcx(c.bytes->data(), c.bytes->size(), palette, &image, &error);
                    _exit(13);  // decoded 4 G pixels within 256 MiB: the limit did not bite
                } catch (const std::bad_alloc&) {
                }
            }
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "child died with signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << "10 no limit, 11 accepted, 12 another message, 13 limit did not bite, 14 a large allocation";
    }
}
