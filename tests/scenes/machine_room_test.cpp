// Machine room: spark sizes and movement, the opening circle's blend, the
// final fade, mesh-count checks, and golden frames over orders 15 and 16.
// Goldens use a black spark sprite (transparent), so they hold whatever the
// sprite blitter does. Regenerate with TAVRIN_PRINT_GOLDEN=1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/globals.h"
#include "core/load_errors.h"
#include "core/numeric.h"
#include "scenes/machine_room.h"
#include "support/data_dir.h"
#include "support/golden.h"
#include "support/model_fixtures.h"
#include "support/scene_env.h"

namespace {

// Bands eight rows high: even bands run from 150 to 181 along the diagonal, odd ones from 30 to 93
// along x.
uint8_t bricks(int x, int y)
{
    return static_cast<uint8_t>(((y >> 3) & 1) ? 30 + (x & 63) : 150 + ((x + y) & 31));
}

// Eight upright strips 32 pixels wide, 20 apart in value, each with a ramp of 16 rows. The largest
// value is 7 * 20 + 15 = 155, so nothing overflows the byte.
uint8_t planks(int x, int y)
{
    return static_cast<uint8_t>((x >> 5) * 20 + (y & 15));
}

// Squared distance from the centre divided by 256. The farthest point, (0, 0), gives 32768 / 256 =
// 128, which still fits a byte.
uint8_t rings(int x, int y)
{
    return static_cast<uint8_t>(((x - 128) * (x - 128) + (y - 128) * (y - 128)) >> 8);
}

uint8_t blank(int, int)
{
    return 0;
}

// A diamond around (16, 16): 255 in the middle, 15 less for each step along x or y, 30 at distance
// 15 and 0 from 16 on.
uint8_t flare(int x, int y)
{
    const int d = std::abs(x - 16) + std::abs(y - 16);
    return static_cast<uint8_t>(d < 16 ? 255 - d * 15 : 0);
}

// Six walls of a cube of half-size 60, two triangles each, texture corners
// spanning the whole picture.
std::vector<FixtureMesh> room_walls(int count)
{
    const float h = 60.0f;
    const float corners[8][3] = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h},
                                 {-h, -h, h},  {h, -h, h},  {h, h, h},  {-h, h, h}};
    // Each row names the four corners of a wall in order around its edge. The order decides which
    // side the triangles face, so reversing a row would turn that wall outwards.
    const int walls[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7},
                             {1, 5, 6, 2}, {4, 5, 1, 0}, {3, 2, 6, 7}};
    std::vector<FixtureMesh> meshes;
    for (int w = 0; w < count; ++w) {
        FixtureMesh m;
        for (int c = 0; c < 4; ++c) {
            // The remainder lets count go past six: a seventh mesh repeats the first wall, which
            // the test of wrong mesh counts uses.
            const float* p = corners[walls[w % 6][c]];
            m.points.push_back({p[0], p[1], p[2]});
        }
        m.faces = {{0, 1, 2}, {0, 2, 3}};  // seen from inside
        m.tex = {{0, 0}, {255, 0}, {255, 255}, {0, 255}};
        meshes.push_back(m);
    }
    return meshes;
}

class MachineRoomTest : public ::testing::Test {
protected:
    // The defaults make a valid scene. Unlike a plain set-up, this does not check the asset errors
    // itself, because one test loads wrong mesh counts on purpose and reads the errors afterwards.
    void load(int room_meshes = ROOM_MESHES, int object_meshes = 1, bool black_sprite = true)
    {
        prepare_show_buffers();
        clear_asset_errors();
        ScopedDataDir dir;
        dir.write("konehuone.3ds.ork", make_text_model(room_walls(room_meshes)));
        std::vector<FixtureMesh> object(static_cast<size_t>(object_meshes),
                                        make_sphere(25.0f, 8, 10));
        dir.write("joku.3ds", make_3ds(object));
        dir.write("t4.pcx", make_indexed_pcx(256, 256, bricks));
        dir.write("t3.pcx", make_indexed_pcx(256, 256, planks));
        dir.write("t1.pcx", make_indexed_pcx(256, 256, rings));
        dir.write("flare4.pcx", make_indexed_pcx(32, 32, black_sprite ? blank : flare, true));
        // On a repeated load these globals still point at the data of the previous one, so this
        // has to come before machine_room_load.
        for (const Model* m : {&g_room_model, &g_morph_model, &g_morph_rest, &g_spark_model}) {
            keep_model(*m);
        }
        for (const void* p : {static_cast<const void*>(g_spark_track),
                              static_cast<const void*>(g_room_texture_a),
                              static_cast<const void*>(g_room_texture_b),
                              static_cast<const void*>(g_morph_texture),
                              static_cast<const void*>(g_spark_sprite)}) {
            keep_alive(p);
        }
        machine_room_load();
        // Time and fade-out go back to zero, so the same steps after any load give the same
        // picture.
        g_room_time = 0.0f;
        g_room_fadeout = 0.0f;
    }

    void SetUp() override { load(); }

    static void frame_at(int32_t order, int32_t row, float step = 1.0f)
    {
        g_music_order = order;
        g_music_row = row;
        machine_room_frame(g_frame, g_depth, step);
    }
};

}  // namespace

TEST(SparkSize, DepthToSize)
{
    // Depths are negative in front of the viewer. The size stays at 10 for near sparks, shrinks
    // with distance (8 at -850) and never goes below 4 in these cases, even at -5000.
    struct Case {
        int32_t depth, size;
    } cases[] = {{-1, 10}, {-39, 10}, {-850, 8}, {-920, 4}, {-1000, 4}, {-5000, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        EXPECT_EQ(spark_size(c.depth), c.size);
    }
}

TEST_F(MachineRoomTest, LoaderBuildsSparksAndTrack)
{
    EXPECT_TRUE(asset_errors().empty());
    // The track falls by 0.4 per entry: 400 at index 0 and 400 - 999 * 0.4 = 0.4 at the last one.
    EXPECT_EQ(g_spark_track[0], 400.0f);
    EXPECT_EQ(g_spark_track[999], 0.4f);
    const Mesh& s = g_spark_model.meshes[0];
    ASSERT_EQ(s.vertex_count, SPARK_COUNT);
    EXPECT_EQ(s.x[0], 0);
    EXPECT_EQ(s.y[1], 5);
    EXPECT_EQ(s.z[1], 8);
    EXPECT_EQ(s.x[150], -8);
    EXPECT_EQ(s.z[150], -13);
    // Only the first wall uses texture A; the other walls share texture B.
    for (int m = 0; m < ROOM_MESHES; ++m) {
        EXPECT_EQ(g_room_model.meshes[m].texture, m == 0 ? g_room_texture_a : g_room_texture_b);
    }
    EXPECT_EQ(g_morph_model.meshes[0].texture, g_morph_texture);
}

TEST_F(MachineRoomTest, SparksMoveAlongTheirAxes)
{
    // One tick adds 6 to the time. Spark 0 then reads track entry 18, 400 - 18 * 0.4 = 392.8, cut
    // to 392. Spark 1 is 27 entries further on, at 45, which gives 382. Sparks 100, 200 and 300
    // use the same entry as spark 0 but along -x, +y and -y.
    frame_at(16, 0);  // T = 6
    const Mesh& s = g_spark_model.meshes[0];
    EXPECT_EQ(s.x[0], 392);  // track index 18
    EXPECT_EQ(s.x[100], -392);
    EXPECT_EQ(s.y[200], 392);
    EXPECT_EQ(s.y[300], -392);
    EXPECT_EQ(s.x[1], 382);  // track index 45
    EXPECT_EQ(s.y[301], -382);
}

TEST_F(MachineRoomTest, OpeningCircleBlendsWithThePreviousPicture)
{
    // Order 16 draws the room without the circle, which makes it the reference for the inside of
    // the circle.
    frame_at(16, 0, 1.5f);  // the room alone at T = 9
    const std::vector<Pixel> room(g_frame, g_frame + FRAME_SIZE);
    // Sets the time back to zero, so the next frame also lands on T = 9. Without it the room would
    // be drawn at T = 18 and could not be compared with the reference.
    load();
    std::vector<Pixel> before(FRAME_SIZE);
    for (int i = 0; i < FRAME_SIZE; ++i) {
        // A different colour for every pixel, at most 79 * 3 = 237 in red and 49 * 5 = 245 in
        // green, so a pixel copied from the wrong place would be noticed.
        before[i] = make_pixel(i % 80 * 3, i / 80 * 5, 200);
    }
    std::copy(before.begin(), before.end(), g_frame);
    frame_at(15, 0, 1.5f);  // R = 2.25
    int inside = 0;
    int edge = 0;
    for (int y = 0; y < FRAME_H; ++y) {
        for (int x = 0; x < FRAME_W; ++x) {
            const int i = y * FRAME_W + x;
            const double d = std::sqrt(static_cast<double>((x - 40) * (x - 40) + (y - 25) * (y - 25)));
            // Distance outside the circle. Up to 0 the room shows, from 2 on the old picture, and
            // in between the room's share falls evenly: at d = 3, e is 0.75 and the share is 1 -
            // 0.375 = 0.625.
            const double e = d - 2.25;
            Pixel want;
            if (e <= 0) {
                want = room[i];
                ++inside;
            } else if (e >= 2) {
                want = before[i];
            } else {
                const double b = 1 - 0.5 * e;
                // Both products are cut to integers before they are added, so the sum can be one
                // lower than a single rounding would give: half of 3 plus half of 3 is 1 + 1 = 2.
                auto mix = [&](int r, int o) { return trunc_i32(b * r) + trunc_i32((1 - b) * o); };
                want = make_pixel(mix(pixel_r(room[i]), pixel_r(before[i])),
                                  mix(pixel_g(room[i]), pixel_g(before[i])),
                                  mix(pixel_b(room[i]), pixel_b(before[i])));
                ++edge;
            }
            ASSERT_EQ(g_frame[i], want) << x << "," << y;
        }
    }
    EXPECT_EQ(inside, 21);  // d <= 2.25: the centre, 4 at 1, 4 at 1.41, 4 at 2, 8 at 2.24
    // Makes sure the blended ring was really compared, not just the two plain areas.
    EXPECT_GT(edge, 20);
}

TEST_F(MachineRoomTest, FinalFade)
{
    frame_at(16, 47);
    EXPECT_EQ(g_room_fadeout, 0.0f);
    // Without enough lit pixels before the fade, the all-black check at the end would prove
    // nothing.
    const long lit = FRAME_SIZE - std::count(g_frame, g_frame + FRAME_SIZE, 0u);
    EXPECT_GT(lit, 1000);
    frame_at(16, 50);
    EXPECT_EQ(g_room_fadeout, 0.125f);
    frame_at(16, 62);
    EXPECT_EQ(std::count(g_frame, g_frame + FRAME_SIZE, 0u), FRAME_SIZE);
}

TEST_F(MachineRoomTest, WrongMeshCountsAreAssetErrorsAndNothingUntexturedIsDrawn)
{
    // Both faults are reported in one load, the room's first. The scene stays loaded in spite of
    // them.
    load(5, 2);
    ASSERT_EQ(asset_errors().size(), 2u);
    EXPECT_EQ(asset_errors()[0], "data/konehuone.3ds.ork: has 5 meshes, the room needs 6");
    EXPECT_EQ(asset_errors()[1], "data/joku.3ds: has 2 meshes, the object needs 1");
    EXPECT_EQ(g_morph_model.meshes[1].texture, nullptr);
    // Nothing is compared here; the frame only has to get through with a mesh that has no texture.
    frame_at(16, 0);

    load(7, 1);
    // One error, not three, because load empties the list first.
    ASSERT_EQ(asset_errors().size(), 1u);
    EXPECT_EQ(g_room_model.meshes[6].texture, nullptr);
    frame_at(16, 0);

    load(6, 0);  // a 3DS file without meshes is already an error of its own
    EXPECT_EQ(g_morph_model.mesh_count, 0);
    ASSERT_EQ(asset_errors().size(), 1u);
    EXPECT_EQ(asset_errors()[0], "data/joku.3ds: has no meshes");
    // Order 15 is drawn this time, with no object mesh at all.
    frame_at(15, 0);
}

// Orders 15 and 16 at one frame per tick over a stand-in pole picture; checksums
// at chosen frames.
// Frame f: orders 15 and 16, two rows per frame; in order 15 the picture
// below is redrawn first, as the pole would.
static void machine_room_show_frame(int f)
{
    // An order lasts 32 frames at two rows each. Frame 20 is order 15 row 40, frame 45 is order 16
    // row 26, and frame 57 is order 16 row 50, inside the final fade.
    const int order = 15 + f / 32;
    const int row = f % 32 * 2;
    if (order == 15) {
        // Has to come before the scene's frame, which blends its circle with whatever g_frame
        // holds. Otherwise the circle would open over the previous output of the scene itself.
        paint_picture_below();
    }
    g_music_order = order;
    g_music_row = row;
    // Steps alternate between 0.75 and 1.25, one tick on average, so the checksums also cover
    // uneven frame times.
    machine_room_frame(g_frame, g_depth, f % 2 ? 1.25f : 0.75f);
}

TEST_F(MachineRoomTest, GoldenFramesAndDeterminism)
{
    expect_golden_frames([this] { load(); }, machine_room_show_frame,
                         {
                             {"machine room frame 2", 2, 0x650b11406f4e4bc4ULL},
                             {"machine room frame 20", 20, 0xd9e4e6274129a200ULL},
                             {"machine room frame 45", 45, 0x8ce7b41d9dd3dcecULL},
                             {"machine room frame 57", 57, 0xe8ad8ba2eb4b5972ULL},
                         },
                         FNV1A64_BASIS);
}
