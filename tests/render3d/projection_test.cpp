// Model projection: the worked examples, rotation order, and a vertex level
// with the viewer.
#include <gtest/gtest.h>

#include "core/globals.h"
#include "render3d/projection.h"
#include "support/model_fixtures.h"

namespace {

Model one_mesh(std::initializer_list<std::array<int32_t, 3>> points)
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

TEST(ProjectModel, WorkedExamples)
{
    build_trig_tables();
    Model m = one_mesh({{0, 0, 0}, {75, 0, 0}, {0, 75, 0}, {0, 0, -250}});
    project_model(m, 0, 0, 0, 40, 25, 750);
    const Mesh& v = m.meshes[0];
    struct Case {
        const char* name;
        int32_t got, want;
    } cases[] = {
        {"origin depth", v.depth[0], -750}, {"origin x", v.screen_x[0], 40},
        {"origin y", v.screen_y[0], 25},    {"x 75 column", v.screen_x[1], 15},
        {"x 75 row", v.screen_y[1], 25},    {"y 75 row", v.screen_y[2], 0},
        {"z -250 depth", v.depth[3], -1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got, c.want);
    }
}

TEST(ProjectModel, QuarterTurnAboutZ)
{
    build_trig_tables();
    // (10, 0, 0) turned by a quarter: X1 ~ 0, Y1 = 10; at distance 256 one unit is one pixel.
    Model m = one_mesh({{10, 0, 0}});
    project_model(m, 0, 0, 256, 40, 25, 256);
    EXPECT_EQ(m.meshes[0].screen_x[0], 40);
    EXPECT_EQ(m.meshes[0].screen_y[0], 15);
    EXPECT_EQ(m.meshes[0].depth[0], -256);
}

TEST(ProjectModel, RotationOrderZThenYThenX)
{
    build_trig_tables();
    // z quarter turn takes x to y; x quarter turn then takes y to z (towards the viewer).
    Model m = one_mesh({{100, 0, 0}});
    project_model(m, 256, 0, 256, 40, 25, 500);
    EXPECT_EQ(m.meshes[0].depth[0], -400);
    EXPECT_EQ(m.meshes[0].screen_x[0], 40);
    EXPECT_EQ(m.meshes[0].screen_y[0], 25);
}

TEST(ProjectModel, VertexLevelWithViewerAndBehind)
{
    build_trig_tables();
    Model m = one_mesh({{5, 5, 750}, {10, 0, 1006}});
    project_model(m, 0, 0, 0, 40, 25, 750);
    EXPECT_EQ(m.meshes[0].depth[0], 0);  // W = 0: screen position has no meaning
    EXPECT_EQ(m.meshes[0].depth[1], 256);
    EXPECT_EQ(m.meshes[0].screen_x[1], 50);  // mirror-wise behind the viewer
}
