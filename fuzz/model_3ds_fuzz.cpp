// Fuzz target: the 3DS checks, lib3ds's reader on the checked bytes, and the
// import into a Model. The main chunk header is set to match the input, so
// the fuzzer spends its time inside the chunk tree rather than on that gate.
// lib3ds indents its chunk trace in a static 128-byte buffer that every failed
// parse leaves deeper; after some 10^5 failed parses in one process strcat
// overflows it. The show parses five files, so only long runs meet this: keep
// each process under -runs=20000.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <lib3ds/file.h>

#include "render3d/env_coords.h"
#include "render3d/model_3ds.h"

static void free_model(Model& model)
{
    for (int32_t m = 0; m < model.mesh_count; ++m) {
        Mesh& mesh = model.meshes[m];
        for (int32_t* a : {mesh.x, mesh.y, mesh.z, mesh.screen_x, mesh.screen_y, mesh.depth,
                           mesh.tex_u, mesh.tex_v, mesh.face_a, mesh.face_b, mesh.face_c}) {
            delete[] a;
        }
        delete mesh.vertex_faces;
    }
    delete[] model.meshes;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string error;
    check_3ds_bytes(data, size, &error);
    if (size < 6) {
        return 0;
    }
    std::vector<uint8_t> bytes(data, data + size);
    bytes[0] = 0x4D;
    bytes[1] = 0x4D;
    for (int i = 0; i < 4; ++i) {
        bytes[2 + i] = static_cast<uint8_t>(size >> (8 * i));
    }
    Lib3dsFile* file = read_3ds_bytes(bytes.data(), bytes.size(), &error);
    if (file == nullptr) {
        return 0;
    }
    Model model{};
    import_3ds_file(model, file, &error);  // on failure: an empty mesh array, freed too
    free_model(model);
    lib3ds_file_free(file);
    return 0;
}
