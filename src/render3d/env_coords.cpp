// Vertex normals in projected space and the environment coordinates made
// from them. Sums are single-precision floats, added in ascending face order.
#include "render3d/env_coords.h"

#include <cmath>

#include "core/numeric.h"

// Turns projected vertices into texture coordinates by summing the cross products of the faces
// around each vertex, then averaging and normalising. compute_env_coords needs the current
// screen_x, screen_y and depth; it uses the lists from build_vertex_faces if they were built, else
// it scans. Both ways add the same normals in the same order, which keeps the rounded float sums
// identical.
Vec3i face_normal(Vec3i a, Vec3i b, Vec3i c)
{
    const int32_t bx = wrap_sub(b.x, a.x);
    const int32_t by = wrap_sub(b.y, a.y);
    const int32_t bz = wrap_sub(b.z, a.z);
    const int32_t cx = wrap_sub(c.x, a.x);
    const int32_t cy = wrap_sub(c.y, a.y);
    const int32_t cz = wrap_sub(c.z, a.z);
    return {wrap_sub(wrap_mul(by, cz), wrap_mul(bz, cy)),
            wrap_sub(wrap_mul(bz, cx), wrap_mul(bx, cz)),
            wrap_sub(wrap_mul(bx, cy), wrap_mul(by, cx))};
}

static Vec3i projected(const Mesh& mesh, int32_t v)
{
    return {mesh.screen_x[v], mesh.screen_y[v], mesh.depth[v]};
}

namespace {

struct NormalSum {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    int32_t n = 0;

    void add(const Vec3i& f)
    {
        // Adding in double rounds once, at the store. As a float, a component such as 16777217
        // would already lose its last bit before the addition.
        x = static_cast<float>(static_cast<double>(x) + f.x);
        y = static_cast<float>(static_cast<double>(y) + f.y);
        z = static_cast<float>(static_cast<double>(z) + f.z);
        ++n;
    }
};

}  // namespace

static Vec3i mesh_face_normal(const Mesh& mesh, int32_t k)
{
    return face_normal(projected(mesh, mesh.face_a[k]), projected(mesh, mesh.face_b[k]),
                       projected(mesh, mesh.face_c[k]));
}

// Average, normalise, and map x and y from -1..1 to 1..255; z only enters the length.
static void store_env_coords(Mesh& mesh, int32_t p, const NormalSum& s)
{
    // Leaves the coordinates alone and avoids a division by zero.
    if (s.n == 0) {
        return;
    }
    const float ax = static_cast<float>(static_cast<double>(s.x) / s.n);
    const float ay = static_cast<float>(static_cast<double>(s.y) / s.n);
    const float az = static_cast<float>(static_cast<double>(s.z) / s.n);
    float length = static_cast<float>(std::sqrt(static_cast<double>(ax) * ax +
                                                static_cast<double>(ay) * ay +
                                                static_cast<double>(az) * az));
    if (length == 0.0f) {
        length = 1.0f;  // cancelling normals face the viewer: 128, 128
    }
    // Normal (3, 0, 4) has length 5: 0.6 * 127 = 76.2, cut to 76, gives tex_u 204, and tex_v is
    // 128.
    mesh.tex_u[p] = trunc_i32(ax / static_cast<double>(length) * 127) + 128;
    mesh.tex_v[p] = trunc_i32(ay / static_cast<double>(length) * 127) + 128;
}

void build_vertex_faces(Mesh& mesh)
{
    auto* vf = new VertexFaces;
    const int32_t v_count = mesh.vertex_count > 0 ? mesh.vertex_count : 0;
    vf->first.assign(static_cast<size_t>(v_count) + 1, 0);
    auto for_each_corner = [&](auto&& fn) {
        for (int32_t k = 0; k < mesh.face_count; ++k) {
            const int32_t a = mesh.face_a[k];
            const int32_t b = mesh.face_b[k];
            const int32_t c = mesh.face_c[k];
            fn(a, k);
            // Repeated corners are skipped to match the scan, which adds a face once per vertex.
            // Counting and filling share this walk, so they agree.
            if (b != a) {
                fn(b, k);
            }
            if (c != a && c != b) {
                fn(c, k);
            }
        }
    };
    // Counts go one slot up so that the running sum turns them into starts. Faces (0,1,2) and
    // (0,2,3) count 2, 1, 2, 1 and give first = 0, 2, 3, 5, 6.
    for_each_corner([&](int32_t p, int32_t) { ++vf->first[static_cast<size_t>(p) + 1]; });
    for (int32_t p = 0; p < v_count; ++p) {
        vf->first[p + 1] += vf->first[p];
    }
    vf->face.resize(static_cast<size_t>(vf->first[v_count]));
    vf->normal.resize(static_cast<size_t>(mesh.face_count > 0 ? mesh.face_count : 0));
    // Write positions, one per vertex, copied so that first keeps the starts.
    std::vector<int32_t> fill(vf->first.begin(), vf->first.end() - 1);
    // Faces are visited in ascending order, so each list comes out ascending.
    for_each_corner([&](int32_t p, int32_t k) { vf->face[fill[p]++] = k; });
    mesh.vertex_faces = vf;
}

// The plain V x F scan; gives the same results as the adjacency version.
static void compute_env_coords_scan(Mesh& mesh)
{
    for (int32_t p = 0; p < mesh.vertex_count; ++p) {
        NormalSum s;
        for (int32_t k = 0; k < mesh.face_count; ++k) {
            if (mesh.face_a[k] == p || mesh.face_b[k] == p || mesh.face_c[k] == p) {
                s.add(mesh_face_normal(mesh, k));
            }
        }
        store_env_coords(mesh, p, s);
    }
}

void compute_env_coords(Mesh& mesh)
{
    VertexFaces* vf = mesh.vertex_faces;
    if (vf == nullptr) {
        compute_env_coords_scan(mesh);
        return;
    }
    for (int32_t k = 0; k < mesh.face_count; ++k) {
        // Each normal is computed once and shared by its corners. The array was sized at build
        // time, so face_count must not grow afterwards.
        vf->normal[k] = mesh_face_normal(mesh, k);
    }
    for (int32_t p = 0; p < mesh.vertex_count; ++p) {
        NormalSum s;
        // An empty range leaves n at 0.
        for (int32_t i = vf->first[p]; i < vf->first[p + 1]; ++i) {
            s.add(vf->normal[vf->face[i]]);
        }
        store_env_coords(mesh, p, s);
    }
}
