// The picture makers of the asset writer, one group a file: sprites and the
// font, the title, the 80 x 50 scene pictures, the 256 x 256 textures and the
// environment maps. Each returns the picture in float RGB; pictures.cpp lists
// them under the show's file names.
#pragma once

#include <cmath>

#include "assetgen/canvas.h"

constexpr float PI = 3.14159265358979f;
constexpr float TAU = 2 * PI;

// Greys the colour converter shows as clean grey, white and black shades
// (others fall into brown and cyan mixes).
inline float snap_grey(float g)
{
    static const float LEVELS[] = {0, 36, 60, 104, 128, 172, 200, 228, 255};
    float best = 0;
    for (float l : LEVELS) {
        if (std::fabs(l - g) < std::fabs(best - g)) best = l;
    }
    return best;
}

// Masks: the red channel is the picture's weight (grey, so they read as masks).
template <class Weight>
Image make_mask(Weight weight)
{
    Image img(80, 50);
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 80; ++x) {
            float g = snap_grey(clamp01(weight(x, y)) * 255);
            img.at(x, y) = rgb(g, g, g);
        }
    }
    return img;
}

// Sprites and the font.
Image make_font();
Image make_flare(Rgb core, Rgb halo, float core_width = 18.0f);
Image make_ring_flare(Rgb rim, Rgb glow);
Image make_spark();

// 80 x 50 pictures and the welcome strip.
Image make_title();
Image make_layer_mask();
Image make_emblem();
Image make_sunset();
Image make_countdown(int stages);
Image make_climax_star();
Image make_climax_seal();
float climax_star_distance(int x, int y);  // picture pixels to the star's edge, negative inside
Image make_checker_ball();
Image make_welcome_strip();

// 256 x 256 textures.
Image make_tube_texture();
Image make_lens_texture();
Image make_polar_texture();
Image make_grid_texture();
Image make_warp_texture();
Image make_wall_texture();
Image make_deck_texture();

// Environment maps.
Image make_env(Rgb sky_top, Rgb sky_low, Rgb horizon, Rgb ground_near, Rgb ground_far, Rgb rim, float sx, float sy);
Image make_pole_env();
