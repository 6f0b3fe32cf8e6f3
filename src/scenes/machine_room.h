// Machine room: textured room, wobbling object and depth-tested sparks
// (music orders 15 and 16).
#pragma once

#include <cstdint>

#include "core/types.h"
#include "render3d/model.h"

constexpr int ROOM_MESHES = 6;      // mesh 0 gets texture A, meshes 1-5 texture B
constexpr int SPARK_COUNT = 400;    // four groups of 100: +x, -x, +y, -y
constexpr int SPARK_TRACK_SIZE = 1000;

extern Model g_room_model;       // from the text model file, own textures
extern Model g_morph_model;      // the wobbling object, mesh 0 rewritten each frame
extern Model g_morph_rest;       // unchanged copy: rest positions
extern Model g_spark_model;      // one mesh of 400 vertices
extern float* g_spark_track;     // 1000 distances from 400 down to 0.4
extern float g_room_time;        // +6 per tick
extern float g_room_fadeout;     // 0 until order 16 row 48, then (row - 48) / 16
extern Pixel* g_room_texture_a;  // 256 x 256, room mesh 0
extern Pixel* g_room_texture_b;  // 256 x 256, room meshes 1-5
extern Pixel* g_morph_texture;   // 256 x 256 environment map of the object
extern Pixel* g_spark_sprite;    // 32 x 32

// Sprite size of a spark at a (negative) depth: depth / 20 + 50, limited to 4..10.
int32_t spark_size(int32_t depth);

void machine_room_load();
void machine_room_frame(Pixel* frame, int32_t* depth, float step);
