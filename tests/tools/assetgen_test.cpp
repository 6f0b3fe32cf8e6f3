// The asset generator, run as the real binary into temporary data directories:
// determinism, every picture through the show's PCX loader at the size its
// scene reads, the 3DS objects through lib3ds, the room text model, the text
// pages and the font's glyph widths; ImageMagick and assimp as outside readers.
#include <gtest/gtest.h>

#include <lib3ds/file.h>
#include <lib3ds/mesh.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "assetgen/asset_list.h"
#include "assetgen/assetgen.h"
#include "assetgen/pcx_writer.h"
#include "core/load_errors.h"
#include "core/numeric.h"
#include "gfx2d/pcx.h"
#include "png/png_writer.h"
#include "support/data_dir.h"

namespace fs = std::filesystem;

namespace {

struct PictureSize {
    const char* name;
    int width, height;
};

// Every picture the show loads, with the size its user reads it at.
const PictureSize PICTURES[] = {
    {"font.pcx", 10, 215},     {"flare2.pcx", 32, 32},    {"flare3.pcx", 32, 32},
    {"flare4.pcx", 32, 32},    {"vrom.pcx", 80, 50},      {"layer.pcx", 80, 50},
    {"tavrin3.pcx", 80, 50},   {"green11.pcx", 256, 256}, {"green3.pcx", 256, 256},
    {"17408.pcx", 80, 50},     {"green2.pcx", 256, 256},  {"welcome2.pcx", 864, 12},
    {"entering.pcx", 80, 50},  {"entering2.pcx", 80, 50}, {"entering3.pcx", 80, 50},
    {"green10.pcx", 256, 256}, {"bw2.pcx", 80, 50},       {"bw3.pcx", 80, 50},
    {"solvini.pcx", 80, 50},   {"temova.pcx", 80, 50},    {"green13.pcx", 256, 256},
    {"bw4.pcx", 80, 50},       {"akkaa.pcx", 80, 50},     {"envi3.pcx", 256, 256},
    {"envi4.pcx", 256, 256},   {"t1.pcx", 256, 256},      {"t3.pcx", 256, 256},
    {"t4.pcx", 256, 256},
};

const char* const MODELS_3DS[] = {"pallo.3ds", "tolppa.3ds", "joku.3ds"};

std::vector<uint8_t> read_bytes(const fs::path& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool run_generator(const fs::path& dir)
{
    fs::path exe = build_dir() / "tavrin-assets";
    if (!fs::exists(exe)) {
        ADD_FAILURE() << "build the generator first: " << exe;
        return false;
    }
    std::string cmd = "'";
    cmd.append(exe.string()).append("' '").append(dir.string()).append("'");
    return std::system(cmd.c_str()) == 0;
}

// One generated data directory shared by the tests of this file.
class AssetDir : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new ScopedDataDir();
        s_ok = run_generator(s_dir->root() / "data");
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_ok) << "tavrin-assets failed"; }
    static fs::path data() { return s_dir->root() / "data"; }

    static ScopedDataDir* s_dir;
    static bool s_ok;
};
ScopedDataDir* AssetDir::s_dir = nullptr;
bool AssetDir::s_ok = false;

bool tool_available(const char* check)
{
    return std::system((std::string(check) + " >/dev/null 2>&1").c_str()) == 0;
}

std::string run_capture(const std::string& cmd)
{
    std::string out;
    std::FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    return out;
}

}  // namespace

// Runs of up to 63, literal indices 192 and above as runs of one, one line
// at a time: exact bytes for a line built to hit each case.
TEST(PcxWriter, RunLengthEncodingIsExact)
{
    // Two equal rows: runs restart at each line.
    std::vector<uint8_t> line(105, 7);  // 3 literals, 100 x 7 as 63 + 37, 2 x 200
    line[0] = 191;
    line[1] = 192;
    line[2] = 255;
    line[103] = line[104] = 200;
    std::vector<uint8_t> indices;
    for (int r = 0; r < 2; ++r) {
        for (uint8_t v : line) indices.push_back(v);
    }
    std::vector<Pixel> palette(256);
    for (int i = 0; i < 256; ++i) palette[i] = make_pixel(i, 255 - i, i / 2);
    std::vector<uint8_t> f = encode_pcx(static_cast<int>(line.size()), 2, indices, palette);
    const uint8_t row[] = {191, 0xC1, 192, 0xC1, 255, 0xFF, 7, 0xC0 + 37, 7, 0xC2, 200};
    std::vector<uint8_t> expected;
    for (int r = 0; r < 2; ++r) {
        for (uint8_t v : row) expected.push_back(v);
    }
    ASSERT_EQ(f.size(), 128 + expected.size() + 769);
    std::vector<uint8_t> data(f.begin() + 128, f.begin() + 128 + static_cast<long>(expected.size()));
    EXPECT_EQ(data, expected);

    Pixel decoded_palette[256];
    PcxImage image;
    std::string error;
    ASSERT_TRUE(decode_pcx(f.data(), f.size(), decoded_palette, &image, &error)) << error;
    ASSERT_EQ(image.width, static_cast<int>(line.size()));
    ASSERT_EQ(image.height, 2);
    for (size_t i = 0; i < indices.size(); ++i) ASSERT_EQ(image.pixels[i], palette[indices[i]]) << i;
}

// Few colours come out exactly; many are cut to 256 with black kept at index 0
// and a key colour that nothing else is mapped to.
TEST(PcxWriter, QuantiserKeepsBlackAndKeys)
{
    std::vector<Pixel> few = {make_pixel(1, 2, 3), 0, make_pixel(250, 10, 10), make_pixel(1, 2, 3)};
    std::vector<uint8_t> idx;
    std::vector<Pixel> pal;
    quantise(few, {}, &idx, &pal);
    ASSERT_EQ(pal.size(), 256u);
    EXPECT_EQ(pal[0], 0u);
    for (size_t i = 0; i < few.size(); ++i) EXPECT_EQ(pal[idx[i]], few[i]);

    std::vector<Pixel> many;
    for (int i = 0; i < 64 * 64; ++i) many.push_back(make_pixel(i & 63, (i >> 6) * 4, 128));
    many.push_back(0);
    many.push_back(make_pixel(255, 255, 0));
    many.push_back(make_pixel(254, 254, 2));  // nearest to the key, must not become it
    PcxOptions keys{{make_pixel(255, 255, 0)}};
    quantise(many, keys, &idx, &pal);
    EXPECT_EQ(idx[many.size() - 3], 0);
    EXPECT_EQ(pal[idx[many.size() - 2]], make_pixel(255, 255, 0));
    EXPECT_NE(pal[idx[many.size() - 1]], make_pixel(255, 255, 0));
    for (size_t i = 0; i + 3 < many.size(); ++i) ASSERT_NE(pal[idx[i]], make_pixel(255, 255, 0));
    // Every colour lands near its palette entry (16 levels of 6 bits per channel at most).
    for (size_t i = 0; i + 3 < many.size(); ++i) {
        Pixel a = many[i], b = pal[idx[i]];
        ASSERT_LE(std::abs(pixel_r(a) - pixel_r(b)) + std::abs(pixel_g(a) - pixel_g(b)), 24) << i;
    }
}

TEST(PngWriter, ImageMagickReadsTheSheet)
{
    if (!tool_available("identify -version")) GTEST_SKIP() << "ImageMagick identify is not installed";
    ScopedDataDir dir;
    std::vector<Pixel> px(7 * 3);
    for (size_t i = 0; i < px.size(); ++i) px[i] = make_pixel(static_cast<int>(i) * 12, 255 - static_cast<int>(i), 7);
    fs::path path = dir.root() / "t.png";
    ASSERT_TRUE(write_png(path.string(), 7, 3, px));
    EXPECT_EQ(run_capture("identify -format '%w %h %m' '" + path.string() + "' 2>&1"), "7 3 PNG");
    // The pixel at (3, 2) comes back as written.
    EXPECT_EQ(run_capture("convert '" + path.string() + "' -format '%[pixel:p{3,2}]' info: 2>&1"), "srgb(204,238,7)");
}

TEST(AssetGenerator, TwoRunsWriteIdenticalFiles)
{
    ScopedDataDir a, b;
    ASSERT_TRUE(run_generator(a.root() / "data"));
    ASSERT_TRUE(run_generator(b.root() / "data"));
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(a.root() / "data")) names.insert(e.path().filename().string());
    std::set<std::string> names_b;
    for (const auto& e : fs::directory_iterator(b.root() / "data")) names_b.insert(e.path().filename().string());
    EXPECT_EQ(names, names_b);
    for (const std::string& n : names) {
        SCOPED_TRACE(n);
        EXPECT_EQ(read_bytes(a.root() / "data" / n), read_bytes(b.root() / "data" / n));
    }
}

TEST_F(AssetDir, EveryPictureLoadsAtItsSize)
{
    for (const PictureSize& p : PICTURES) {
        SCOPED_TRACE(p.name);
        clear_asset_errors();
        Pixel* pixels = load_pcx(p.name, p.width, p.height);
        EXPECT_TRUE(asset_errors().empty()) << (asset_errors().empty() ? "" : asset_errors()[0]);
        delete[] pixels;
    }
}

TEST_F(AssetDir, PcxHeadersAndRunsAreStandard)
{
    for (const PictureSize& p : PICTURES) {
        SCOPED_TRACE(p.name);
        std::vector<uint8_t> f = read_bytes(data() / p.name);
        ASSERT_GT(f.size(), 128u + 769u);
        EXPECT_EQ(f[0], 10);
        EXPECT_EQ(f[1], 5);
        EXPECT_EQ(f[2], 1);
        EXPECT_EQ(f[3], 8);
        EXPECT_EQ(f[4] | f[5] | f[6] | f[7], 0);  // Xmin, Ymin
        EXPECT_EQ(f[8] | f[9] << 8, p.width - 1);
        EXPECT_EQ(f[10] | f[11] << 8, p.height - 1);
        EXPECT_EQ(f[65], 1);
        EXPECT_EQ(f[66] | f[67] << 8, p.width);
        EXPECT_EQ(f[f.size() - 769], 12);
        // Runs never cross a scan line and the data ends exactly at the marker.
        size_t pos = 128;
        for (int y = 0; y < p.height; ++y) {
            int x = 0;
            while (x < p.width) {
                ASSERT_LT(pos, f.size() - 769);
                uint8_t v = f[pos++];
                int run = 1;
                if (v >= 192) {
                    run = v - 192;
                    ASSERT_GE(run, 1);
                    ++pos;
                }
                x += run;
            }
            ASSERT_EQ(x, p.width) << "row " << y;
        }
        EXPECT_EQ(pos, f.size() - 769);
    }
}

TEST_F(AssetDir, TransparentAndKeyColoursAreExact)
{
    // Sprites: black outside the glow, bright in the middle; the breakdown's
    // ring flare bright on its rim, dim in its middle.
    for (const char* name : {"flare2.pcx", "flare3.pcx", "flare4.pcx"}) {
        SCOPED_TRACE(name);
        Pixel* s = load_pcx(name, 32, 32);
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                if (std::hypot(x - 15.5, y - 15.5) >= 15) {
                    ASSERT_EQ(s[y * 32 + x], 0u) << x << "," << y;
                }
            }
        }
        auto sum = [&](int x, int y) { return pixel_r(s[y * 32 + x]) + pixel_g(s[y * 32 + x]) + pixel_b(s[y * 32 + x]); };
        if (std::string(name) == "flare2.pcx") {
            EXPECT_GT(sum(16 + 11, 16), 600);
            EXPECT_LT(sum(16, 16), 200);
        } else {
            EXPECT_GT(sum(16, 16), 600);
        }
        delete[] s;
    }
    // The emblem: pure yellow where the tube shows, and a real emblem elsewhere.
    Pixel* e = load_pcx("tavrin3.pcx", 80, 50);
    int key = 0;
    for (int i = 0; i < 4000; ++i) key += e[i] == 0x0000FFFFu;
    EXPECT_EQ(e[0], 0x0000FFFFu);
    EXPECT_NE(e[25 * 80 + 40], 0x0000FFFFu);
    EXPECT_GT(key, 800);
    EXPECT_LT(key, 3200);
    delete[] e;
}

TEST_F(AssetDir, FontGlyphsFitTheirAdvances)
{
    auto advance = [](char c) {
        switch (c) {
        case '0': case 'M': case 'Q': case 'W': return 6;
        case '1': return 3;
        case 'G': case 'N': case 'O': return 5;
        default: return 4;
        }
    };
    Pixel* font = load_pcx("font.pcx", 10, 215);
    for (int n = 0; n < 43; ++n) {
        char c = static_cast<char>(0x30 + n);
        SCOPED_TRACE(std::string(1, c));
        int ink = 0, widest = -1;
        for (int r = 0; r < 5; ++r) {
            for (int col = 0; col < 10; ++col) {
                Pixel p = font[(5 * n + r) * 10 + col];
                ASSERT_TRUE(p == 0 || p == 0x00FFFFFFu) << "ink is white, the rest black";
                if (p) {
                    ++ink;
                    widest = std::max(widest, col);
                }
            }
        }
        EXPECT_GT(ink, 0);
        EXPECT_LT(widest, advance(c) - 1);
    }
    delete[] font;
}

int luma(Pixel p) { return (299 * pixel_r(p) + 587 * pixel_g(p) + 114 * pixel_b(p)) / 1000; }

// The title is seen through a lens that squeezes some regions three to one and
// folds others: its letters must be large, thick and outlined in dark.
TEST_F(AssetDir, TitleLettersAreBoldAndOutlined)
{
    Pixel* t = load_pcx("vrom.pcx", 80, 50);
    // The name's ink is full red with less than full blue; the lit ground
    // never reaches full red and the subtitle is blue.
    auto ink = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= 80 || y >= 50) return false;
        Pixel p = t[y * 80 + x];
        return pixel_r(p) >= 245 && pixel_b(p) <= 245;
    };
    int left = 80, right = -1, top = 50, bottom = -1;
    // Faults counted with the first place each is seen.
    struct Fault {
        int count = 0;
        int x = -1, y = -1;
        void add(int px, int py)
        {
            if (count++ == 0) x = px, y = py;
        }
    } thin, short_bar, light_rim;
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 80; ++x) {
            if (!ink(x, y)) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            // A stroke starting here is at least 2 pixels wide and 4 rows tall.
            if (!ink(x - 1, y) && !ink(x + 1, y)) thin.add(x, y);
            if (!ink(x, y - 1) && !(ink(x, y + 1) && ink(x, y + 2) && ink(x, y + 3))) short_bar.add(x, y);
            // Every edge of the ink meets a dark rim.
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    int nx = x + dx, ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < 80 && ny < 50 && !ink(nx, ny) && luma(t[ny * 80 + nx]) >= 40) {
                        light_rim.add(nx, ny);
                    }
                }
            }
        }
    }
    EXPECT_EQ(thin.count, 0) << "one-pixel stroke, first at " << thin.x << "," << thin.y;
    EXPECT_EQ(short_bar.count, 0) << "bar under 4 rows, first at " << short_bar.x << "," << short_bar.y;
    EXPECT_EQ(light_rim.count, 0) << "light pixel against the ink, first at " << light_rim.x << "," << light_rim.y;
    EXPECT_GE(right - left + 1, 70) << "the name spans most of the width";
    EXPECT_GE(bottom - top + 1, 20) << "and a good part of the height";
    delete[] t;
}

// Lens tiles: white writing goes over them, and the tangent lens fades them in
// from black by subtraction, so the bodies are dark but keep blue at full
// strength, and the lit rims, a good share of the texture, are pale blue: full
// blue, but no white for the letters to drown in.
TEST_F(AssetDir, LensTilesAreDarkUnderTextWithPaleRims)
{
    Pixel* t = load_pcx("green3.pcx", 256, 256);
    int pale = 0, white = 0;
    for (int i = 0; i < 256 * 256; ++i) {
        pale += pixel_b(t[i]) >= 245 && pixel_g(t[i]) >= 150 && pixel_r(t[i]) >= 90;
        white += pixel_r(t[i]) >= 240 && pixel_g(t[i]) >= 240 && pixel_b(t[i]) >= 240;
    }
    EXPECT_GE(pale, 256 * 256 / 5) << "pale rims";
    EXPECT_LE(white, 256 * 256 / 40) << "white, only the gems' glints";
    struct Body {
        const char* name;
        int x, y;
    };
    const Body bodies[] = {{"even tile", 24, 26}, {"odd tile", 32 + 24, 26}, {"even tile, far corner", 224 + 26, 224 + 20}};
    for (const Body& b : bodies) {
        SCOPED_TRACE(b.name);
        Pixel p = t[b.y * 256 + b.x];
        EXPECT_LE(luma(p), 130);
        EXPECT_GE(pixel_b(p), 245);
    }
    delete[] t;
}

// The pole's chrome: cool sky and warm floor both cover a good part of the map.
TEST_F(AssetDir, PoleChromeIsWarmAndCool)
{
    Pixel* t = load_pcx("envi4.pcx", 256, 256);
    int inside = 0, cool = 0, warm = 0;
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            if (std::hypot(x - 128, y - 128) > 120) continue;
            Pixel p = t[y * 256 + x];
            ++inside;
            cool += pixel_b(p) > pixel_r(p) + 60;
            warm += pixel_r(p) > pixel_b(p) + 100;
        }
    }
    EXPECT_GE(cool * 4, inside);
    EXPECT_GE(warm * 4, inside);
    delete[] t;
}

TEST_F(AssetDir, ModelsLoadThroughLib3ds)
{
    for (const char* name : MODELS_3DS) {
        SCOPED_TRACE(name);
        Lib3dsFile* file = lib3ds_file_load((data() / name).c_str());
        ASSERT_NE(file, nullptr);
        int meshes = 0;
        for (Lib3dsMesh* m = file->meshes; m; m = m->next) {
            ++meshes;
            EXPECT_GT(m->faces, 100u);
            for (Lib3dsDword i = 0; i < m->faces; ++i) {
                for (int k = 0; k < 3; ++k) ASSERT_LT(m->faceL[i].points[k], m->points);
            }
            for (Lib3dsDword i = 0; i < m->points; ++i) {
                for (int k = 0; k < 3; ++k) {
                    float v = m->pointL[i].pos[k];
                    ASSERT_EQ(v, std::trunc(v)) << "whole units survive the importer's truncation";
                }
            }
        }
        // The pole carries its backdrop drum as a second mesh, after it.
        EXPECT_EQ(meshes, std::string(name) == "tolppa.3ds" ? 2 : 1);
        if (meshes == 2) {
            EXPECT_STREQ(file->meshes->name, "object");
        }
        lib3ds_file_free(file);
    }
}

namespace {

struct Vec {
    double x, y, z;
};

// Model rotation and projection as the show does it (z, then y, then x; scale -256).
Vec project(Vec p, int ax, int ay, int az, double distance)
{
    auto s = [](int a) { return std::sin(a * 6.283185307179586 / 1024); };
    auto c = [](int a) { return std::cos(a * 6.283185307179586 / 1024); };
    double x1 = p.x * c(az) - p.y * s(az), y1 = p.y * c(az) + p.x * s(az);
    double x2 = x1 * c(ay) - p.z * s(ay), z2 = p.z * c(ay) + x1 * s(ay);
    double y3 = y1 * c(ax) - z2 * s(ax), z3 = z2 * c(ax) + y1 * s(ax);
    double w = z3 - distance;
    return {40 - std::trunc(x2 * -256 / w), 25 - std::trunc(y3 * -256 / w), std::trunc(w)};
}

// The culling's facing test: clockwise on screen (rows down) is visible.
bool clockwise(Vec a, Vec b, Vec c)
{
    return (a.y - b.y) * (c.x - a.x) - (a.x - b.x) * (c.y - a.y) > 0;
}

}  // namespace

// The front of every object shows: a face turned towards the viewer projects
// clockwise and the face opposite it does not. The pole's backdrop drum is
// seen from inside: its far half shows, its near half not.
TEST_F(AssetDir, ObjectsShowTheirOutside)
{
    struct Case {
        const char* name;
        int mesh;
        int ax, ay, az;
        double distance;
        bool inside;
    };
    const Case cases[] = {{"pallo.3ds", 0, 0, 300, 512, 300, false}, {"tolppa.3ds", 0, 0, 256, 100, 750, false},
                          {"tolppa.3ds", 1, 0, 256, 100, 750, true}, {"joku.3ds", 0, 206, 512, 40, 900, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.name << " mesh " << k.mesh);
        Lib3dsFile* file = lib3ds_file_load((data() / k.name).c_str());
        ASSERT_NE(file, nullptr);
        Lib3dsMesh* m = file->meshes;
        for (int i = 0; i < k.mesh && m; ++i) m = m->next;
        ASSERT_NE(m, nullptr);
        std::vector<Vec> s(m->points);
        for (Lib3dsDword i = 0; i < m->points; ++i) {
            s[i] = project({m->pointL[i].pos[0], m->pointL[i].pos[1], m->pointL[i].pos[2]}, k.ax, k.ay, k.az, k.distance);
        }
        // The face nearest the viewer and the one farthest away.
        Lib3dsDword nearest = 0, farthest = 0;
        auto depth = [&](Lib3dsDword f) {
            const Lib3dsWord* p = m->faceL[f].points;
            return s[p[0]].z + s[p[1]].z + s[p[2]].z;
        };
        int visible = 0;
        for (Lib3dsDword f = 0; f < m->faces; ++f) {
            if (depth(f) > depth(nearest)) nearest = f;
            if (depth(f) < depth(farthest)) farthest = f;
            const Lib3dsWord* p = m->faceL[f].points;
            visible += clockwise(s[p[0]], s[p[1]], s[p[2]]);
        }
        const Lib3dsWord* n = m->faceL[nearest].points;
        const Lib3dsWord* f = m->faceL[farthest].points;
        EXPECT_EQ(clockwise(s[n[0]], s[n[1]], s[n[2]]), !k.inside);
        EXPECT_EQ(clockwise(s[f[0]], s[f[1]], s[f[2]]), k.inside);
        // About half of a closed surface faces the viewer.
        EXPECT_GT(visible, static_cast<int>(m->faces) * 3 / 10);
        EXPECT_LT(visible, static_cast<int>(m->faces) * 7 / 10);
        lib3ds_file_free(file);
    }
}

namespace {

struct RoomMesh {
    std::vector<Vec> points;
    std::vector<int> u, v;
    std::vector<int> faces;  // three indices a face
    bool textured = false;
};

// The text model format: counts and numbers one a line, "o" before texture
// coordinates, one closing line after a textured mesh.
bool parse_room(const fs::path& path, std::vector<RoomMesh>* meshes)
{
    std::ifstream f(path);
    std::string line;
    auto next = [&]() -> std::string {
        if (!std::getline(f, line)) throw std::runtime_error("file ends early");
        return line;
    };
    auto num = [&]() { return std::atoi(next().c_str()); };
    try {
        int count = num();
        int header = num();
        for (int i = 0; i < 5 * header; ++i) next();
        for (int m = 0; m < count; ++m) {
            RoomMesh mesh;
            int v = num();
            for (int i = 0; i < v; ++i) {
                double x = num(), y = num(), z = num();
                mesh.points.push_back({x, y, z});
            }
            std::string marker = next();
            int faces;
            if (!marker.empty() && marker[0] == 'o') {
                mesh.textured = true;
                for (int i = 0; i < v; ++i) {
                    mesh.u.push_back(num());
                    mesh.v.push_back(num());
                }
                faces = num();
            } else {
                faces = std::atoi(marker.c_str());
            }
            for (int i = 0; i < 3 * faces; ++i) mesh.faces.push_back(num());
            if (mesh.textured) next();
            meshes->push_back(std::move(mesh));
        }
    } catch (const std::exception&) {
        return false;
    }
    return !std::getline(f, line);  // nothing after the last mesh
}

}  // namespace

TEST_F(AssetDir, RoomHasSixTexturedMeshes)
{
    std::vector<RoomMesh> meshes;
    ASSERT_TRUE(parse_room(data() / "konehuone.3ds.ork", &meshes));
    ASSERT_EQ(meshes.size(), 6u);
    for (size_t m = 0; m < meshes.size(); ++m) {
        SCOPED_TRACE("mesh " + std::to_string(m));
        const RoomMesh& r = meshes[m];
        EXPECT_TRUE(r.textured);
        EXPECT_GT(r.faces.size(), 0u);
        for (size_t i = 0; i < r.u.size(); ++i) {
            ASSERT_TRUE(r.u[i] >= 0 && r.u[i] <= 255 && r.v[i] >= 0 && r.v[i] <= 255);
        }
        for (int idx : r.faces) ASSERT_TRUE(idx >= 0 && idx < static_cast<int>(r.points.size()));
    }
}

// Seen as the room scene projects it, straight ahead lies the far wall, the
// deck overhead and the machines, all turned towards the camera.
TEST_F(AssetDir, RoomFacesTheCamera)
{
    std::vector<RoomMesh> meshes;
    ASSERT_TRUE(parse_room(data() / "konehuone.3ds.ork", &meshes));
    ASSERT_EQ(meshes.size(), 6u);
    for (int az : {0, 300, 700}) {
        SCOPED_TRACE("angle_z " + std::to_string(az));
        int on_screen_visible[6] = {};
        for (size_t m = 0; m < meshes.size(); ++m) {
            const RoomMesh& r = meshes[m];
            for (size_t f = 0; f < r.faces.size(); f += 3) {
                Vec a = project(r.points[r.faces[f]], 206, 512, az, 900);
                Vec b = project(r.points[r.faces[f + 1]], 206, 512, az, 900);
                Vec c = project(r.points[r.faces[f + 2]], 206, 512, az, 900);
                if (a.z >= 0 || b.z >= 0 || c.z >= 0) continue;
                bool on_screen = !(std::max({a.x, b.x, c.x}) < 0 || std::min({a.x, b.x, c.x}) > 79 ||
                                   std::max({a.y, b.y, c.y}) < 0 || std::min({a.y, b.y, c.y}) > 49);
                if (on_screen && clockwise(a, b, c)) ++on_screen_visible[m];
            }
        }
        EXPECT_GT(on_screen_visible[0], 0) << "the deck overhead";
        EXPECT_GT(on_screen_visible[1], 0) << "the walls";
        EXPECT_GT(on_screen_visible[2] + on_screen_visible[3] + on_screen_visible[4] + on_screen_visible[5], 0) << "machines";
    }
}

TEST_F(AssetDir, TextHasSevenPagesOfFiveLines)
{
    std::vector<uint8_t> t = read_bytes(data() / "text2.txt");
    ASSERT_EQ(t.size(), 735u);
    auto advance = [](uint8_t c) {
        switch (c) {
        case '0': case 'M': case 'Q': case 'W': return 6;
        case '1': return 3;
        case 'G': case 'N': case 'O': return 5;
        default: return 4;
        }
    };
    for (size_t line = 0; line < 35; ++line) {
        SCOPED_TRACE("line " + std::to_string(line));
        const uint8_t* l = t.data() + 21 * line;
        EXPECT_EQ(l[19], '\r');
        EXPECT_EQ(l[20], '\n');
        int pen = 0;
        for (int i = 0; i < 19; ++i) {
            uint8_t c = l[i];
            ASSERT_TRUE(c == ' ' || (c >= 0x30 && c <= 0x5A)) << "byte " << int(c);
            if (c != ' ') {
                EXPECT_LE(pen + advance(c) - 1, 80) << "glyph runs past column 79";
            }
            pen += advance(c);
        }
        if (line % 5 == 0) {
            EXPECT_EQ(l[0], ' ') << "the writer never draws a page's first byte";
        }
    }
}

TEST_F(AssetDir, ImageMagickReadsEveryPicture)
{
    if (!tool_available("identify -version")) GTEST_SKIP() << "ImageMagick identify is not installed";
    for (const PictureSize& p : PICTURES) {
        SCOPED_TRACE(p.name);
        std::string out = run_capture("identify -format '%w %h %m' '" + (data() / p.name).string() + "' 2>&1");
        EXPECT_EQ(out, std::to_string(p.width) + " " + std::to_string(p.height) + " PCX");
    }
}

TEST_F(AssetDir, AssimpReadsEveryObject)
{
    if (!tool_available("assimp version")) GTEST_SKIP() << "assimp is not installed";
    for (const char* name : MODELS_3DS) {
        SCOPED_TRACE(name);
        std::string out = run_capture("assimp info '" + (data() / name).string() + "' 2>&1");
        const std::string meshes = std::string(name) == "tolppa.3ds" ? "Meshes:             2" : "Meshes:             1";
        EXPECT_NE(out.find(meshes), std::string::npos) << out;
    }
}

TEST(AssetGenerator, SheetShowsEveryPicture)
{
    if (!tool_available("identify -version")) GTEST_SKIP() << "ImageMagick identify is not installed";
    ScopedDataDir dir;
    fs::path sheet = dir.root() / "sheet.png";
    std::string cmd = "'";
    cmd.append((build_dir() / "tavrin-assets").string()).append("' --sheet '").append(sheet.string());
    cmd.append("' '").append((dir.root() / "data").string()).append("'");
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_TRUE(fs::exists(dir.root() / "data" / "font.pcx"));
    // Two tiles a row: 28 pictures and 7 text pages make 18 rows of 640 pixels.
    EXPECT_EQ(run_capture("identify -format '%w %h' '" + sheet.string() + "' 2>&1"), "2128 11520");
}
