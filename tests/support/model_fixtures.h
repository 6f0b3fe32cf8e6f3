// Hand-built model and picture fixtures for the renderer and 3D scene tests:
// 3DS bytes (main, editor data, named object, triangle object, point and face
// arrays), text model files, spheres and 8-bit PCX pictures.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"
#include "render3d/model.h"

struct FixtureMesh {
    std::string name;
    std::vector<std::array<float, 3>> points;
    std::vector<std::array<uint16_t, 3>> faces;
    std::vector<std::array<int, 2>> tex;  // text models only; empty: no texture coordinates
};

// A complete 3DS file holding the meshes in order.
std::vector<uint8_t> make_3ds(const std::vector<FixtureMesh>& meshes);

// A text model file; every mesh with tex gets the "o" marker form.
std::string make_text_model(const std::vector<FixtureMesh>& meshes);

// A UV sphere: rings x segments quads split into triangles, caps closed, faces
// wound so that the outside faces the viewer after projection.
FixtureMesh make_sphere(float radius, int rings, int segments);

// A w x h 8-bit PCX whose pixel (x, y) has palette index index(x, y); palette
// entry i is (i, 255 - i, i ^ 0x55) unless flat_grey, then (i, i, i).
std::vector<uint8_t> make_indexed_pcx(int w, int h, uint8_t (*index)(int x, int y),
                                      bool flat_grey = false);

// The colour make_indexed_pcx gives palette index i.
Pixel fixture_palette(int i, bool flat_grey = false);

// Keeps a model's arrays (or any allocation) reachable, so reloading into the
// same record is not reported as a leak.
void keep_model(const Model& model);
void keep_alive(const void* allocation);
