// Shared picture and cell types: the 80 x 50 RGB frame, its depth buffer and
// the 80 x 50 console cells it is converted into.
// Pixel: red bits 0-7, green 8-15, blue 16-23, bits 24-31 zero.
// Cell: code page 437 character bits 0-7, attribute bits 8-15 (fg low nibble, bg high).
#pragma once

#include <cstdint>

using Pixel = uint32_t;
using Cell = uint16_t;

constexpr int FRAME_W = 80;
constexpr int FRAME_H = 50;
constexpr int FRAME_SIZE = FRAME_W * FRAME_H;  // 4000 pixels, index y * 80 + x

constexpr int TEX_SIZE = 256;                  // textures are 256 x 256, both coordinates & 255
constexpr int TEX_PIXELS = TEX_SIZE * TEX_SIZE;

// Cleared depth: lies below every real 16.16 depth.
constexpr int32_t DEPTH_CLEAR = static_cast<int32_t>(0x80000001u);

// left, top, right, bottom; right and bottom exclusive.
struct ScreenRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// The colours a cell stands for: its four quarters (top left, top right,
// bottom left, bottom right) as 6-bit levels packed r | g << 8 | b << 16.
struct CellTarget {
    int32_t quarter[4];
};

// A per-frame scene function: draws into frame (80 x 50), may use depth, step in ticks (1/20 s).
using SceneFrameFn = void (*)(Pixel* frame, int32_t* depth, float step);
using SceneLoadFn = void (*)();
