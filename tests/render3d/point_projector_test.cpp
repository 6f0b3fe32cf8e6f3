// Point-cloud projector: matrix product, the identities callers rely on, and
// vertices at Z' = 0.
#include <gtest/gtest.h>

#include <cmath>

#include "render3d/point_projector.h"
#include "support/model_fixtures.h"

namespace {

// Checks the matrix product and the projection of a point cloud about a given screen centre.
// Clouds are built from model coordinates, and project_points fills in depth and screen position,
// which the tests read back. The expected numbers follow from a scale of 256 over the turned and
// shifted depth, truncated toward zero.
Model cloud(std::initializer_list<std::array<int32_t, 3>> points)
{
    Model m{};
    allocate_meshes(m, 1);
    allocate_vertices(m.meshes[0], static_cast<int32_t>(points.size()));
    int i = 0;
    for (const auto& p : points) {
        m.meshes[0].x[i] = p[0];
        m.meshes[0].y[i] = p[1];
        m.meshes[0].z[i] = p[2];
        ++i;
    }
    keep_model(m);
    return m;
}

}  // namespace

TEST(MultiplyMatrices, ProductAndIdentity)
{
    Matrix4 a{};
    Matrix4 id{};
    for (int i = 0; i < 16; ++i) {
        a.m[i] = static_cast<float>(i + 1);
    }
    // Elements 0, 5, 10 and 15 are the diagonal of a 4 x 4 matrix stored row by row.
    id.m[0] = id.m[5] = id.m[10] = id.m[15] = 1.0f;
    Matrix4 c{};
    Matrix4& r = multiply_matrices(a, id, c);
    // The returned reference is the output argument itself, so calls can be chained.
    EXPECT_EQ(&r, &c);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(c.m[i], a.m[i]) << i;
    }
    multiply_matrices(a, a, c);
    // Row 0 of a times column 0 of a: 1*1 + 2*5 + 3*9 + 4*13 = 90; [3][3]: 13*4+14*8+15*12+16*16 = 600.
    EXPECT_EQ(c.m[0], 90.0f);
    EXPECT_EQ(c.m[15], 600.0f);
    // Each sum is formed in double and rounded once: 2^24 + 1 + (-2^24) is 1, not 0.
    Matrix4 p{};
    Matrix4 q{};
    p.m[0] = 16777216.0f;
    p.m[1] = 1.0f;
    p.m[2] = -16777216.0f;
    q.m[0] = q.m[4] = q.m[8] = 1.0f;
    // In float 2^24 + 1 rounds back to 2^24, so a sum kept in float would lose the 1. The ones in
    // q pick out the first three elements of p's row 0.
    multiply_matrices(p, q, c);
    EXPECT_EQ(c.m[0], 1.0f);
}

TEST(ProjectPoints, DepthIsZWhenOnlyTurningAboutZ)
{
    Model m = cloud({{13, -7, -300}, {-500, 20, -41}, {0, 0, -1}});
    for (float az : {0.0f, 0.5f, 2.0f, -3.1f}) {
        SCOPED_TRACE(az);
        project_points(m, 0.0f, 0.0f, az, 40, 25, 0, 0, 0);
        // A turn about z mixes only x and y, so the depth must come back exactly, with no rounding
        // error cutting it to a neighbouring integer.
        EXPECT_EQ(m.meshes[0].depth[0], -300);
        EXPECT_EQ(m.meshes[0].depth[1], -41);
        EXPECT_EQ(m.meshes[0].depth[2], -1);
    }
}

TEST(ProjectPoints, ScreenPositionsAndTranslation)
{
    Model m = cloud({{10, 5, -256}, {0, 0, 0}});
    project_points(m, 0.0f, 0.0f, 0.0f, 40, 25, 0, 0, 0);
    // Z' negative: positive X' lands left of the centre, positive Y' above it.
    EXPECT_EQ(m.meshes[0].screen_x[0], 30);
    EXPECT_EQ(m.meshes[0].screen_y[0], 20);
    project_points(m, 0.0f, 0.0f, 0.0f, 40, 25, 3, 0, -512);
    EXPECT_EQ(m.meshes[0].depth[0], -768);
    EXPECT_EQ(m.meshes[0].depth[1], -512);
    EXPECT_EQ(m.meshes[0].screen_x[1], 40 - 1);  // trunc(256 * 3 / -512) = -1
}

TEST(ProjectPoints, QuarterTurnAboutXTakesYTowardsZ)
{
    Model m = cloud({{0, 100, 0}});
    project_points(m, 1.5707964f, 0.0f, 0.0f, 40, 25, 0, 0, 0);
    EXPECT_EQ(m.meshes[0].depth[0], 100);
    // The turned y is not exactly 0, but its offset is far below one pixel and truncates to 0.
    EXPECT_EQ(m.meshes[0].screen_y[0], 25);
}

TEST(ProjectPoints, ZeroDepthAndEmptyModelsAreHarmless)
{
    Model m = cloud({{5, 5, 0}, {1, 1, 0}});
    project_points(m, 0.0f, 0.0f, 0.0f, 40, 25, 0, 0, 0);  // 0/0 and 5/0: no fault
    // Only the depth is checked here, as a division by a zero depth gives no usable screen
    // position.
    EXPECT_EQ(m.meshes[0].depth[0], 0);
    Model none{};
    allocate_meshes(none, 0);
    keep_model(none);
    project_points(none, 1.0f, 2.0f, 3.0f, 40, 25, 1, 2, 3);
    Model empty = cloud({});
    project_points(empty, 1.0f, 2.0f, 3.0f, 40, 25, 1, 2, 3);
    EXPECT_EQ(empty.meshes[0].vertex_count, 0);
}
