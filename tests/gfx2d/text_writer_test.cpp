// Bitmap text writer: fade-in timing, the vanishing cut, advances, line
// layout, the wrap past column 79, and the font and text loaders.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/load_errors.h"
#include "core/numeric.h"
#include "gfx2d/text_writer.h"
#include "support/data_dir.h"
#include "support/pcx_writer.h"

namespace {

constexpr int FONT_W = 10;
constexpr int FONT_H = 215;

// Every glyph is the same 5 x 5 pattern; pattern(r, c) is the red intensity.
template <typename F>
std::vector<Pixel> make_font(F pattern)
{
    std::vector<Pixel> font(FONT_W * FONT_H, 0);
    for (int n = 0; n < 43; ++n) {
        for (int r = 0; r < 5; ++r) {
            for (int c = 0; c < 5; ++c) {
                const int v = pattern(r, c);
                font[(5 * n + r) * FONT_W + c] = make_pixel(v, 0x11, 0x22);  // only red counts
            }
        }
    }
    return font;
}

// A page: five lines of 19 bytes plus CR LF, each line given (shorter lines padded with spaces).
std::string page(std::vector<std::string> lines)
{
    std::string p;
    for (std::string& l : lines) {
        l.resize(19, ' ');
        p += l + "\r\n";
    }
    return p;
}

std::vector<uint8_t> bytes_of(const std::string& s)
{
    std::vector<uint8_t> b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

// Columns of row y that are not black.
std::vector<int> lit_columns(const std::vector<Pixel>& f, int y)
{
    std::vector<int> xs;
    for (int x = 0; x < FRAME_W; ++x) {
        if (f[y * FRAME_W + x] != 0) {
            xs.push_back(x);
        }
    }
    return xs;
}

class TextWriter : public ::testing::Test {
protected:
    void use_font(const std::vector<Pixel>& font)
    {
        font_ = font;
        g_font = font_.data();
    }
    void TearDown() override { g_font = saved_font_; }

    std::vector<Pixel> frame = std::vector<Pixel>(FRAME_SIZE, 0);

private:
    Pixel* saved_font_ = g_font;
    std::vector<Pixel> font_;
};

const auto FULL = [](int, int) { return 255; };
const auto DOT = [](int r, int c) { return r == 0 && c == 0 ? 255 : 0; };

}  // namespace

TEST_F(TextWriter, NothingAtTimeZero)
{
    use_font(make_font(FULL));
    const auto text = bytes_of(page({"ABCDEFGHIJKLMNOPQRS", "ABC", "ABC", "ABC", "ABC"}));
    draw_text(text.data(), 0, 10, frame.data(), 0.0f);
    EXPECT_EQ(frame, std::vector<Pixel>(FRAME_SIZE, 0));
}

TEST_F(TextWriter, AtTimeOneOnlyTheSecondByteShowsAt178)
{
    use_font(make_font(FULL));
    const auto text = bytes_of(page({"AB", "ABC", "ABC", "ABC", "ABC"}));
    draw_text(text.data(), 0, 10, frame.data(), 1.0f);
    // Byte 0 is never drawn while the cut is 0; byte 1 has a = 1 - 0.3f; line 1 starts at byte 21.
    for (int y = 0; y < FRAME_H; ++y) {
        for (int x = 0; x < FRAME_W; ++x) {
            const bool glyph = y >= 10 && y < 15 && x >= 4 && x < 9;
            ASSERT_EQ(frame[y * FRAME_W + x], glyph ? 0x00B2B2B2u : 0u) << x << "," << y;
        }
    }
}

TEST_F(TextWriter, IntensityRampsOverOneUnitOfTime)
{
    use_font(make_font(FULL));
    const auto text = bytes_of(page({"AB", "", "", "", ""}));
    struct Case {
        float t;
        int want;
    } cases[] = {
        // a is held in single precision: 0.5 - 0.3f = 0.19999999 gives 50, 1.3f - 0.3f = 0.99999994 gives 254.
        {0.3f, 0}, {0.5f, 50}, {1.0f, 178}, {1.3f, 254}, {1.4f, 255}, {30.0f, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        std::vector<Pixel> f(FRAME_SIZE, 0);
        draw_text(text.data(), 0, 10, f.data(), c.t);
        EXPECT_EQ(pixel_r(f[10 * FRAME_W + 4]), c.want);
    }
}

TEST_F(TextWriter, CutRemovesBytesFromThePageStart)
{
    use_font(make_font(DOT));
    const std::string line(19, 'A');
    const auto text = bytes_of(page({line, line, line, line, line}));
    // t = 36: trunc(72) - 70 = 2, cut 38: line 0 and all of line 1 but its last byte vanish.
    draw_text(text.data(), 0, 10, frame.data(), 36.0f);
    EXPECT_TRUE(lit_columns(frame, 10).empty());
    EXPECT_EQ(lit_columns(frame, 16), std::vector<int>({72}));
    EXPECT_EQ(lit_columns(frame, 22).size(), 19u);
    // t = 35.5 (trunc(71) = 71): cut 19, line 1 is whole again, byte 19 is a line break.
    std::vector<Pixel> f(FRAME_SIZE, 0);
    draw_text(text.data(), 0, 10, f.data(), 35.5f);
    EXPECT_TRUE(lit_columns(f, 10).empty());
    EXPECT_EQ(lit_columns(f, 16).size(), 19u);
}

TEST_F(TextWriter, AdvancesPerByte)
{
    use_font(make_font(DOT));
    struct Case {
        char b;
        int advance;
        bool drawn;
    } cases[] = {
        {'0', 6, true}, {'M', 6, true}, {'Q', 6, true}, {'W', 6, true}, {'1', 3, true},
        {'G', 5, true}, {'N', 5, true}, {'O', 5, true}, {'A', 4, true}, {'Z', 4, true},
        {':', 4, true}, {'@', 4, true}, {'a', 4, false}, {'w', 4, false}, {' ', 4, false},
        {'/', 4, false}, {'[', 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.b));
        // Byte 0 is a filler (never drawn); byte 1 is under test at pen 4; byte 2 marks the next pen.
        const auto text = bytes_of(page({std::string("B") + c.b + "B", "", "", "", ""}));
        std::vector<Pixel> f(FRAME_SIZE, 0);
        draw_text(text.data(), 0, 10, f.data(), 20.0f);
        std::vector<int> want;
        if (c.drawn) {
            want.push_back(4);
        }
        want.push_back(4 + c.advance);
        EXPECT_EQ(lit_columns(f, 10), want);
    }
}

TEST_F(TextWriter, LineBreakBytesAreSkippedWhateverTheyHold)
{
    use_font(make_font(DOT));
    // Lines whose 20th and 21st bytes are glyphs: they must neither show nor move the pen.
    std::string text_s;
    for (int l = 0; l < 6; ++l) {
        text_s += std::string(19, 'A') + "ZZ";
    }
    const auto text = bytes_of(text_s);
    draw_text(text.data(), 0, 10, frame.data(), 35.0f);  // trunc(70) - 70 = 0: cut 0
    std::vector<int> line0;
    for (int k = 1; k < 19; ++k) {
        line0.push_back(4 * k);
    }
    EXPECT_EQ(lit_columns(frame, 10), line0);
    for (int l = 1; l < 5; ++l) {
        SCOPED_TRACE(l);
        std::vector<int> want;
        for (int k = 0; k < 19; ++k) {
            want.push_back(4 * k);
        }
        EXPECT_EQ(lit_columns(frame, 10 + 6 * l), want);
    }
    // Only five lines: the sixth line's row stays black.
    EXPECT_TRUE(lit_columns(frame, 40).empty());
    EXPECT_EQ(frame[11 * FRAME_W], 0u);  // nothing wrapped onto the next row
}

TEST_F(TextWriter, StopsAtTheTextsZeroByte)
{
    use_font(make_font(DOT));
    // The last byte before the zero is never handled: "BAA" draws only byte 1.
    const auto text = bytes_of("BAA");
    draw_text(text.data(), 0, 10, frame.data(), 20.0f);
    EXPECT_EQ(lit_columns(frame, 10), std::vector<int>({4}));
}

TEST_F(TextWriter, AddsSaturating)
{
    use_font(make_font([](int, int) { return 200; }));
    std::vector<Pixel> f(FRAME_SIZE, 0x00808080);
    const auto text = bytes_of(page({"AB", "", "", "", ""}));
    draw_text(text.data(), 0, 10, f.data(), 5.0f);
    EXPECT_EQ(f[10 * FRAME_W + 4], 0x00FFFFFFu);
    EXPECT_EQ(f[10 * FRAME_W + 3], 0x00808080u);
}

TEST_F(TextWriter, GlyphColumnsPast79WrapAndOnlyTheFrameClips)
{
    use_font(make_font(FULL));
    // One glyph at pen x0 + 4 (byte 0 is a filler that is never drawn). The
    // frame is one array, so a column past 79 lands at the start of the next
    // row and a column left of 0 at the end of the row above; only pixels
    // before index 0 or from index 4000 on are dropped.
    struct Run {
        int y, x_first, x_last;
    };
    struct Case {
        const char* name;
        int x0, y0;
        std::vector<Run> lit;
    } cases[] = {
        {"last whole column 79", 71, 10,
         {{10, 75, 79}, {11, 75, 79}, {12, 75, 79}, {13, 75, 79}, {14, 75, 79}}},
        {"three columns past 79", 74, 10,
         {{10, 78, 79}, {11, 0, 2}, {11, 78, 79}, {12, 0, 2}, {12, 78, 79}, {13, 0, 2},
          {13, 78, 79}, {14, 0, 2}, {14, 78, 79}, {15, 0, 2}}},
        {"whole glyph past 79", 76, 10,
         {{11, 0, 4}, {12, 0, 4}, {13, 0, 4}, {14, 0, 4}, {15, 0, 4}}},
        {"two columns left of 0", -6, 10,
         {{9, 78, 79}, {10, 0, 2}, {10, 78, 79}, {11, 0, 2}, {11, 78, 79}, {12, 0, 2},
          {12, 78, 79}, {13, 0, 2}, {13, 78, 79}, {14, 0, 2}}},
        {"bottom edge", 6, 47, {{47, 10, 14}, {48, 10, 14}, {49, 10, 14}}},
        // Row 49's wrapped columns would be row 50: past the frame's end.
        {"bottom-right corner", 74, 47,
         {{47, 78, 79}, {48, 0, 2}, {48, 78, 79}, {49, 0, 2}, {49, 78, 79}}},
        // Row 0's columns left of 0 would come before the frame's start.
        {"top-left corner", -6, 0,
         {{0, 0, 2}, {0, 78, 79}, {1, 0, 2}, {1, 78, 79}, {2, 0, 2}, {2, 78, 79},
          {3, 0, 2}, {3, 78, 79}, {4, 0, 2}}},
    };
    const auto text = bytes_of(page({"xA", "", "", "", ""}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Pixel> want(FRAME_SIZE, 0);
        for (const Run& r : c.lit) {
            for (int x = r.x_first; x <= r.x_last; ++x) {
                want[r.y * FRAME_W + x] = 0x00FFFFFF;
            }
        }
        std::vector<Pixel> f(FRAME_SIZE, 0);
        draw_text(text.data(), c.x0, c.y0, f.data(), 35.0f);
        for (int i = 0; i < FRAME_SIZE; ++i) {
            ASSERT_EQ(f[i], want[i]) << "column " << i % FRAME_W << ", row " << i / FRAME_W;
        }
    }
}

TEST(TextLoader, ReadsTheWholeFileAndEndsItWithZero)
{
    ScopedDataDir dir;
    std::string body;
    for (int p = 0; p < 8; ++p) {
        body += page({"PAGE " + std::to_string(p), "abc", "", "", "xyz"});
    }
    dir.write("text2.txt", body);
    clear_asset_errors();
    load_text();
    EXPECT_TRUE(asset_errors().empty());
    ASSERT_EQ(g_text_size, body.size());
    EXPECT_EQ(std::memcmp(g_text, body.data(), body.size()), 0);
    EXPECT_EQ(g_text[body.size()], 0);
}

TEST(TextLoader, MissingOrShortTextIsAnAssetError)
{
    struct Case {
        const char* name;
        bool write;
        size_t size;
        const char* error;
    } cases[] = {
        {"missing", false, 0, "data/text2.txt: cannot be opened"},
        {"empty", true, 0, "data/text2.txt: is 0 bytes, needs 735 (seven pages of 105)"},
        {"one byte short", true, 734, "data/text2.txt: is 734 bytes, needs 735 (seven pages of 105)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedDataDir dir;
        if (c.write) {
            dir.write("text2.txt", std::string(c.size, 'A'));
        }
        clear_asset_errors();
        load_text();
        ASSERT_EQ(asset_errors().size(), 1u);
        EXPECT_EQ(asset_errors()[0], c.error);
        // Whatever happened, seven pages can be read and end in zero bytes.
        EXPECT_EQ(g_text_size, c.size);
        EXPECT_EQ(g_text[TEXT_PAGES * TEXT_PAGE_BYTES], 0);
        EXPECT_EQ(g_text[c.size], 0);
        clear_asset_errors();
    }
    // Pages beyond a missing file's bytes draw nothing and read nothing past the buffer.
    ScopedDataDir dir;
    load_text();
    clear_asset_errors();
    std::vector<Pixel> f(FRAME_SIZE, 0);
    std::vector<Pixel> font(FONT_W * FONT_H, 0x000000FF);
    Pixel* saved = g_font;
    g_font = font.data();
    for (int p = 0; p < TEXT_PAGES; ++p) {
        draw_text(g_text + p * TEXT_PAGE_BYTES, 0, 10, f.data(), 20.0f);
    }
    g_font = saved;
    EXPECT_EQ(f, std::vector<Pixel>(FRAME_SIZE, 0));
}

TEST(FontLoader, LoadsTenByTwoHundredFifteen)
{
    ScopedDataDir dir;
    std::vector<Pixel> font(FONT_W * FONT_H, 0);
    for (int y = 0; y < FONT_H; ++y) {
        font[y * FONT_W + (y % 5)] = make_pixel(y, 0, 0);  // a diagonal per glyph, row number in red
    }
    dir.write("font.pcx", encode_pcx(FONT_W, FONT_H, font));
    clear_asset_errors();
    load_font();
    EXPECT_TRUE(asset_errors().empty());
    ASSERT_NE(g_font, nullptr);
    EXPECT_EQ(std::vector<Pixel>(g_font, g_font + FONT_W * FONT_H), font);

    dir.write("font.pcx", encode_pcx(10, 200, std::vector<Pixel>(2000, 0)));
    load_font();
    ASSERT_EQ(asset_errors().size(), 1u);
    EXPECT_EQ(asset_errors()[0], "data/font.pcx: is 10 x 200, needs 10 x 215");
    clear_asset_errors();
}
