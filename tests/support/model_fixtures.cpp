// Fixture builders: little-endian 3DS chunks, text model lines, spheres, and
// palette-index pictures through the generator's PCX encoder.
#include "support/model_fixtures.h"

#include <cmath>
#include <cstring>

#include "assetgen/pcx_writer.h"

namespace {

// Builds test models and pictures in memory. The 3DS side works from the inside out: put16 and
// put32 append little-endian values to a byte vector, chunk wraps a finished body, and make_3ds
// nests the results, so every size is known when its header is written. The text and sphere
// builders share FixtureMesh, and the picture builder takes its colours from fixture_palette,
// which tests can also ask for the expected colour.
void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

std::vector<uint8_t> chunk(uint16_t id, const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> out;
    put16(out, id);
    // The stored size counts the header too, 2 bytes of id and 4 of size, so an empty body gives
    // 6.
    put32(out, static_cast<uint32_t>(body.size() + 6));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

}  // namespace

std::vector<uint8_t> make_3ds(const std::vector<FixtureMesh>& meshes)
{
    std::vector<uint8_t> mdata;
    for (const FixtureMesh& m : meshes) {
        std::vector<uint8_t> points;
        // The count field is 16 bits wide, so a mesh must stay within 65535 points; the face count
        // below has the same limit.
        put16(points, static_cast<uint32_t>(m.points.size()));
        for (const auto& p : m.points) {
            for (float c : p) {
                uint32_t bits;
                // Copying the bytes gives the float's bit pattern; a cast would convert the value
                // instead, turning 1.0f into 1 rather than 0x3F800000.
                std::memcpy(&bits, &c, 4);
                put32(points, bits);
            }
        }
        std::vector<uint8_t> faces;
        put16(faces, static_cast<uint32_t>(m.faces.size()));
        for (const auto& f : m.faces) {
            put16(faces, f[0]);
            put16(faces, f[1]);
            put16(faces, f[2]);
            put16(faces, 7);  // edge flags
        }
        std::vector<uint8_t> tri = chunk(0x4110, points);
        std::vector<uint8_t> face_chunk = chunk(0x4120, faces);
        tri.insert(tri.end(), face_chunk.begin(), face_chunk.end());
        std::vector<uint8_t> object(m.name.begin(), m.name.end());
        // The zero ends the name; the triangle chunk starts right after it, so the name itself
        // must hold no zero byte.
        object.push_back(0);
        std::vector<uint8_t> tri_chunk = chunk(0x4100, tri);
        object.insert(object.end(), tri_chunk.begin(), tri_chunk.end());
        std::vector<uint8_t> named = chunk(0x4000, object);
        mdata.insert(mdata.end(), named.begin(), named.end());
    }
    return chunk(0x4D4D, chunk(0x3D3D, mdata));
}

std::string make_text_model(const std::vector<FixtureMesh>& meshes)
{
    std::string s = std::to_string(meshes.size()) + "\n1\nheader\n1\n2\n3\nroom.3ds\n";
    for (const FixtureMesh& m : meshes) {
        s += std::to_string(m.points.size()) + "\n";
        for (const auto& p : m.points) {
            for (float c : p) {
                // Coordinates become whole numbers, cut towards zero: 2.7 is written as 2 and -0.5
                // as 0. Fixtures that must survive exactly need integral points.
                s += std::to_string(static_cast<int>(c)) + "\n";
            }
        }
        if (!m.tex.empty()) {
            s += "o\n";
            for (const auto& t : m.tex) {
                s += std::to_string(t[0]) + "\n" + std::to_string(t[1]) + "\n";
            }
        }
        s += std::to_string(m.faces.size()) + "\n";
        for (const auto& f : m.faces) {
            s += std::to_string(f[0]) + "\n" + std::to_string(f[1]) + "\n" +
                 std::to_string(f[2]) + "\n";
        }
        if (!m.tex.empty()) {
            s += "end\n";
        }
    }
    return s;
}

FixtureMesh make_sphere(float radius, int rings, int segments)
{
    FixtureMesh m;
    m.name = "sphere";
    const double pi = 3.14159265358979323846;
    m.points.push_back({0.0f, radius, 0.0f});
    // Only the inner rings are stored point by point, since each pole is a single point. With
    // rings = 4 and segments = 8 that gives 3 * 8 + 2 = 26 points. rings must be at least 2, or
    // the caps would refer to a ring that does not exist.
    for (int r = 1; r < rings; ++r) {
        const double phi = pi * r / rings;
        for (int s = 0; s < segments; ++s) {
            const double theta = 2 * pi * s / segments;
            m.points.push_back({static_cast<float>(radius * std::sin(phi) * std::cos(theta)),
                                static_cast<float>(radius * std::cos(phi)),
                                static_cast<float>(radius * std::sin(phi) * std::sin(theta))});
        }
    }
    m.points.push_back({0.0f, -radius, 0.0f});
    const int bottom = static_cast<int>(m.points.size()) - 1;
    // Index 0 is the top pole, so ring 1 starts at 1. The modulo closes the ring: with 8 segments
    // at(2, 8) is 1 + 8 + 0 = 9, the same point as at(2, 0). The result must fit 16 bits.
    auto at = [&](int r, int s) { return static_cast<uint16_t>(1 + (r - 1) * segments + s % segments); };
    for (int s = 0; s < segments; ++s) {
        m.faces.push_back({0, at(1, s + 1), at(1, s)});
    }
    // Bands between two inner rings give two triangles per segment; the caps give one each. For 4
    // rings and 8 segments that is 8 + 2 * 16 + 8 = 48 faces.
    for (int r = 1; r < rings - 1; ++r) {
        for (int s = 0; s < segments; ++s) {
            m.faces.push_back({at(r, s), at(r, s + 1), at(r + 1, s + 1)});
            m.faces.push_back({at(r, s), at(r + 1, s + 1), at(r + 1, s)});
        }
    }
    for (int s = 0; s < segments; ++s) {
        m.faces.push_back({static_cast<uint16_t>(bottom), at(rings - 1, s), at(rings - 1, s + 1)});
    }
    return m;
}

Pixel fixture_palette(int i, bool flat_grey)
{
    if (flat_grey) {
        return static_cast<Pixel>(i) * 0x010101u;
    }
    // Red sits in the low byte. Entry 1 is red 1, green 254, blue 0x54, so the three channels
    // differ and a swapped channel order shows up.
    return static_cast<Pixel>(i) | (static_cast<Pixel>(255 - i) << 8) |
           (static_cast<Pixel>(i ^ 0x55) << 16);
}

std::vector<uint8_t> make_indexed_pcx(int w, int h, uint8_t (*index)(int x, int y), bool flat_grey)
{
    std::vector<uint8_t> indices(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            indices[static_cast<size_t>(y) * w + x] = index(x, y);
        }
    }
    std::vector<Pixel> palette(256);
    for (int i = 0; i < 256; ++i) {
        palette[i] = fixture_palette(i, flat_grey);
    }
    return encode_pcx(w, h, indices, palette);
}

void keep_model(const Model& model)
{
    // The vector is allocated once and never deleted, so its contents stay reachable through the
    // static pointer even while the process exits.
    static std::vector<Model>* kept = new std::vector<Model>;
    kept->push_back(model);
}

void keep_alive(const void* allocation)
{
    static std::vector<const void*>* kept = new std::vector<const void*>;
    kept->push_back(allocation);
}
