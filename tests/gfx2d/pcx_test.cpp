// PCX decoding: runs across lines, 0xC0, cut runs, palette layout, Xmin
// ignored, and every way a file can be bad.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gfx2d/pcx.h"
#include "shell/globals.h"
#include "shell/load_errors.h"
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
        if (std::string(c.name) == "missing.pcx") {
            EXPECT_EQ(out, "error data/missing.pcx\n");
        }
        delete[] p;
    }
}
