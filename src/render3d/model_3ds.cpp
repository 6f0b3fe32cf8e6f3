// 3DS import: the file read whole from data/, checked chunk by chunk
// (chunks_3ds.cpp), parsed by lib3ds through a bounded in-memory reader, and
// its meshes converted into Model arrays.
#include "render3d/model_3ds.h"

#include <cstring>
#include <vector>

#include <lib3ds/file.h>
#include <lib3ds/io.h>
#include <lib3ds/mesh.h>

#include "core/asset_path.h"
#include "core/load_errors.h"
#include "core/numeric.h"
#include "render3d/env_coords.h"

namespace {

// lib3ds reads through this: bytes past the end read as zeros and set the error
// flag, and a budget on the bytes read ends loops over chunks that do not advance.
struct MemoryReader {
    // Borrowed bytes: the reader neither copies nor frees them, so the buffer must outlive the
    // parse.
    const uint8_t* data;
    size_t size;
    size_t pos;
    size_t budget;
    bool error;
};

Lib3dsBool reader_error(void* self)
{
    return static_cast<MemoryReader*>(self)->error ? LIB3DS_TRUE : LIB3DS_FALSE;
}

// Moves pos relative to the start, the current position or the end. A refused seek leaves pos
// where it was and sets the error flag, which nothing here clears again.
long reader_seek(void* self, long offset, Lib3dsIoSeek origin)
{
    auto* r = static_cast<MemoryReader*>(self);
    long base = 0;
    if (origin == LIB3DS_SEEK_CUR) {
        base = static_cast<long>(r->pos);
    } else if (origin == LIB3DS_SEEK_END) {
        base = static_cast<long>(r->size);
    }
    // Compares offset with the room on each side instead of adding first, so a huge offset cannot
    // overflow the sum. With size 100 and pos 40, a seek from the current position accepts -40 to
    // 60. Landing exactly on the end is allowed; the next non-empty read there fails.
    if (offset < -base || offset > static_cast<long>(r->size) - base) {
        r->error = true;
        return -1;
    }
    r->pos = static_cast<size_t>(base + offset);
    return 0;
}

long reader_tell(void* self)
{
    return static_cast<long>(static_cast<MemoryReader*>(self)->pos);
}

size_t reader_read(void* self, void* buffer, size_t size)
{
    auto* r = static_cast<MemoryReader*>(self);
    // Clearing the whole buffer first means lib3ds sees zeros, not stale memory, in whatever part
    // the copy below does not fill.
    std::memset(buffer, 0, size);
    if (r->error || size > r->budget || r->pos >= r->size) {
        r->error = r->error || size > 0;
        r->budget = 0;
        return 0;
    }
    // The budget is charged with the size asked for, even when fewer bytes remain.
    r->budget -= size;
    // With 10 bytes left and 16 asked for, 10 are copied, 6 stay zero, the error flag is set and
    // 10 is returned.
    const size_t n = size < r->size - r->pos ? size : r->size - r->pos;
    std::memcpy(buffer, r->data + r->pos, n);
    r->pos += n;
    if (n < size) {
        r->error = true;
    }
    return n;
}

size_t reader_write(void*, const void*, size_t)
{
    return 0;
}

// Scenes load each file twice (a working copy and a reference): one line per problem.
void report_once(const std::string& path, const std::string& what)
{
    const std::string line = path + ": " + what;
    for (const std::string& seen : asset_errors()) {
        if (seen == line) {
            return;
        }
    }
    report_asset_error(path, what);
}

// Old arrays are not freed and model.file is dropped without being released, so a caller that
// still owns the file must free it itself.
void make_empty(Model& model)
{
    model.file = nullptr;
    allocate_meshes(model, 0);
}

}  // namespace

// On success the caller owns the returned file. The reason in error is written on failure.
Lib3dsFile* read_3ds_bytes(const uint8_t* data, size_t size, std::string* error)
{
    if (!check_3ds_bytes(data, size, error)) {
        return nullptr;
    }
    // A sound file is read about once; sixteen passes leave room for re-reads.
    MemoryReader reader{data, size, 0, 16 * size + 4096, false};
    // The io object points at the reader on this stack frame, so it is freed before the function
    // returns on either path.
    Lib3dsIo* io = lib3ds_io_new(&reader, reader_error, reader_seek, reader_tell, reader_read,
                                 reader_write);
    Lib3dsFile* file = lib3ds_file_new();
    // Both tests are needed: a short read is padded with zeros, so lib3ds may finish happily on a
    // truncated buffer, and then reader.error is what reveals it.
    const bool ok = lib3ds_file_read(file, io) != LIB3DS_FALSE && !reader.error;
    lib3ds_io_free(io);
    if (!ok) {
        lib3ds_file_free(file);
        *error = "lib3ds could not read it";
        return nullptr;
    }
    return file;
}

// Does no checks of its own: indices and coordinates must have passed check_mesh. Texture
// coordinates stay at the zeros from allocate_vertices, and texture is not touched.
void import_mesh(Mesh& mesh, const Lib3dsMesh* source)
{
    allocate_faces(mesh, static_cast<int32_t>(source->faces));
    for (int32_t i = 0; i < mesh.face_count; ++i) {
        mesh.face_a[i] = source->faceL[i].points[0];
        mesh.face_b[i] = source->faceL[i].points[1];
        mesh.face_c[i] = source->faceL[i].points[2];
    }
    allocate_vertices(mesh, static_cast<int32_t>(source->points));
    for (int32_t i = 0; i < mesh.vertex_count; ++i) {
        mesh.x[i] = trunc_i32(source->pointL[i].pos[0]);
        mesh.y[i] = trunc_i32(source->pointL[i].pos[1]);
        mesh.z[i] = trunc_i32(source->pointL[i].pos[2]);
    }
}

static bool check_mesh(const Lib3dsMesh* m, int32_t index, std::string* error)
{
    const std::string which = "mesh " + std::to_string(index);
    // A null list is accepted when its count is zero, so an empty mesh passes. The limit of 65535
    // also keeps the casts to int32_t in import_mesh exact.
    if (m->points > 65535 || m->faces > 65535 || (m->points > 0 && m->pointL == nullptr) ||
        (m->faces > 0 && m->faceL == nullptr)) {
        *error = which + ": point or face list missing";
        return false;
    }
    for (uint32_t i = 0; i < m->points; ++i) {
        for (int c = 0; c < 3; ++c) {
            const double v = m->pointL[i].pos[c];
            // Written as a negated "inside the range" test because NaN fails both comparisons and
            // is thus refused. The open bounds lie one past the int32 range, so they admit what
            // truncates into it: -2147483648.0 passes, 2147483648.0 does not.
            if (!(v > -2147483649.0 && v < 2147483648.0)) {
                *error = which + ": point " + std::to_string(i) +
                         " has a coordinate that is not a finite 32-bit value";
                return false;
            }
        }
    }
    for (uint32_t k = 0; k < m->faces; ++k) {
        for (int c = 0; c < 3; ++c) {
            if (m->faceL[k].points[c] >= m->points) {
                *error = which + ": face " + std::to_string(k) + " names point " +
                         std::to_string(m->faceL[k].points[c]) + " of " +
                         std::to_string(m->points);
                return false;
            }
        }
    }
    return true;
}

bool import_3ds_file(Model& model, Lib3dsFile* file, std::string* error)
{
    int32_t count = 0;
    // The first pass checks and counts all meshes before any is converted, so a bad last mesh
    // cannot leave the model half filled.
    for (const Lib3dsMesh* m = file->meshes; m != nullptr; m = m->next) {
        if (!check_mesh(m, count, error)) {
            make_empty(model);
            return false;
        }
        ++count;
    }
    if (count == 0) {
        *error = "has no meshes";
        make_empty(model);
        return false;
    }
    // From here the model refers to the file, so the caller must not free it after a true return.
    model.file = file;
    allocate_meshes(model, count);
    int32_t i = 0;
    for (const Lib3dsMesh* m = file->meshes; m != nullptr; m = m->next, ++i) {
        import_mesh(model.meshes[i], m);
        // Runs after import_mesh because it works from the finished vertex and face arrays.
        build_vertex_faces(model.meshes[i]);
    }
    return true;
}

void load_model(Model& model, const char* name)
{
    const std::string path = data_path(name);
    std::vector<uint8_t> bytes;
    std::string error;
    if (!read_regular_file(path.c_str(), MODEL_FILE, &bytes, &error)) {
        report_once(path, error);
        make_empty(model);
        return;
    }
    Lib3dsFile* file = read_3ds_bytes(bytes.data(), bytes.size(), &error);
    if (file == nullptr) {
        report_once(path, error);
        make_empty(model);
        return;
    }
    // On failure import_3ds_file has already emptied the model and set model.file to null, so
    // freeing the file here leaves no dangling pointer.
    if (!import_3ds_file(model, file, &error)) {
        lib3ds_file_free(file);
        report_once(path, error);
    }
}
