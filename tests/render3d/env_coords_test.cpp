// Environment coordinates: the worked example, cancelling normals, unused
// vertices, wrapping normals, and the adjacency version against the scan.
#include <gtest/gtest.h>

#include <random>

#include "render3d/env_coords.h"
#include "support/model_fixtures.h"

namespace {

// Checks how texture coordinates are derived from the normals of the faces around each vertex.
// Small meshes are built from index triples, then given projected positions, because the normals
// come from screen_x, screen_y and depth rather than from the model coordinates. The hand-worked
// cases fix the scale and the rounding. The random test then runs the same mesh through the
// adjacency lists and through the plain scan and demands equal results.
Mesh& triangle_mesh(Model& m, int vertices, std::initializer_list<std::array<int32_t, 3>> faces)
{
    allocate_meshes(m, 1);
    Mesh& mesh = m.meshes[0];
    allocate_vertices(mesh, vertices);
    allocate_faces(mesh, static_cast<int32_t>(faces.size()));
    int k = 0;
    for (const auto& f : faces) {
        mesh.face_a[k] = f[0];
        mesh.face_b[k] = f[1];
        mesh.face_c[k] = f[2];
        ++k;
    }
    keep_model(m);
    return mesh;
}

// Writes the projected position directly, standing in for a projection pass, so a test can choose
// exact normals.
void place(Mesh& mesh, int v, int32_t x, int32_t y, int32_t z)
{
    mesh.screen_x[v] = x;
    mesh.screen_y[v] = y;
    mesh.depth[v] = z;
}

}  // namespace

TEST(FaceNormal, CrossProductAndWrap)
{
    // (B - A) x (C - A) = (0, 0, 1) x (4, -3, 0) = (3, 4, 0); swapping B and C would flip the
    // sign.
    const Vec3i n = face_normal({0, 0, 0}, {0, 0, 1}, {4, -3, 0});
    EXPECT_EQ(n.x, 3);
    EXPECT_EQ(n.y, 4);
    EXPECT_EQ(n.z, 0);
    // 65536 * 65536 wraps to 0 in 32 bits; 65536 * 32769 keeps its low 32 bits.
    const Vec3i w = face_normal({0, 0, 0}, {65536, 0, 0}, {0, 32769, 0});
    // The full product is 2^31 + 65536, which as a signed 32-bit value is -2147418112.
    EXPECT_EQ(w.z, static_cast<int32_t>(65536u * 32769u));
    const Vec3i z = face_normal({0, 0, 0}, {65536, 0, 0}, {0, 65536, 0});
    EXPECT_EQ(z.z, 0);
}

TEST(EnvCoords, WorkedExampleAndCancelling)
{
    Model m{};
    // Face 0 has normal (3, 4, 0); faces 1 and 2 share vertex 3 with opposite normals.
    Mesh& mesh = triangle_mesh(m, 7, {{0, 1, 2}, {3, 4, 5}, {3, 5, 4}});
    place(mesh, 0, 0, 0, 0);
    place(mesh, 1, 0, 0, 1);
    place(mesh, 2, 4, -3, 0);
    place(mesh, 3, 0, 0, -10);
    place(mesh, 4, 7, 1, -12);
    place(mesh, 5, 2, 9, -11);
    mesh.tex_u[6] = 77;  // on no face: kept
    mesh.tex_v[6] = 99;
    compute_env_coords(mesh);
    for (int v = 0; v < 3; ++v) {
        SCOPED_TRACE(v);
        // The normal (3, 4, 0) has length 5, giving 0.6 and 0.8. 128 + 127 * 0.6 = 204.2 and 128 +
        // 127 * 0.8 = 229.6, both truncated.
        EXPECT_EQ(mesh.tex_u[v], 204);
        EXPECT_EQ(mesh.tex_v[v], 229);
    }
    // The two normals sum to zero and so have no direction; the result is the midpoint 128 in both
    // coordinates.
    EXPECT_EQ(mesh.tex_u[3], 128);
    EXPECT_EQ(mesh.tex_v[3], 128);
    EXPECT_EQ(mesh.tex_u[6], 77);
    EXPECT_EQ(mesh.tex_v[6], 99);
}

TEST(EnvCoords, AxisNormalsGiveTheEnds)
{
    Model m{};
    // Normal along +x (1..255 range ends): (B - A) = (0,1,0), (C - A) = (0,0,1).
    Mesh& mesh = triangle_mesh(m, 6, {{0, 1, 2}, {3, 5, 4}});
    place(mesh, 0, 0, 0, 0);
    place(mesh, 1, 0, 1, 0);
    place(mesh, 2, 0, 0, 1);
    place(mesh, 3, 0, 0, 0);
    place(mesh, 4, 0, 1, 0);
    place(mesh, 5, 0, 0, 1);
    compute_env_coords(mesh);
    EXPECT_EQ(mesh.tex_u[0], 255);
    EXPECT_EQ(mesh.tex_v[0], 128);
    // The second face lists the same corners with the last two swapped, so its normal points along
    // -x: 128 - 127 = 1.
    EXPECT_EQ(mesh.tex_u[3], 1);
}

TEST(EnvCoords, AdjacencyMatchesScanBitForBit)
{
    std::mt19937 rng(1234);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const int v = 40;
        const int f = 90;
        Model a{};
        allocate_meshes(a, 1);
        Mesh& ma = a.meshes[0];
        allocate_vertices(ma, v);
        allocate_faces(ma, f);
        for (int k = 0; k < f; ++k) {
            ma.face_a[k] = static_cast<int32_t>(rng() % v);
            // Every seventh face names one vertex twice, so the adjacency lists have to treat a
            // repeated corner just as the scan does.
            ma.face_b[k] = k % 7 == 0 ? ma.face_a[k] : static_cast<int32_t>(rng() % v);  // repeats
            ma.face_c[k] = static_cast<int32_t>(rng() % v);
        }
        const int32_t range = round < 10 ? 200 : 2000000000;  // later rounds wrap
        for (int i = 0; i < v; ++i) {
            auto coordinate = [&] {
                // The subtraction is done in 64 bits because rng() % 4000000000 can exceed
                // int32_t; the result, from -range to range - 1, fits again.
                return static_cast<int32_t>(static_cast<int64_t>(rng() % (2u * range)) - range);
            };
            // x and y are drawn in statements of their own because C++ leaves the evaluation order
            // of call arguments open, which would make the sequence depend on the compiler.
            const int32_t x = coordinate();
            const int32_t y = coordinate();
            place(ma, i, x, y, coordinate());
            // A vertex that no face happens to name must keep this 5 in both versions.
            ma.tex_u[i] = ma.tex_v[i] = 5;
        }
        Model b{};
        allocate_meshes(b, 1);
        Mesh& mb = b.meshes[0];
        mb = ma;
        // Has to follow the assignment, which overwrites mb's members with ma's; the faces stay
        // the same while the vertex arrays are set up anew and refilled below.
        allocate_vertices(mb, v);
        for (int i = 0; i < v; ++i) {
            place(mb, i, ma.screen_x[i], ma.screen_y[i], ma.depth[i]);
            mb.tex_u[i] = mb.tex_v[i] = 5;
        }
        build_vertex_faces(ma);
        // Without the lists both calls would take the scan and the comparison would prove nothing.
        ASSERT_NE(ma.vertex_faces, nullptr);
        compute_env_coords(ma);
        mb.vertex_faces = nullptr;  // the plain scan
        compute_env_coords(mb);
        for (int i = 0; i < v; ++i) {
            ASSERT_EQ(ma.tex_u[i], mb.tex_u[i]) << i;
            ASSERT_EQ(ma.tex_v[i], mb.tex_v[i]) << i;
        }
        keep_model(a);
        keep_model(b);
    }
}
