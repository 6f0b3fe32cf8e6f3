// Renderer and 3D scene benchmarks on models built in code: environment
// coordinates by face scan and by adjacency lists on a 502-vertex sphere, and
// one frame of each 3D scene (ball, pole, machine room).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/globals.h"
#include "render3d/culling.h"
#include "render3d/env_coords.h"
#include "render3d/projection.h"
#include "scenes/ball.h"
#include "scenes/machine_room.h"
#include "scenes/pole.h"
#include "support/scene_env.h"

namespace {

// A UV sphere of 1 + (rings - 1) * segments + 1 vertices, stretched along y.
Model sphere_model(double radius, int rings, int segments, double stretch_y = 1.0)
{
    Model m{};
    allocate_meshes(m, 1);
    Mesh& mesh = m.meshes[0];
    // The counts must cover what is written below. With 26 rings and 20 segments they give 502
    // vertices and 1000 faces: 20 in each cap plus 24 bands of 40.
    allocate_vertices(mesh, 2 + (rings - 1) * segments);
    allocate_faces(mesh, 2 * segments * (rings - 1));
    const double pi = 3.14159265358979323846;
    int v = 0;
    // Appends one vertex. The casts cut toward zero, and the stretch comes before the cut, so
    // stretched heights keep their detail instead of moving in steps of stretch_y.
    auto put = [&](double x, double y, double z) {
        mesh.x[v] = static_cast<int32_t>(x);
        mesh.y[v] = static_cast<int32_t>(y * stretch_y);
        mesh.z[v] = static_cast<int32_t>(z);
        ++v;
    };
    put(0, radius, 0);
    for (int r = 1; r < rings; ++r) {
        const double phi = pi * r / rings;
        for (int s = 0; s < segments; ++s) {
            const double theta = 2 * pi * s / segments;
            put(radius * std::sin(phi) * std::cos(theta), radius * std::cos(phi),
                radius * std::sin(phi) * std::sin(theta));
        }
    }
    put(0, -radius, 0);
    // Vertex index of segment s on ring r; rings count from 1 because vertex 0 is the top pole.
    // The remainder closes the seam: with 20 segments, at(1, 20) is at(1, 0), vertex 1.
    auto at = [&](int r, int s) { return 1 + (r - 1) * segments + s % segments; };
    int f = 0;
    auto face = [&](int a, int b, int c) {
        mesh.face_a[f] = a;
        mesh.face_b[f] = b;
        mesh.face_c[f] = c;
        ++f;
    };
    // This cap lists s + 1 before s and the bottom cap s before s + 1. That way each face, bands
    // included, has its right-hand normal pointing out of the sphere.
    for (int s = 0; s < segments; ++s) {
        face(0, at(1, s + 1), at(1, s));
    }
    for (int r = 1; r < rings - 1; ++r) {
        for (int s = 0; s < segments; ++s) {
            face(at(r, s), at(r, s + 1), at(r + 1, s + 1));
            face(at(r, s), at(r + 1, s + 1), at(r + 1, s));
        }
    }
    // All vertices are placed by now, so v - 1 is the bottom pole, the last one put.
    for (int s = 0; s < segments; ++s) {
        face(v - 1, at(rings - 1, s), at(rings - 1, s + 1));
    }
    // Has to follow the face loops, since the adjacency lists are derived from the finished face
    // indices.
    build_vertex_faces(mesh);
    return m;
}

// Fills a square texture with repeatable scattered colours. The product wraps as unsigned
// arithmetic and the mask keeps the low 24 bits: with seed 6, entry 0 is 6 and entry 1 is
// 0x3779B7. The result is a raw new[] array handed to the caller.
Pixel* pattern_texture(int size, int seed)
{
    Pixel* t = new Pixel[static_cast<size_t>(size) * size];
    for (int i = 0; i < size * size; ++i) {
        t[i] = static_cast<Pixel>((i * 2654435761u + seed) & 0xffffff);
    }
    return t;
}

// Each benchmark here can call this first, so any of them also works when run alone through a
// filter.
void setup_buffers()
{
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    prepare_show_buffers();
}

// One sphere, built and projected on the first call and kept for the whole process, so both
// environment benchmarks time the same vertices. The returned reference points into the static
// model.
Mesh& projected_sphere()
{
    static Model m = [] {
        setup_buffers();
        Model s = sphere_model(20, 26, 20);
        project_model(s, 100, 200, 300, 40, 25, 280);
        return s;
    }();
    return m.meshes[0];
}

void BM_EnvCoordsScan(benchmark::State& state)
{
    // A copy of the struct, not a reference: clearing vertex_faces on the shared mesh would turn
    // the adjacency benchmark into a second scan.
    Mesh mesh = projected_sphere();
    mesh.vertex_faces = nullptr;  // the plain scan; the arrays are shared
    for (auto _ : state) {
        compute_env_coords(mesh);
        benchmark::DoNotOptimize(mesh.tex_u[7]);
    }
    state.SetLabel(std::to_string(mesh.vertex_count) + " vertices, " +
                   std::to_string(mesh.face_count) + " faces");
}
BENCHMARK(BM_EnvCoordsScan);

void BM_EnvCoordsAdjacency(benchmark::State& state)
{
    Mesh& mesh = projected_sphere();
    for (auto _ : state) {
        compute_env_coords(mesh);
        benchmark::DoNotOptimize(mesh.tex_u[7]);
    }
}
BENCHMARK(BM_EnvCoordsAdjacency);

void BM_BallFrame(benchmark::State& state)
{
    setup_buffers();
    // Both spheres are rebuilt on each entry, so the list dropped for argument 0 is back for
    // argument 1. The reference is built separately and keeps its own arrays.
    g_ball_model = sphere_model(20, 26, 20);
    g_ball_reference = sphere_model(20, 26, 20);
    if (state.range(0) == 0) {
        g_ball_model.meshes[0].vertex_faces = nullptr;  // the plain scan
    }
    g_ball_texture = pattern_texture(TEX_SIZE, 1);
    g_music_order = 7;
    g_music_row = 10;
    for (auto _ : state) {
        ball_frame(g_frame, g_depth, 1.0f);
        benchmark::DoNotOptimize(g_frame[2000]);
    }
    state.SetLabel(state.range(0) ? "adjacency" : "scan");
}
BENCHMARK(BM_BallFrame)->Arg(0)->Arg(1);

void BM_PoleFrame(benchmark::State& state)
{
    setup_buffers();
    // Radius 15 with stretch 5 gives a tall shape: y runs from 75 to -75 while x and z stay within
    // 15 of the axis.
    g_pole_model = sphere_model(15, 26, 20, 5.0);
    g_pole_reference = sphere_model(15, 26, 20, 5.0);
    g_pole_texture = pattern_texture(TEX_SIZE, 2);
    g_music_order = 13;
    g_music_row = 10;
    for (auto _ : state) {
        pole_frame(g_frame, g_depth, 1.0f);
        benchmark::DoNotOptimize(g_frame[2000]);
    }
}
BENCHMARK(BM_PoleFrame);

// Room walls as in the room file (six meshes of two textured triangles), the
// 502-vertex object and the 400 sparks, set up as the loader leaves them.
void BM_MachineRoomFrame(benchmark::State& state)
{
    setup_buffers();
    const int32_t h = 60;
    const int32_t corners[8][3] = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h},
                                   {-h, -h, h},  {h, -h, h},  {h, h, h},  {-h, h, h}};
    // Each row walks round one side of the cube, in an order that turns its right-hand normal
    // toward the middle of the room. ROOM_MESHES indexes these rows, so it must not exceed six.
    const int walls[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7},
                             {1, 5, 6, 2}, {4, 5, 1, 0}, {3, 2, 6, 7}};
    g_room_texture_a = pattern_texture(TEX_SIZE, 3);
    g_room_texture_b = pattern_texture(TEX_SIZE, 4);
    g_morph_texture = pattern_texture(TEX_SIZE, 5);
    g_spark_sprite = pattern_texture(32, 6);
    allocate_meshes(g_room_model, ROOM_MESHES);
    for (int w = 0; w < ROOM_MESHES; ++w) {
        Mesh& m = g_room_model.meshes[w];
        allocate_vertices(m, 4);
        allocate_faces(m, 2);
        const int tu[4] = {0, 255, 255, 0};
        const int tv[4] = {0, 0, 255, 255};
        for (int c = 0; c < 4; ++c) {
            m.x[c] = corners[walls[w][c]][0];
            m.y[c] = corners[walls[w][c]][1];
            m.z[c] = corners[walls[w][c]][2];
            m.tex_u[c] = tu[c];
            m.tex_v[c] = tv[c];
        }
        // Two triangles sharing the diagonal from corner 0 to corner 2; they fill the wall only
        // because its corners are listed in perimeter order.
        const int faces[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (int f = 0; f < 2; ++f) {
            m.face_a[f] = faces[f][0];
            m.face_b[f] = faces[f][1];
            m.face_c[f] = faces[f][2];
        }
        m.texture = w == 0 ? g_room_texture_a : g_room_texture_b;
    }
    g_morph_model = sphere_model(25, 26, 20);
    g_morph_rest = sphere_model(25, 26, 20);
    g_morph_model.meshes[0].texture = g_morph_texture;
    allocate_meshes(g_spark_model, 1);
    allocate_vertices(g_spark_model.meshes[0], SPARK_COUNT);
    // A straight ramp falling by 0.4 per entry: entry 0 is 400, entry 100 is 360.
    g_spark_track = new float[SPARK_TRACK_SIZE];
    for (int i = 0; i < SPARK_TRACK_SIZE; ++i) {
        g_spark_track[i] = static_cast<float>((1 - 0.001 * i) * 400);
    }
    g_music_order = static_cast<int32_t>(state.range(0));
    g_music_row = 10;
    for (auto _ : state) {
        if (g_music_order == 15) {
            g_room_time = 0.0f;  // keep the opening circle small
        }
        machine_room_frame(g_frame, g_depth, 1.0f);
        benchmark::DoNotOptimize(g_frame[2000]);
    }
    state.SetLabel(state.range(0) == 15 ? "order 15 (circle blend)" : "order 16");
}
BENCHMARK(BM_MachineRoomFrame)->Arg(15)->Arg(16);

}  // namespace
