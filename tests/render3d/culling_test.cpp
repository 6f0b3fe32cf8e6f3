// Face culling and the two drawing loops: facing, depth and trivial screen
// rejection, mesh and face order, meshes without a texture.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "render3d/culling.h"
#include "support/model_fixtures.h"

// Checks the face culling rule on its own, then the two loops that draw a model's meshes into a
// frame and a depth buffer. A face passes with a non-negative 32-bit cross product, three negative
// depths and corners not all beyond one screen edge. The drawing tests stack triangles at equal
// depth, so the surviving colour tells which mesh stored its depth first. Meshes point into
// texture vectors held by the test, which must outlive the draw calls.
TEST(FaceVisible, Cases)
{
    struct Case {
        const char* name;
        // Three corners as x, y, depth in turn. In the first case c = 10 * 10 - 0 * 0 = 100. The
        // off-screen cases have a positive c and negative depths too, so only the screen edge test
        // can reject them.
        int32_t c[9];
        bool visible;
    } cases[] = {
        {"clockwise c = 100", {0, 0, -100, 10, 0, -100, 0, 10, -100}, true},
        {"anticlockwise c = -100", {0, 0, -100, 0, 10, -100, 10, 0, -100}, false},
        {"collinear c = 0", {0, 0, -100, 5, 5, -100, 10, 10, -100}, true},
        {"one depth 0", {0, 0, -100, 10, 0, 0, 0, 10, -100}, false},
        {"one depth behind", {0, 0, -100, 10, 0, -100, 0, 10, 7}, false},
        {"columns 80 85 120", {80, 0, -5, 120, 0, -5, 85, 10, -5}, false},
        {"columns 79 85 120", {79, 0, -5, 120, 0, -5, 85, 10, -5}, true},
        {"columns -5 -1 0", {-5, 0, -5, 0, 0, -5, -1, 10, -5}, true},
        {"all left", {-5, 0, -5, -1, 0, -5, -3, 10, -5}, false},
        {"all above", {0, -30, -5, 10, -30, -5, 0, -1, -5}, false},
        {"all below", {0, 50, -5, 10, 50, -5, 0, 60, -5}, false},
        {"row 49 touches", {0, 49, -5, 10, 49, -5, 0, 60, -5}, true},
        // c = 65536 * 32768 = 2^31 wraps to -2^31 in 32 bits: rejected.
        {"wrapping product", {0, 0, -5, 0, -65536, -5, 32768, 0, -5}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(face_visible(c.c[0], c.c[1], c.c[2], c.c[3], c.c[4], c.c[5], c.c[6], c.c[7],
                               c.c[8]),
                  c.visible);
    }
}

namespace {

// Two meshes of one projected triangle each, the same corners; mesh 1's texture
// is a different colour, so the strict depth test shows which was drawn first.
struct TwoMeshes {
    Model model{};
    std::vector<Pixel> red = std::vector<Pixel>(TEX_PIXELS, 0x0000ffu);
    std::vector<Pixel> blue = std::vector<Pixel>(TEX_PIXELS, 0xff0000u);

    // Leaves the textures unset: each test picks the meshes that get one, pointing into red or
    // blue of this same object.
    TwoMeshes()
    {
        allocate_meshes(model, 2);
        for (int m = 0; m < 2; ++m) {
            Mesh& mesh = model.meshes[m];
            allocate_vertices(mesh, 3);
            allocate_faces(mesh, 1);
            const int32_t sx[3] = {10, 30, 10};
            const int32_t sy[3] = {10, 10, 30};
            for (int i = 0; i < 3; ++i) {
                mesh.screen_x[i] = sx[i];
                mesh.screen_y[i] = sy[i];
                mesh.depth[i] = -100;
            }
            mesh.face_a[0] = 0;
            mesh.face_b[0] = 1;
            mesh.face_c[0] = 2;
        }
        keep_model(model);
    }
};

}  // namespace

TEST(DrawModel, FirstDrawnWinsAtEqualDepth)
{
    TwoMeshes t;
    t.model.meshes[0].texture = t.red.data();
    t.model.meshes[1].texture = t.blue.data();
    std::vector<Pixel> frame(FRAME_SIZE, 0);
    std::vector<int32_t> depth(FRAME_SIZE, DEPTH_CLEAR);
    draw_model_own_textures(t.model, frame.data(), depth.data());
    // Pixel (15, 15) lies inside both triangles, and mesh 1 fails the strict test there against
    // the depth mesh 0 stored.
    EXPECT_EQ(frame[15 * FRAME_W + 15], 0x0000ffu);

    std::vector<Pixel> shared(TEX_PIXELS, 0x00ff00u);
    std::fill(frame.begin(), frame.end(), 0u);
    // The first draw left these same depths behind, so without this reset the strict test would
    // reject the whole second draw.
    std::fill(depth.begin(), depth.end(), DEPTH_CLEAR);
    draw_model(t.model, frame.data(), depth.data(), shared.data());
    EXPECT_EQ(frame[15 * FRAME_W + 15], 0x00ff00u);
    // Both meshes cover the same pixels, so the count is that of one triangle, not 420.
    EXPECT_EQ(std::count(frame.begin(), frame.end(), 0x00ff00u), 210);  // 20 + 19 + ... + 1
}

TEST(DrawModel, MeshWithoutTextureIsSkipped)
{
    TwoMeshes t;
    t.model.meshes[1].texture = t.blue.data();  // mesh 0 has none
    std::vector<Pixel> frame(FRAME_SIZE, 0);
    std::vector<int32_t> depth(FRAME_SIZE, DEPTH_CLEAR);
    draw_model_own_textures(t.model, frame.data(), depth.data());
    // Had the untextured mesh 0 still written its depth, mesh 1 would fail at equal depth and this
    // pixel would stay 0.
    EXPECT_EQ(frame[15 * FRAME_W + 15], 0xff0000u);
}

TEST(DrawModel, EmptyModelAndEmptyMeshDrawNothing)
{
    Model none{};
    allocate_meshes(none, 0);
    Model empty_mesh{};
    allocate_meshes(empty_mesh, 1);
    allocate_vertices(empty_mesh.meshes[0], 0);
    allocate_faces(empty_mesh.meshes[0], 0);
    keep_model(none);
    keep_model(empty_mesh);
    std::vector<Pixel> tex(TEX_PIXELS, 0xffffffu);
    std::vector<Pixel> frame(FRAME_SIZE, 0);
    std::vector<int32_t> depth(FRAME_SIZE, DEPTH_CLEAR);
    draw_model(none, frame.data(), depth.data(), tex.data());
    draw_model(empty_mesh, frame.data(), depth.data(), tex.data());
    // The texture is non-zero throughout, so even one drawn pixel would lower this count.
    EXPECT_EQ(std::count(frame.begin(), frame.end(), 0u), FRAME_SIZE);
}
