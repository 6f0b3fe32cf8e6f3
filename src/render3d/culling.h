// Face culling and triangle dispatch: every face of every mesh that faces the
// viewer, lies wholly in front of it and is not wholly off one screen side
// goes to the rasteriser, in mesh order and face order.
#pragma once

#include <cstdint>

#include "core/types.h"
#include "render3d/model.h"

// Corners as (column, row, depth) in face order. Clockwise on screen or edge-on
// faces pass; any depth >= 0 rejects; trivially off-screen faces are rejected.
bool face_visible(int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1, int32_t z1,
                  int32_t x2, int32_t y2, int32_t z2);

// One 256 x 256 texture for the whole model.
void draw_model(Model model, Pixel* frame, int32_t* depth, const Pixel* texture);

// Each mesh with its own texture; meshes without one are not drawn.
void draw_model_own_textures(Model model, Pixel* frame, int32_t* depth);
