// Model and Mesh: 3D objects as parallel int32 arrays per vertex and per face.
// Positions are whole model units; screen_x/screen_y are frame pixels;
// depth is view depth, negative in front; tex_u/tex_v are 0..255.
#pragma once

#include <cstdint>

#include "core/types.h"

struct Lib3dsFile;
struct VertexFaces;

struct Mesh {
    int32_t* x;
    int32_t* y;
    int32_t* z;
    int32_t* screen_x;
    int32_t* screen_y;
    int32_t* depth;
    int32_t* tex_u;
    int32_t* tex_v;
    int32_t vertex_count;
    int32_t* face_a;
    int32_t* face_b;
    int32_t* face_c;
    int32_t face_count;
    Pixel* texture;  // 256 x 256, set by a scene loader
    VertexFaces* vertex_faces;  // faces around each vertex, built at load; null: scanned
};

struct Model {
    Lib3dsFile* file;  // null for models built by hand or read from text
    Mesh* meshes;
    int32_t mesh_count;
};

// Arrays handed out here live for the whole run; earlier arrays are abandoned.
void allocate_meshes(Model& model, int32_t count);
void allocate_vertices(Mesh& mesh, int32_t count);
void allocate_faces(Mesh& mesh, int32_t count);
