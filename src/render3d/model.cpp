// Allocation of model, mesh, vertex and face arrays (zero-filled).
#include "render3d/model.h"

void allocate_meshes(Model& model, int32_t count)
{
    // A negative count is kept in mesh_count while the array gets zero entries, so a loop up to
    // mesh_count runs no times. The () gives each Mesh null pointers and zero counts until
    // allocate_vertices and allocate_faces fill it in.
    model.mesh_count = count;
    model.meshes = new Mesh[count > 0 ? count : 0]();
}

void allocate_vertices(Mesh& mesh, int32_t count)
{
    const int32_t n = count > 0 ? count : 0;
    mesh.vertex_count = count;
    mesh.x = new int32_t[n]();
    mesh.y = new int32_t[n]();
    mesh.z = new int32_t[n]();
    mesh.screen_x = new int32_t[n]();
    mesh.screen_y = new int32_t[n]();
    mesh.depth = new int32_t[n]();
    mesh.tex_u = new int32_t[n]();
    mesh.tex_v = new int32_t[n]();
}

void allocate_faces(Mesh& mesh, int32_t count)
{
    const int32_t n = count > 0 ? count : 0;
    mesh.face_count = count;
    mesh.face_a = new int32_t[n]();
    mesh.face_b = new int32_t[n]();
    mesh.face_c = new int32_t[n]();
}
