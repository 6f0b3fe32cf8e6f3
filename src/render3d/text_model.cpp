// Text model reader. Every count is checked against the bytes left in the file
// (each line takes at least one byte), so a damaged count cannot allocate
// more than the file could describe; face indices must name existing vertices.
#include "render3d/text_model.h"

#include <string>
#include <vector>

#include "core/asset_path.h"
#include "core/load_errors.h"
#include "render3d/env_coords.h"

int32_t parse_int_line(const char* line)
{
    const char* p = line;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r') {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        // Once the value passes 2147483648 further digits are consumed but ignored, so it peaks at
        // 21474836489 and cannot overflow int64. The magnitude 2147483648 itself must stay exact,
        // since with a minus sign it is INT32_MIN.
        if (value <= 2147483648LL) {
            value = value * 10 + (*p - '0');
        }
    }
    value = negative ? -value : value;
    if (value > INT32_MAX) {
        return INT32_MAX;
    }
    if (value < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

static bool read_line(std::FILE* file, char* line)
{
    // At end of file the buffer is made an empty string so that parse_int_line can still run on it
    // and give 0.
    if (std::fgets(line, TEXT_LINE_BYTES, file) == nullptr) {
        line[0] = '\0';
        return false;
    }
    return true;
}

// End of file and a line holding 0 both return 0; ended is what tells them apart.
int32_t read_int_line(std::FILE* file, bool* ended)
{
    char line[TEXT_LINE_BYTES];
    const bool ok = read_line(file, line);
    if (ended != nullptr) {
        *ended = !ok;
    }
    return parse_int_line(line);
}

namespace {

// The file's bytes, the read position, the number of lines read so far and
// the first problem found. Lines are taken as fgets takes them: at most 99
// bytes, up to and including a line feed.
struct TextReader {
    // Borrowed from the byte vector in load_text_model, which outlives the reader's use.
    const uint8_t* data = nullptr;
    long size = 0;
    long pos = 0;
    int32_t line = 0;
    std::string problem;

    bool read_line(char* buffer)
    {
        if (pos >= size) {
            buffer[0] = '\0';
            return false;
        }
        int n = 0;
        while (n < TEXT_LINE_BYTES - 1 && pos < size) {
            const char c = static_cast<char>(data[pos++]);
            buffer[n++] = c;
            if (c == '\n') {
                break;
            }
        }
        buffer[n] = '\0';
        return true;
    }

    bool failed() const { return !problem.empty(); }

    // Keeps the first problem, since later ones are usually its consequences. A non-empty problem
    // is also the failed state, so what follows a failure cannot replace the message.
    void fail(const std::string& what)
    {
        if (problem.empty()) {
            problem = "line " + std::to_string(line) + ": " + what;
        }
    }

    // After a failure this hands out empty strings without moving on, and number() gives 0, so the
    // reading loops need no check after each line.
    bool text(char* buffer)
    {
        if (failed()) {
            buffer[0] = '\0';
            return false;
        }
        // Counted before the read, so messages number lines from 1 and an early end names the line
        // that was expected. A line longer than 99 bytes counts once per piece.
        ++line;
        if (!read_line(buffer)) {
            fail("file ends early");
            return false;
        }
        return true;
    }

    int32_t number()
    {
        char buffer[TEXT_LINE_BYTES];
        return text(buffer) ? parse_int_line(buffer) : 0;
    }

    // A count of entries of lines_each lines: not negative and not more than the
    // bytes left could hold.
    bool count_fits(int32_t count, int64_t lines_each, const char* what)
    {
        if (failed()) {
            return false;
        }
        const long left = size - pos;
        // lines_each is 64-bit, so the product cannot overflow. For 100 vertices of 3 lines each,
        // at least 300 bytes must remain.
        if (count < 0 || count * lines_each > left) {
            fail(std::string(what) + " " + std::to_string(count) +
                 (count < 0 ? " is negative" : " is more than the file holds"));
            return false;
        }
        return true;
    }
};

// Reads one mesh from the current position. On failure its arrays may be partly filled, and
// load_text_model then hides them by setting mesh_count to 0.
bool read_mesh(TextReader& in, Mesh& mesh, int32_t index)
{
    const int32_t v = in.number();
    if (!in.count_fits(v, 3, "vertex count")) {
        return false;
    }
    allocate_vertices(mesh, v);
    for (int32_t i = 0; i < v; ++i) {
        mesh.x[i] = in.number();
        mesh.y[i] = in.number();
        mesh.z[i] = in.number();
    }
    char marker[TEXT_LINE_BYTES];
    in.text(marker);
    const bool has_tex = marker[0] == 'o';
    int32_t f = 0;
    if (has_tex) {
        if (!in.count_fits(v, 2, "texture coordinate count")) {
            return false;
        }
        for (int32_t i = 0; i < v; ++i) {
            // The mask wraps into 0..255 for negative values too: 256 becomes 0 and -1 becomes
            // 255.
            mesh.tex_u[i] = in.number() & 255;
            mesh.tex_v[i] = in.number() & 255;
        }
        f = in.number();
    } else {
        // Without texture coordinates the line already read as the marker is the face count, so
        // reading another would lose the first index.
        f = parse_int_line(marker);
    }
    if (!in.count_fits(f, 3, "face count")) {
        return false;
    }
    allocate_faces(mesh, f);
    for (int32_t j = 0; j < f; ++j) {
        mesh.face_a[j] = in.number();
        mesh.face_b[j] = in.number();
        mesh.face_c[j] = in.number();
        // Tested after all three indices are read, so the reported line is the last line of the
        // face.
        for (int32_t corner : {mesh.face_a[j], mesh.face_b[j], mesh.face_c[j]}) {
            if (!in.failed() && (corner < 0 || corner >= v)) {
                in.fail("mesh " + std::to_string(index) + " face " + std::to_string(j) +
                        " names vertex " + std::to_string(corner) + " of " + std::to_string(v));
            }
        }
    }
    // This line must be consumed or the next mesh would take it as its vertex count. It has to
    // exist even after the last mesh; otherwise the file counts as ending early and the whole
    // model is refused.
    if (has_tex) {
        char unused[TEXT_LINE_BYTES];
        in.text(unused);
    }
    return !in.failed();
}

}  // namespace

void load_text_model(Model& model, const char* name)
{
    const std::string path = data_path(name);
    std::vector<uint8_t> bytes;
    std::string error;
    if (!read_regular_file(path.c_str(), TEXT_MODEL_FILE, &bytes, &error)) {
        report_asset_error(path, error);
        allocate_meshes(model, 0);
        return;
    }
    TextReader in;
    in.data = bytes.data();
    in.size = static_cast<long>(bytes.size());

    const int32_t meshes = in.number();
    // Two lines is the least a mesh can take: a vertex count of 0 and a face count of 0.
    bool ok = in.count_fits(meshes, 2, "mesh count");
    if (ok) {
        allocate_meshes(model, meshes);
        const int32_t headers = in.number();
        // A refused header count marks the reader as failed, which also keeps the mesh loop below
        // from starting.
        if (in.count_fits(headers, 5, "header count")) {
            char unused[TEXT_LINE_BYTES];
            for (int64_t k = 0; k < 5 * static_cast<int64_t>(headers); ++k) {
                in.text(unused);
            }
        }
        for (int32_t m = 0; m < meshes && !in.failed(); ++m) {
            // The result can be ignored because the loop condition and ok both look at
            // in.failed().
            read_mesh(in, model.meshes[m], m);
        }
        ok = !in.failed();
    }
    if (!ok) {
        report_asset_error(path, in.problem);
        // The mesh count may be refused before anything is allocated; an array the model already
        // had is kept, and a null one is replaced by an empty array.
        if (model.meshes == nullptr) {
            allocate_meshes(model, 0);
        }
        model.mesh_count = 0;  // the partial meshes stay allocated but are never visited
        return;
    }
    // A separate pass after the whole file is accepted, so build_vertex_faces gets face indices
    // already checked against their vertex counts.
    for (int32_t m = 0; m < model.mesh_count; ++m) {
        build_vertex_faces(model.meshes[m]);
    }
}
