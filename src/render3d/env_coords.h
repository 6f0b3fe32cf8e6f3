// Environment-map coordinates from projected vertex normals: each vertex's
// normal is the float average of the (screen_x, screen_y, depth) cross
// products of the faces around it; tex_u/tex_v = normal x, y scaled to 1..255.
#pragma once

#include <cstdint>
#include <vector>

#include "render3d/model.h"

struct Vec3i {
    int32_t x, y, z;
};

// Faces around each vertex, ascending, a face naming a vertex twice listed once:
// faces of vertex p are face[first[p]] .. face[first[p + 1] - 1].
// normal is per-frame scratch: each face's normal, computed once per call.
struct VertexFaces {
    std::vector<int32_t> first;  // vertex_count + 1 entries
    std::vector<int32_t> face;
    std::vector<Vec3i> normal;   // face_count entries
};

// (b - a) x (c - a) in wrapping 32-bit integer arithmetic.
Vec3i face_normal(Vec3i a, Vec3i b, Vec3i c);

// Builds mesh.vertex_faces (a load-time allocation); face indices must be valid.
void build_vertex_faces(Mesh& mesh);

// Uses mesh.vertex_faces when present, otherwise scans every face per vertex.
// Vertices on no face keep their tex_u/tex_v.
void compute_env_coords(Mesh& mesh);
