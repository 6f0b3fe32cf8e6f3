// 3DS import: a hand-made file, truncation toward zero, mesh order, the
// buffer reader against lib3ds's own file loader, and damaged files.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <lib3ds/file.h>
#include <lib3ds/mesh.h>

#include "core/load_errors.h"
#include "render3d/env_coords.h"
#include "render3d/model_3ds.h"
#include "support/data_dir.h"
#include "support/model_fixtures.h"

namespace {

// Builds 3DS files in memory, loads them, and checks both the imported model and the errors
// recorded for bad input. Damaged files start from a good one: a layout helper works out where
// each chunk begins, and single fields are patched in place. Bytes added inside a chunk require
// the length of that chunk and of each enclosing one to grow as well, or an earlier length check
// would reject the file for the wrong reason. Loading errors collect in a shared list, which has
// to be cleared before each case that counts them.
FixtureMesh first_mesh()
{
    FixtureMesh m;
    m.name = "first";
    // The fractions tell truncation from flooring: -0.7 becomes 0 rather than -1, -3.99 becomes -3
    // and -9.5 becomes -9.
    m.points = {{-0.7f, 2.9f, 10.5f}, {100.0f, -3.99f, 0.0f}, {7.0f, 8.0f, -9.5f}, {1, 1, 1}};
    m.faces = {{0, 1, 2}, {2, 3, 0}};
    return m;
}

FixtureMesh second_mesh()
{
    FixtureMesh m;
    m.name = "second";
    m.points = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    // Descending indices, so a reader that reordered corners would be noticed.
    m.faces = {{2, 1, 0}};
    return m;
}

// Stores v with its low byte first, the byte order of 3DS files; the buffer must already hold at +
// 4 bytes.
void set32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// Chunk offsets in make_3ds's layout of one mesh: main 0, editor data 6, named
// object 12, then the name, the triangle object, its point and face arrays.
struct Layout {
    size_t named = 12;
    size_t tri;
    size_t points;
    size_t faces;
    // Each chunk header takes 6 bytes, a 2-byte id and a 4-byte length, and the name ends in a
    // zero byte. For first_mesh, with a name of 5 letters and 4 points: tri = 12 + 6 + 5 + 1 = 24,
    // points = 30, faces = 30 + 8 + 48 = 86. The 8 is a header plus a 2-byte count, and each point
    // is three floats.
    explicit Layout(const FixtureMesh& m)
        : tri(named + 6 + m.name.size() + 1), points(tri + 6), faces(points + 8 + 12 * m.points.size())
    {
    }
};

class Model3dsTest : public ::testing::Test {
protected:
    // The error list outlives a single test, so entries left by an earlier one would spoil the
    // counts.
    void SetUp() override { clear_asset_errors(); }
};

}  // namespace

TEST_F(Model3dsTest, LoadsMeshesInOrderTruncatingCoordinates)
{
    ScopedDataDir dir;
    dir.write("two.3ds", make_3ds({first_mesh(), second_mesh()}));
    Model m{};
    load_model(m, "two.3ds");
    keep_model(m);
    EXPECT_TRUE(asset_errors().empty());
    ASSERT_NE(m.file, nullptr);
    ASSERT_EQ(m.mesh_count, 2);
    const Mesh& a = m.meshes[0];
    ASSERT_EQ(a.vertex_count, 4);
    ASSERT_EQ(a.face_count, 2);
    const int32_t want[4][3] = {{0, 2, 10}, {100, -3, 0}, {7, 8, -9}, {1, 1, 1}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a.x[i], want[i][0]);
        EXPECT_EQ(a.y[i], want[i][1]);
        EXPECT_EQ(a.z[i], want[i][2]);
    }
    EXPECT_EQ(a.face_a[1], 2);
    EXPECT_EQ(a.face_b[1], 3);
    EXPECT_EQ(a.face_c[1], 0);
    EXPECT_EQ(m.meshes[1].vertex_count, 3);
    EXPECT_EQ(m.meshes[1].face_a[0], 2);
    EXPECT_EQ(m.meshes[1].x[2], 7);
    EXPECT_EQ(a.texture, nullptr);
    ASSERT_NE(a.vertex_faces, nullptr);  // adjacency built at load
    // first holds running offsets: the faces of vertex v occupy first[v] up to first[v + 1].
    EXPECT_EQ(a.vertex_faces->first[1] - a.vertex_faces->first[0], 2);  // vertex 0 on both faces
}

TEST_F(Model3dsTest, BufferReaderMatchesLib3dsFileLoader)
{
    ScopedDataDir dir;
    const std::vector<uint8_t> bytes = make_3ds({first_mesh(), second_mesh()});
    dir.write("two.3ds", bytes);
    // lib3ds opens the path itself, so the data/ prefix that load_model adds is written out here.
    Lib3dsFile* direct = lib3ds_file_load("data/two.3ds");
    std::string error;
    Lib3dsFile* ours = read_3ds_bytes(bytes.data(), bytes.size(), &error);
    ASSERT_NE(direct, nullptr);
    ASSERT_NE(ours, nullptr) << error;
    const Lib3dsMesh* a = direct->meshes;
    const Lib3dsMesh* b = ours->meshes;
    for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
        ASSERT_EQ(a->points, b->points);
        ASSERT_EQ(a->faces, b->faces);
        EXPECT_EQ(std::memcmp(a->pointL, b->pointL, a->points * sizeof(Lib3dsPoint)), 0);
        for (uint32_t k = 0; k < a->faces; ++k) {
            // Three 16-bit corner indices make 6 bytes; the rest of the face record is not
            // compared.
            EXPECT_EQ(std::memcmp(a->faceL[k].points, b->faceL[k].points, 6), 0);
        }
    }
    // The loop stops at the end of the shorter list, so both being null shows that the mesh counts
    // agree.
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
    lib3ds_file_free(direct);
    lib3ds_file_free(ours);
}

TEST_F(Model3dsTest, DamagedFilesAreAssetErrors)
{
    const std::vector<uint8_t> good = make_3ds({first_mesh()});
    // The main chunk still claims 110 bytes while only 100 remain.
    std::vector<uint8_t> truncated(good.begin(), good.end() - 10);
    std::vector<uint8_t> long_field = good;
    // The length of the main chunk sits at offset 2, after its id; it now claims 210 bytes in a
    // file of 110.
    set32(long_field, 2, static_cast<uint32_t>(good.size() + 100));
    std::vector<uint8_t> bad_magic = good;
    bad_magic[0] = 0x4E;
    const Layout at(first_mesh());
    std::vector<uint8_t> bad_index = good;
    bad_index[at.faces + 8] = 4;  // the first face's first index; four points: 0..3
    std::vector<uint8_t> zero_length = good;
    // A chunk length includes its own 6-byte header, so 0 is impossible, and a reader advancing by
    // it would never move on.
    set32(zero_length, at.points + 2, 0);
    std::vector<uint8_t> huge_count = good;
    const size_t points = at.points;
    // The count becomes 65535 points, needing 786420 bytes, while the chunk holds 48 bytes of
    // points.
    huge_count[points + 6] = 0xff;
    huge_count[points + 7] = 0xff;
    std::vector<uint8_t> not_finite = good;
    const float inf = std::numeric_limits<float>::infinity();
    // The x of point 0 comes straight after the 6-byte header and the 2-byte count.
    std::memcpy(&not_finite[points + 8], &inf, 4);
    std::vector<uint8_t> too_far = good;
    // Finite as a float but above 2147483647, so it cannot be converted to int32_t.
    const float far = 3.0e9f;
    // 12 bytes further on is the x of point 1.
    std::memcpy(&too_far[points + 8 + 12], &far, 4);
    // A well-formed file whose editor data chunk is empty: the main chunk is 12 bytes, its child
    // 6.
    std::vector<uint8_t> no_mesh = {0x4D, 0x4D, 12, 0, 0, 0, 0x3D, 0x3D, 6, 0, 0, 0};

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"truncated", truncated, "main chunk length"},
        {"length field", long_field, "main chunk length"},
        {"magic", bad_magic, "not 0x4D4D"},
        {"face index", bad_index, "face index 4 not below the point count 4"},
        {"zero-length chunk", zero_length, "outside its parent"},
        {"point count", huge_count, "array count larger than the chunk"},
        {"infinite coordinate", not_finite, "not a finite 32-bit value"},
        {"coordinate beyond int32", too_far, "not a finite 32-bit value"},
        {"no meshes", no_mesh, "has no meshes"},
        {"empty", {}, "too short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole test, not for each case of this loop.
        clear_asset_errors();
        ScopedDataDir dir;
        dir.write("bad.3ds", c.bytes);
        Model m{};
        load_model(m, "bad.3ds");
        keep_model(m);
        // A rejected file must leave an empty model behind, with no file attached.
        EXPECT_EQ(m.mesh_count, 0);
        EXPECT_EQ(m.file, nullptr);
        ASSERT_EQ(asset_errors().size(), 1u);
        EXPECT_NE(asset_errors()[0].find("data/bad.3ds: "), std::string::npos);
        EXPECT_NE(asset_errors()[0].find(c.reason), std::string::npos) << asset_errors()[0];
    }
}

// first_mesh's file with a material group naming one face appended to its face array.
static std::vector<uint8_t> with_material_group(uint8_t face)
{
    std::vector<uint8_t> b = make_3ds({first_mesh()});
    // A material group naming face 9 (of 2) at the end of the face array; every
    // enclosing chunk grows by its 12 bytes.
    const std::vector<uint8_t> group = {0x30, 0x41, 12, 0, 0, 0, 'm', 0, 1, 0, face, 0};
    const Layout at(first_mesh());
    // The point array is left out because it sits beside the face array and does not enclose the
    // group. For the main chunk the length goes from 110 to 122.
    for (size_t chunk : {size_t{0}, size_t{6}, at.named, at.tri, at.faces}) {
        const uint32_t len = b[chunk + 2] | (b[chunk + 3] << 8) | (b[chunk + 4] << 16);
        set32(b, chunk + 2, len + 12);
    }
    b.insert(b.end(), group.begin(), group.end());  // the face array is the last chunk
    return b;
}

TEST_F(Model3dsTest, MaterialGroupIndexBeyondFacesIsRejected)
{
    // Face 1 is the last valid index of two faces, so the accepted and the rejected file differ in
    // a single byte.
    const std::vector<uint8_t> ok = with_material_group(1);
    std::string error;
    Lib3dsFile* file = read_3ds_bytes(ok.data(), ok.size(), &error);
    ASSERT_NE(file, nullptr) << error;
    EXPECT_STREQ(file->meshes->faceL[1].material, "m");
    lib3ds_file_free(file);

    const std::vector<uint8_t> b = with_material_group(9);
    EXPECT_FALSE(check_3ds_bytes(b.data(), b.size(), &error));
    EXPECT_NE(error.find("material group names a face"), std::string::npos) << error;
}

// first_mesh's file with a keyframer section of nodes given as (id, parent);
// an id of -1 leaves the node without an id chunk (lib3ds numbers it).
static std::vector<uint8_t> with_nodes(const std::vector<std::array<int, 2>>& links)
{
    std::vector<uint8_t> b = make_3ds({first_mesh()});
    std::vector<uint8_t> kf;
    for (const auto& link : links) {
        std::vector<uint8_t> node;
        // The id chunk has to come before the node header; it takes 8 bytes, a header and a 16-bit
        // id.
        if (link[0] >= 0) {
            node.insert(node.end(), {0x30, 0xB0, 8, 0, 0, 0, static_cast<uint8_t>(link[0]),
                                     static_cast<uint8_t>(link[0] >> 8)});
        }
        // 14 bytes: the header, the name "n" with its zero byte, two 16-bit flag words left at 0,
        // and the 16-bit parent id, where 0xFFFF means no parent.
        node.insert(node.end(), {0x10, 0xB0, 14, 0, 0, 0, 'n', 0, 0, 0, 0, 0,
                                 static_cast<uint8_t>(link[1]), static_cast<uint8_t>(link[1] >> 8)});
        const uint32_t len = static_cast<uint32_t>(node.size() + 6);
        // One byte is enough for the length: a node takes 20 bytes, or 28 with an id chunk.
        kf.insert(kf.end(), {0x02, 0xB0, static_cast<uint8_t>(len), 0, 0, 0});
        kf.insert(kf.end(), node.begin(), node.end());
    }
    const uint32_t kf_len = static_cast<uint32_t>(kf.size() + 6);
    b.insert(b.end(), {0x00, 0xB0, static_cast<uint8_t>(kf_len), static_cast<uint8_t>(kf_len >> 8), 0, 0});
    b.insert(b.end(), kf.begin(), kf.end());
    // The keyframer section lies beside the editor data within the main chunk, so the main length
    // is again the size of the whole file.
    set32(b, 2, static_cast<uint32_t>(b.size()));
    return b;
}

TEST_F(Model3dsTest, KeyframerNodeLoopsAreRejected)
{
    struct Case {
        const char* name;
        // Nodes without an id are numbered from 0 in file order. {-1, 0} on its own is therefore
        // node 0 with parent 0, while as the second node it is node 1 below node 0.
        std::vector<std::array<int, 2>> links;
        bool ok;
    } cases[] = {
        {"tree", {{0, 0xFFFF}, {1, 0}, {2, 1}}, true},
        {"unknown parent", {{5, 9}}, true},
        {"numbered, each the parent of the next", {{-1, 0xFFFF}, {-1, 0}, {-1, 1}}, true},
        {"own parent by default numbering", {{-1, 0}}, false},
        {"own parent", {{7, 7}}, false},
        {"two-node loop", {{1, 2}, {2, 1}}, false},
        {"same id twice", {{3, 0xFFFF}, {3, 0xFFFF}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> b = with_nodes(c.links);
        std::string error;
        Lib3dsFile* file = read_3ds_bytes(b.data(), b.size(), &error);
        EXPECT_EQ(file != nullptr, c.ok) << error;
        if (file != nullptr) {
            EXPECT_NE(file->nodes, nullptr);
            lib3ds_file_free(file);
        } else {
            // The duplicate id is reported as a keyframer node error as well, so one search text
            // serves each rejected case.
            EXPECT_NE(error.find("keyframer node"), std::string::npos) << error;
        }
    }
}

// lib3ds stops reading a chunk list at a chunk with id 0, so a node header
// after one is never read: the node keeps id 0 and parent 0, its own parent.
TEST_F(Model3dsTest, ChunksAfterAZeroIdAreNotRead)
{
    const std::vector<uint8_t> plain = with_nodes({{-1, 0xFFFF}});  // header: no parent
    std::string error;
    Lib3dsFile* file = read_3ds_bytes(plain.data(), plain.size(), &error);
    ASSERT_NE(file, nullptr) << error;
    lib3ds_file_free(file);

    // The node chunk is the last 20 bytes: its 6-byte header and the 14-byte node header.
    std::vector<uint8_t> b = plain;
    const size_t node = b.size() - 20;
    // The section holds this one node, so its own 6-byte header comes directly before it.
    const size_t kf = node - 6;
    // An empty chunk with id 0 goes between the node's header and its contents. The lengths then
    // grow by 6: the node from 20 to 26, the section from 26 to 32.
    b.insert(b.begin() + static_cast<std::ptrdiff_t>(node + 6), {0, 0, 6, 0, 0, 0});
    set32(b, node + 2, 26);
    set32(b, kf + 2, 32);
    set32(b, 2, static_cast<uint32_t>(b.size()));
    EXPECT_FALSE(check_3ds_bytes(b.data(), b.size(), &error));
    EXPECT_NE(error.find("keyframer node 0 has a parent loop"), std::string::npos) << error;

    // What follows a zero id is skipped, however damaged.
    std::vector<uint8_t> tail = plain;
    // After the zero id comes a chunk claiming 0x7FFFFFFF bytes. The section grows by these 12
    // bytes, from 26 to 38, so both lie inside it, behind the complete node.
    tail.insert(tail.end(), {0, 0, 6, 0, 0, 0, 0x00, 0x40, 0xFF, 0xFF, 0xFF, 0x7F});
    set32(tail, kf + 2, 38);
    set32(tail, 2, static_cast<uint32_t>(tail.size()));
    EXPECT_TRUE(check_3ds_bytes(tail.data(), tail.size(), &error)) << error;
    file = read_3ds_bytes(tail.data(), tail.size(), &error);
    ASSERT_NE(file, nullptr) << error;
    EXPECT_NE(file->nodes, nullptr);
    lib3ds_file_free(file);
}

TEST_F(Model3dsTest, MissingFileIsAnAssetError)
{
    ScopedDataDir dir;
    Model m{};
    load_model(m, "absent.3ds");
    keep_model(m);
    Model reference{};
    load_model(reference, "absent.3ds");  // scenes load twice: still one line
    keep_model(reference);
    EXPECT_EQ(m.mesh_count, 0);
    // Both loads fail with the same text, which is recorded once.
    ASSERT_EQ(asset_errors().size(), 1u);
    EXPECT_EQ(asset_errors()[0], "data/absent.3ds: cannot be opened");
}
