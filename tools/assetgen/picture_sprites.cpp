// Asset writer: the small pictures, the text writer's font and the 32 x 32
// sprites (flares, rings, the spark), drawn in float RGB.
#include <algorithm>
#include <cmath>

#include "assetgen/canvas.h"
#include "assetgen/picture_makers.h"

Image make_font()
{
    Image img(10, 215);
    for (int n = 0; n < 43; ++n) {
        for (int r = 0; r < 5; ++r) {
            for (int c = 0; GLYPHS[n][r][c] != 0; ++c) {
                if (GLYPHS[n][r][c] == '#') img.at(c, 5 * n + r) = rgb(255, 255, 255);
            }
        }
    }
    return img;
}

// Soft glow: a hot core and a wide halo, exactly black from radius 15 out.
// The halo carries most of the light: drawn at 10 x 10 cells, the sprite must
// read as a lit blob, not a single bright cell.
Image make_flare(Rgb core, Rgb halo, float core_width)
{
    Image img(32, 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            float d = std::hypot(x - 15.5f, y - 15.5f);
            if (d >= 15) continue;
            float h = 1 - d / 15;
            float k = std::exp(-(d * d) / core_width);
            img.at(x, y) = halo * (1.9f * std::pow(h, 0.9f)) + core * k;
        }
    }
    return img;
}

// A hollow ring with a white rim and a faint core: the breakdown's flares,
// so the tunnel that returns there is a swarm of rings, not the opening's glow.
Image make_ring_flare(Rgb rim, Rgb glow)
{
    Image img(32, 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            float d = std::hypot(x - 15.5f, y - 15.5f);
            if (d >= 15) continue;
            float ring = std::exp(-(d - 11) * (d - 11) / 4.0f);
            float inner = 0.25f * (1 - d / 15);
            img.at(x, y) = mix(glow, rim, clamp01(ring * 1.2f - 0.2f)) * clamp01(ring + inner) * 1.2f;
        }
    }
    return img;
}

// Four-pointed spark: thin rays along the axes and a small core.
Image make_spark()
{
    Image img(32, 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            float dx = std::fabs(x - 15.5f), dy = std::fabs(y - 15.5f);
            float d = std::hypot(dx, dy);
            if (d >= 15) continue;
            float ray = std::exp(-dy * 0.9f) * (1 - dx / 15) + std::exp(-dx * 0.9f) * (1 - dy / 15);
            float core = std::exp(-(d * d) / 10.0f);
            // Faint amber rays round a hot core: sparks in the machine room's air, not
            // white streaks over the machine.
            float v = clamp01(0.35f * ray + core);
            img.at(x, y) = mix(rgb(255, 110, 20), rgb(255, 235, 190), clamp01(core + 0.3f * ray)) * v;
        }
    }
    return img;
}
