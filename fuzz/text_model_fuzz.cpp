// Fuzz target: the text model reader on arbitrary bytes, read from a real
// file (data/fuzz.ork in a temporary directory). The loader never frees what
// it allocates (the show keeps its models for the whole run), so the target
// frees the arrays after each input: on success model.mesh_count meshes; on
// failure the loader sets mesh_count to 0 and the allocated count is worked
// out here the same way the loader checks it (the first line's value, when it
// is not negative and two bytes a mesh fit in the rest of the file).
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/load_errors.h"
#include "fuzz_dir.h"
#include "render3d/env_coords.h"
#include "render3d/text_model.h"

namespace {

int32_t allocated_meshes(const Model& model)
{
    if (model.mesh_count > 0) {
        return model.mesh_count;
    }
    std::FILE* file = std::fopen("data/fuzz.ork", "r");
    if (file == nullptr) {
        std::abort();
    }
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    const int32_t count = read_int_line(file);
    const long left = size - std::ftell(file);
    std::fclose(file);
    return count >= 0 && count * int64_t{2} <= left ? count : 0;
}

void free_model(Model& model)
{
    const int32_t meshes = allocated_meshes(model);
    for (int32_t m = 0; m < meshes; ++m) {
        Mesh& mesh = model.meshes[m];
        for (int32_t* a : {mesh.x, mesh.y, mesh.z, mesh.screen_x, mesh.screen_y, mesh.depth,
                           mesh.tex_u, mesh.tex_v, mesh.face_a, mesh.face_b, mesh.face_c}) {
            delete[] a;
        }
        delete mesh.vertex_faces;
    }
    delete[] model.meshes;
    model = Model{};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    enter_fuzz_dir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    write_fuzz_file("fuzz.ork", data, size);
    clear_asset_errors();
    Model model{};
    load_text_model(model, "fuzz.ork");
    // A model that loaded must be one the renderer can walk: every face
    // corner names a vertex of its mesh.
    for (int32_t m = 0; m < model.mesh_count; ++m) {
        const Mesh& mesh = model.meshes[m];
        for (int32_t f = 0; f < mesh.face_count; ++f) {
            for (int32_t corner : {mesh.face_a[f], mesh.face_b[f], mesh.face_c[f]}) {
                if (corner < 0 || corner >= mesh.vertex_count) {
                    std::abort();
                }
            }
        }
    }
    free_model(model);
    return 0;
}
