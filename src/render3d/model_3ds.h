// 3DS import through lib3ds: the file is read into memory, its chunk structure
// checked (lib3ds trusts lengths, counts and face indices), parsed by lib3ds
// from the buffer and converted mesh by mesh into a Model; one 3DS unit is one
// model unit, coordinates truncated toward zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "render3d/chunks_3ds.h"
#include "render3d/model.h"

struct Lib3dsMesh;

// check_3ds_bytes, then lib3ds's reader on the buffer. Null with a reason on failure.
Lib3dsFile* read_3ds_bytes(const uint8_t* data, size_t size, std::string* error);

// Fills model from a parsed file after checking that it has a mesh, finite
// coordinates within the int32 range and face indices below the point counts.
// On failure model is left with no meshes and the file is not kept.
bool import_3ds_file(Model& model, Lib3dsFile* file, std::string* error);

// One lib3ds mesh into mesh: faces zero-extended, points truncated toward zero.
void import_mesh(Mesh& mesh, const Lib3dsMesh* source);

// Reads "data/" + name. A missing or damaged file is an asset error and leaves
// a model with no meshes.
void load_model(Model& model, const char* name);
