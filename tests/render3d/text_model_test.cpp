// Text model files: both mesh forms, texture coordinates modulo 256, header
// skipping, atoi rules, long lines, and every way a file can be bad.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/load_errors.h"
#include "render3d/text_model.h"
#include "support/data_dir.h"
#include "support/model_fixtures.h"

namespace {

// The asset error list is shared by the whole program, and the tests below check its exact size,
// so each test has to start with it empty.
class TextModelTest : public ::testing::Test {
protected:
    void SetUp() override { clear_asset_errors(); }
};

}  // namespace

TEST(ParseIntLine, AtoiRules)
{
    // A blank after the sign ends the number, so "- 3" gives 0, while leading blanks and tabs are
    // skipped. A leading zero does not mean octal: "0300" is 300. Values outside 32 bits stop at
    // the nearest limit, as 99999999999 does at INT32_MAX.
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {{"12\n", 12},          {"  -7\n", -7},        {"+5", 5},
                 {"\t 42abc", 42},      {"abc", 0},            {"", 0},
                 {"- 3", 0},            {"0300", 300},         {"99999999999", INT32_MAX},
                 {"-99999999999", INT32_MIN}, {"-2147483648", INT32_MIN}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_int_line(c.text), c.value);
    }
}

TEST(ReadIntLine, LongLinesComeInPiecesOf99)
{
    ScopedDataDir dir;
    // The first read takes 99 characters, the 98 blanks and the digit 1. The rest of the line,
    // "2345" and its newline, is left for the next read and counts as a number of its own.
    std::string line = std::string(98, ' ') + "12345\n";  // 104 characters: 99 + 5
    dir.write("long.txt", line + "7\n");
    std::FILE* f = std::fopen("data/long.txt", "r");
    ASSERT_NE(f, nullptr);
    // Starts as the opposite of what the first read must report, so the check fails if the
    // function leaves the flag untouched.
    bool ended = true;
    EXPECT_EQ(read_int_line(f, &ended), 1);  // 98 blanks and "1"
    EXPECT_FALSE(ended);
    EXPECT_EQ(read_int_line(f), 2345);
    EXPECT_EQ(read_int_line(f), 7);
    // At the end of the file the value is 0, just as for a line holding 0. Only the flag tells the
    // two apart.
    EXPECT_EQ(read_int_line(f, &ended), 0);
    EXPECT_TRUE(ended);
    std::fclose(f);
}

TEST_F(TextModelTest, MeshesWithAndWithoutTextureCoordinates)
{
    FixtureMesh plain;
    plain.points = {{1, 2, 3}, {4, 5, 6}, {-7, 8, 9}};
    // The second face lists the corners backwards, so the checks on face_a and face_c would notice
    // a swapped corner order.
    plain.faces = {{0, 1, 2}, {2, 1, 0}};
    FixtureMesh textured;
    textured.points = {{10, 0, 0}, {0, 10, 0}, {0, 0, 10}, {5, 5, 5}};
    textured.faces = {{0, 1, 2}, {1, 2, 3}};
    // Values lie below 0 and above 255 on purpose: 300 - 256 = 44, -1 + 256 = 255, -257 + 512 =
    // 255 and 511 - 256 = 255.
    textured.tex = {{300, -1}, {256, 255}, {0, 12}, {-257, 511}};
    ScopedDataDir dir;
    dir.write("room.ork", make_text_model({plain, textured}));
    Model m{};
    load_text_model(m, "room.ork");
    keep_model(m);
    EXPECT_TRUE(asset_errors().empty());
    EXPECT_EQ(m.file, nullptr);
    ASSERT_EQ(m.mesh_count, 2);
    const Mesh& a = m.meshes[0];
    ASSERT_EQ(a.vertex_count, 3);
    ASSERT_EQ(a.face_count, 2);
    EXPECT_EQ(a.x[2], -7);
    EXPECT_EQ(a.z[1], 6);
    EXPECT_EQ(a.face_a[1], 2);
    EXPECT_EQ(a.face_c[1], 0);
    const Mesh& b = m.meshes[1];
    ASSERT_EQ(b.vertex_count, 4);
    ASSERT_EQ(b.face_count, 2);
    const int32_t u[4] = {44, 0, 0, 255};
    const int32_t v[4] = {255, 255, 12, 255};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(b.tex_u[i], u[i]);
        EXPECT_EQ(b.tex_v[i], v[i]);
    }
    EXPECT_EQ(b.face_c[1], 3);
}

TEST_F(TextModelTest, MarkerLineIsTheFaceCount)
{
    // Header count 2 (ten skipped lines), one mesh, marker "12" with twelve faces.
    std::string s = "1\n2\n";
    for (int i = 0; i < 10; ++i) {
        s += "x\n";
    }
    // Three vertices, (0,0,0), (1,0,0) and (0,1,0), one number per line, then the marker. With no
    // texture coordinates, the 12 is itself the number of faces, and the index lines follow at
    // once.
    s += "3\n0\n0\n0\n1\n0\n0\n0\n1\n0\n12\n";
    for (int j = 0; j < 12; ++j) {
        s += "0\n1\n2\n";
    }
    ScopedDataDir dir;
    dir.write("m.ork", s);
    Model m{};
    load_text_model(m, "m.ork");
    keep_model(m);
    EXPECT_TRUE(asset_errors().empty());
    ASSERT_EQ(m.mesh_count, 1);
    EXPECT_EQ(m.meshes[0].face_count, 12);
    EXPECT_EQ(m.meshes[0].y[2], 1);
}

TEST_F(TextModelTest, NoMeshesStillSkipsHeaders)
{
    ScopedDataDir dir;
    // Zero meshes and one header. A header takes five lines, here "a" to "b.3ds", which agrees
    // with the ten lines for two headers in the test above.
    dir.write("none.ork", "0\n1\na\n1\n2\n3\nb.3ds\n");
    Model m{};
    load_text_model(m, "none.ork");
    keep_model(m);
    EXPECT_TRUE(asset_errors().empty());
    EXPECT_EQ(m.mesh_count, 0);
}

TEST_F(TextModelTest, BadFilesAreAssetErrorsNamingTheLine)
{
    // Counts within the bytes left, but the lines run out: one long line for six.
    const std::string early = "1\n0\n2\n1000000\n";
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    } cases[] = {
        {"negative mesh count", "-1\n0\n", "line 1: mesh count -1 is negative"},
        {"mesh count too large", "500\n0\n", "line 1: mesh count 500 is more than the file holds"},
        {"negative vertex count", "1\n0\n-3\n", "line 3: vertex count -3 is negative"},
        {"vertex count too large", "1\n0\n2000000000\n", "line 3: vertex count 2000000000 is more"},
        {"ends early", early, "line 5: file ends early"},
        {"face index", "1\n0\n1\n0\n0\n0\n1\n0\n0\n5\n",
         "line 10: mesh 0 face 0 names vertex 5 of 1"},
        {"negative face index", "1\n0\n1\n0\n0\n0\n1\n0\n-1\n0\n", "names vertex -1 of 1"},
        {"empty", "", "line 1: file ends early"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once per test, not once per case, so the errors of the previous case must be
        // dropped here.
        clear_asset_errors();
        ScopedDataDir dir;
        dir.write("bad.ork", c.text);
        Model m{};
        load_text_model(m, "bad.ork");
        keep_model(m);
        // Holds also for the files whose mesh count of 1 was read without trouble: a failed load
        // leaves no half-filled model behind.
        EXPECT_EQ(m.mesh_count, 0);
        // Must be an ASSERT, because the next lines index element 0.
        ASSERT_EQ(asset_errors().size(), 1u);
        EXPECT_NE(asset_errors()[0].find("data/bad.ork: "), std::string::npos);
        EXPECT_NE(asset_errors()[0].find(c.reason), std::string::npos) << asset_errors()[0];
    }
}

TEST_F(TextModelTest, MissingFileIsAnAssetError)
{
    ScopedDataDir dir;
    Model m{};
    load_text_model(m, "absent.ork");
    keep_model(m);
    EXPECT_EQ(m.mesh_count, 0);
    ASSERT_EQ(asset_errors().size(), 1u);
    // The whole message is compared; with no file to read there is no line number in it.
    EXPECT_EQ(asset_errors()[0], "data/absent.ork: cannot be opened");
}
