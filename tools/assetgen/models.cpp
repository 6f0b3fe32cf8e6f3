// Asset writer: the three 3DS objects (through lib3ds) and the machine room in
// the text model format. Model units are whole numbers (the importer
// truncates); every face is wound so that its right-hand normal,
// (b - a) x (c - a), points to the side it is seen from: the projection then
// shows it clockwise on screen, which the culling keeps.
// The room camera orbits the z axis at radius 858, 272 below the centre,
// looking up at it by about 18 degrees through a narrow lens.
#include "assetgen/assetgen.h"

#include <lib3ds/file.h>
#include <lib3ds/mesh.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "assetgen/canvas.h"

namespace {

constexpr double PI = 3.14159265358979323846;

struct Vec3 {
    double x = 0, y = 0, z = 0;
};
Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(Vec3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec3 normalise(Vec3 a)
{
    double l = std::sqrt(dot(a, a));
    return l > 0 ? a * (1 / l) : a;
}

struct Face {
    int a, b, c;
};

// One mesh: whole-number positions, optional texture coordinates (0..255).
struct MeshData {
    std::vector<Vec3> points;
    std::vector<int> u, v;
    std::vector<Face> faces;

    int add(Vec3 p, int tu = 0, int tv = 0)
    {
        points.push_back({std::round(p.x), std::round(p.y), std::round(p.z)});
        u.push_back(tu);
        v.push_back(tv);
        return static_cast<int>(points.size()) - 1;
    }
    // Adds the triangle wound so that its normal points along `outside`.
    void face(int a, int b, int c, Vec3 outside)
    {
        Vec3 n = cross(points[b] - points[a], points[c] - points[a]);
        if (dot(n, outside) < 0) std::swap(b, c);
        faces.push_back({a, b, c});
    }
};

// A grid of rings x (around + 1) points from surface(i, j); the seam column
// repeats the first so the quads close. outside(i, j) tells which way is out.
MeshData surface_grid(int rings, int around, const std::function<Vec3(int, int)>& surface,
                      const std::function<Vec3(Vec3 centroid, int, int)>& outside, bool wrap_rings)
{
    MeshData m;
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < around; ++j) m.add(surface(i, j));
    }
    int ring_quads = wrap_rings ? rings : rings - 1;
    for (int i = 0; i < ring_quads; ++i) {
        for (int j = 0; j < around; ++j) {
            int i1 = (i + 1) % rings, j1 = (j + 1) % around;
            int p00 = i * around + j, p01 = i * around + j1, p10 = i1 * around + j, p11 = i1 * around + j1;
            Vec3 centre = (m.points[p00] + m.points[p01] + m.points[p10] + m.points[p11]) * 0.25;
            Vec3 out = outside(centre, i, j);
            m.face(p00, p10, p11, out);
            m.face(p00, p11, p01, out);
        }
    }
    return m;
}

// Closes an open ring of `around` points starting at first with a centre point.
void cap(MeshData& m, int first, int around, Vec3 centre, Vec3 out)
{
    int c = m.add(centre);
    for (int j = 0; j < around; ++j) m.face(c, first + j, first + (j + 1) % around, out);
}

// Ball: radius 17, so at the scene's distance of 280 it is about 32 pixels
// across (about 29 rows tall in the median frame) and, deformed by up to 1.4
// and swung 20 columns either way, touches the frame's edge only at the ends
// of its swing; while it is still near and large the
// map's dark rim and the fade-in keep its outline unlit. Few enough points a
// ring that the whole-number points near the poles never meet.
MeshData make_ball()
{
    const int rings = 16, around = 16;
    const double radius = 17;
    MeshData m;
    int top = m.add({0, 0, radius});
    for (int i = 1; i < rings; ++i) {
        double lat = PI * i / rings;
        for (int j = 0; j < around; ++j) {
            double lon = 2 * PI * j / around;
            m.add({radius * std::sin(lat) * std::cos(lon), radius * std::sin(lat) * std::sin(lon), radius * std::cos(lat)});
        }
    }
    int bottom = m.add({0, 0, -radius});
    auto ring = [&](int i, int j) { return 1 + (i - 1) * around + ((j % around) + around) % around; };
    for (int j = 0; j < around; ++j) {
        m.face(top, ring(1, j), ring(1, j + 1), m.points[ring(1, j)]);
        m.face(bottom, ring(rings - 1, j), ring(rings - 1, j + 1), m.points[ring(rings - 1, j)]);
    }
    for (int i = 1; i < rings - 1; ++i) {
        for (int j = 0; j < around; ++j) {
            Vec3 out = (m.points[ring(i, j)] + m.points[ring(i + 1, j + 1)]) * 0.5;
            m.face(ring(i, j), ring(i + 1, j), ring(i + 1, j + 1), out);
            m.face(ring(i, j), ring(i + 1, j + 1), ring(i, j + 1), out);
        }
    }
    return m;
}

// Pole: 520 long on the z axis (the scene shows z across the screen), six
// twisted flutes around a core of radius 28, closed at both ends. Four
// collars along it tilt the normals along the axis, so the reflection breaks
// into bands across the pole as well as along it.
MeshData make_pole()
{
    const int rings = 41, around = 24;
    const double half = 260;
    auto point = [&](int i, int j) {
        double z = -half + 2 * half * i / (rings - 1);
        double a = 2 * PI * j / around;
        double r = 28 + 9 * std::cos(6 * a + z * 0.012) + 5 * std::cos(2 * PI * z / 130);
        return Vec3{r * std::cos(a), r * std::sin(a), z};
    };
    MeshData m = surface_grid(rings, around, point, [](Vec3 c, int, int) { return Vec3{c.x, c.y, 0}; }, false);
    cap(m, 0, around, {0, 0, -half}, {0, 0, -1});
    cap(m, (rings - 1) * around, around, {0, 0, half}, {0, 0, 1});
    return m;
}

// The pole's backdrop, a second mesh: a drum of radius 110 round the pole's
// axis, tiled with panels that have dark gaps between them and face inwards,
// so only its far half is drawn, behind the pole, from the top of the frame to
// the bottom. The scene deforms and environment-maps only the first mesh: the
// drum keeps its shape and every panel shows the map's texel (0, 0), one flat
// colour; its gaps and perspective carry the depth, and it turns with the pole.
MeshData make_pole_drum()
{
    const double radius = 110, half = 420;
    const int around = 24, along = 14;
    const double gap_angle = 2 * PI / around * 0.22, gap_z = 10;
    MeshData m;
    for (int i = 0; i < along; ++i) {
        double z0 = -half + 2 * half * i / along + gap_z / 2, z1 = -half + 2 * half * (i + 1) / along - gap_z / 2;
        for (int j = 0; j < around; ++j) {
            // Alternate rings of panels are offset by half a panel: bricks, not a grid.
            double a0 = 2 * PI * (j + 0.5 * (i & 1)) / around + gap_angle / 2;
            double a1 = a0 + 2 * PI / around - gap_angle;
            auto at = [&](double a, double z) { return Vec3{radius * std::cos(a), radius * std::sin(a), z}; };
            int p00 = m.add(at(a0, z0)), p01 = m.add(at(a1, z0)), p10 = m.add(at(a0, z1)), p11 = m.add(at(a1, z1));
            double mid = (a0 + a1) / 2;
            Vec3 in{-std::cos(mid), -std::sin(mid), 0};
            m.face(p00, p10, p11, in);
            m.face(p00, p11, p01, in);
        }
    }
    return m;
}

// A (2, 3) torus knot in the x-z plane, tube radius 12, about 110 across.
MeshData make_knot()
{
    const int along = 96, around = 8;
    const double scale = 18, tube = 12;
    auto curve = [&](double t) {
        double r = 2 + std::cos(3 * t);
        return Vec3{scale * r * std::cos(2 * t), scale * -std::sin(3 * t), scale * r * std::sin(2 * t)};
    };
    auto centre = [&](int i) { return curve(2 * PI * i / along); };
    auto point = [&](int i, int j) {
        double t = 2 * PI * i / along;
        Vec3 c = curve(t);
        Vec3 tangent = normalise(curve(t + 1e-4) - curve(t - 1e-4));
        Vec3 n = normalise(c - tangent * dot(c, tangent));
        Vec3 b = cross(tangent, n);
        double a = 2 * PI * j / around;
        return c + n * (tube * std::cos(a)) + b * (tube * std::sin(a));
    };
    return surface_grid(along, around, point,
                        [&](Vec3 c, int i, int) { return c - (centre(i) + centre((i + 1) % along)) * 0.5; }, true);
}

// ---------------------------------------------------------------- the room

// A rectangle from corner o along edges e1, e2, split into n1 x n2 tiles that
// each carry the whole texture (0..255 both ways). Seen from the side `in`.
void tiled_quad(MeshData& m, Vec3 o, Vec3 e1, Vec3 e2, int n1, int n2, Vec3 in)
{
    for (int a = 0; a < n1; ++a) {
        for (int b = 0; b < n2; ++b) {
            Vec3 p = o + e1 * (static_cast<double>(a) / n1) + e2 * (static_cast<double>(b) / n2);
            Vec3 d1 = e1 * (1.0 / n1), d2 = e2 * (1.0 / n2);
            int p00 = m.add(p, 0, 255);
            int p10 = m.add(p + d1, 255, 255);
            int p11 = m.add(p + d1 + d2, 255, 0);
            int p01 = m.add(p + d2, 0, 0);
            m.face(p00, p10, p11, in);
            m.face(p00, p11, p01, in);
        }
    }
}

// A box from (x0, y0, z0) to (x1, y1, z1) seen from outside, every face with
// the whole texture, its bottom left open (it stands on the floor).
void box(MeshData& m, Vec3 lo, Vec3 hi, int tiles_w = 1, int tiles_h = 1)
{
    Vec3 dx{hi.x - lo.x, 0, 0}, dy{0, hi.y - lo.y, 0}, dz{0, 0, hi.z - lo.z};
    tiled_quad(m, lo, dx, dz, tiles_w, tiles_h, {0, -1, 0});
    tiled_quad(m, lo + dy, dx, dz, tiles_w, tiles_h, {0, 1, 0});
    tiled_quad(m, lo, dy, dz, tiles_w, tiles_h, {-1, 0, 0});
    tiled_quad(m, lo + dx, dy, dz, tiles_w, tiles_h, {1, 0, 0});
    tiled_quad(m, lo + dz, dx, dy, 1, 1, {0, 0, 1});
}

constexpr double ROOM_HALF = 1000;  // walls at +-1000 in x and y
constexpr double ROOM_FLOOR = -420;
constexpr double ROOM_CEILING = 400;

// Mesh 0: floor and ceiling plates, seen from inside.
MeshData room_deck()
{
    MeshData m;
    const double h = ROOM_HALF;
    tiled_quad(m, {-h, -h, ROOM_FLOOR}, {2 * h, 0, 0}, {0, 2 * h, 0}, 4, 4, {0, 0, 1});
    tiled_quad(m, {-h, -h, ROOM_CEILING}, {2 * h, 0, 0}, {0, 2 * h, 0}, 4, 4, {0, 0, -1});
    return m;
}

// Mesh 1: the four walls, seen from inside.
MeshData room_walls()
{
    MeshData m;
    const double h = ROOM_HALF, height = ROOM_CEILING - ROOM_FLOOR;
    tiled_quad(m, {-h, -h, ROOM_FLOOR}, {2 * h, 0, 0}, {0, 0, height}, 4, 2, {0, 1, 0});
    tiled_quad(m, {-h, h, ROOM_FLOOR}, {2 * h, 0, 0}, {0, 0, height}, 4, 2, {0, -1, 0});
    tiled_quad(m, {-h, -h, ROOM_FLOOR}, {0, 2 * h, 0}, {0, 0, height}, 4, 2, {1, 0, 0});
    tiled_quad(m, {h, -h, ROOM_FLOOR}, {0, 2 * h, 0}, {0, 0, height}, 4, 2, {-1, 0, 0});
    return m;
}

// Meshes 2-5: a bank of machines against wall k (0: -y, 1: +x, 2: +y, 3: -x):
// cabinets of different heights built in wall coordinates and turned into place.
MeshData room_machines(int k)
{
    MeshData local;
    Rng rng(900 + static_cast<uint64_t>(k));
    double s = -ROOM_HALF + 60;
    while (s < ROOM_HALF - 160) {
        double w = 120 + 20 * static_cast<int>(rng.range(0, 6));
        double top = 120 + 40 * static_cast<int>(rng.range(0, 6));
        double depth = 60 + 20 * static_cast<int>(rng.range(0, 4));
        box(local, {s, -ROOM_HALF, ROOM_FLOOR}, {s + w, -ROOM_HALF + depth, top}, 1, 2);
        if (rng.unit() < 0.5f) {  // a tank on top
            box(local, {s + 20, -ROOM_HALF + 10, top}, {s + w - 20, -ROOM_HALF + depth - 10, top + 60});
        }
        s += w + 30;
    }
    // A pipe run along the wall above the cabinets.
    box(local, {-ROOM_HALF + 20, -ROOM_HALF, 330}, {ROOM_HALF - 20, -ROOM_HALF + 40, 360}, 6, 1);
    // Turn the bank to its wall: a quarter turn about z per k.
    MeshData m = local;
    for (Vec3& p : m.points) {
        for (int q = 0; q < k; ++q) p = {-p.y, p.x, p.z};
        p = {std::round(p.x), std::round(p.y), std::round(p.z)};
    }
    return m;
}

// ---------------------------------------------------------------- writers

// One mesh into a 3DS file. lib3ds keeps the meshes sorted by name, so the
// names carry the order: "object", then "object2" and so on.
void add_3ds_mesh(Lib3dsFile* file, const MeshData& data, const char* name)
{
    Lib3dsMesh* mesh = lib3ds_mesh_new(name);
    lib3ds_mesh_new_point_list(mesh, static_cast<Lib3dsDword>(data.points.size()));
    for (size_t i = 0; i < data.points.size(); ++i) {
        mesh->pointL[i].pos[0] = static_cast<Lib3dsFloat>(data.points[i].x);
        mesh->pointL[i].pos[1] = static_cast<Lib3dsFloat>(data.points[i].y);
        mesh->pointL[i].pos[2] = static_cast<Lib3dsFloat>(data.points[i].z);
    }
    lib3ds_mesh_new_face_list(mesh, static_cast<Lib3dsDword>(data.faces.size()));
    for (size_t i = 0; i < data.faces.size(); ++i) {
        Lib3dsFace& f = mesh->faceL[i];
        f.points[0] = static_cast<Lib3dsWord>(data.faces[i].a);
        f.points[1] = static_cast<Lib3dsWord>(data.faces[i].b);
        f.points[2] = static_cast<Lib3dsWord>(data.faces[i].c);
        f.flags = 7;      // all three edges visible
        f.smoothing = 1;  // one smoothing group: a smooth surface
    }
    lib3ds_file_insert_mesh(file, mesh);
}

bool save_3ds(const std::string& path, const std::vector<MeshData>& meshes)
{
    Lib3dsFile* file = lib3ds_file_new();
    for (size_t k = 0; k < meshes.size(); ++k)
        add_3ds_mesh(file, meshes[k], k == 0 ? "object" : ("object" + std::to_string(k + 1)).c_str());
    bool ok = lib3ds_file_save(file, path.c_str()) != 0;
    lib3ds_file_free(file);
    if (!ok) std::fprintf(stderr, "tavrin-assets: cannot write %s\n", path.c_str());
    return ok;
}

// Text model: mesh count, header entries (name, three numbers, file), then per
// mesh the vertices, the "o" marker with texture coordinates, the faces and a
// closing line.
std::string room_text(const std::vector<MeshData>& meshes)
{
    std::ostringstream out;
    out << meshes.size() << "\n";
    out << 2 << "\n";
    out << "deck\n255\n255\n255\nt4.pcx\n";
    out << "machines\n255\n255\n255\nt3.pcx\n";
    for (const MeshData& m : meshes) {
        out << m.points.size() << "\n";
        for (const Vec3& p : m.points) {
            out << static_cast<long>(p.x) << "\n" << static_cast<long>(p.y) << "\n" << static_cast<long>(p.z) << "\n";
        }
        out << "o\n";
        for (size_t i = 0; i < m.points.size(); ++i) out << m.u[i] << "\n" << m.v[i] << "\n";
        out << m.faces.size() << "\n";
        for (const Face& f : m.faces) out << f.a << "\n" << f.b << "\n" << f.c << "\n";
        out << "end\n";
    }
    return out.str();
}

}  // namespace

bool write_models(const std::string& dir)
{
    if (!save_3ds(dir + "/pallo.3ds", {make_ball()})) return false;
    if (!save_3ds(dir + "/tolppa.3ds", {make_pole(), make_pole_drum()})) return false;
    if (!save_3ds(dir + "/joku.3ds", {make_knot()})) return false;

    std::vector<MeshData> room{room_deck(), room_walls()};
    for (int k = 0; k < 4; ++k) room.push_back(room_machines(k));
    std::string path = dir + "/konehuone.3ds.ork";
    std::ofstream f(path, std::ios::binary);
    f << room_text(room);
    if (!f) {
        std::fprintf(stderr, "tavrin-assets: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}
