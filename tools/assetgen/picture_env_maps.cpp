// Asset writer: the lit-sphere environment maps of the 3D objects, 256 x 256
// and centred at (128, 128): the direction a surface faces picks the texel.
#include <algorithm>
#include <cmath>

#include "assetgen/canvas.h"
#include "assetgen/picture_makers.h"

// The surface normal a lit-sphere map of 256 x 256 centred at (128, 128)
// stores at texel (x, y); texels outside the disc take the rim's normal.
struct SphereTexel {
    float nx, ny, nz, r;
};

SphereTexel sphere_texel(int x, int y)
{
    float nx = (x - 128) / 127.0f, ny = (y - 128) / 127.0f;
    float r = std::hypot(nx, ny);
    if (r > 1) {
        nx /= r;
        ny /= r;
        r = 1;
    }
    return {nx, ny, std::sqrt(std::max(0.0f, 1 - r * r)), r};
}

// Lit-sphere environment map centred at (128, 128): the direction a surface
// faces on screen picks the texel. sky above a bright horizon, ground below.
Image make_env(Rgb sky_top, Rgb sky_low, Rgb horizon, Rgb ground_near, Rgb ground_far, Rgb rim, float sx, float sy)
{
    Image img(256, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const SphereTexel t = sphere_texel(x, y);
            const float nx = t.nx, ny = t.ny, nz = t.nz, r = t.r;
            // Reflected view direction; its vertical part picks sky or ground.
            float ry = 2 * nz * ny;
            Rgb c;
            if (ry < 0.05f) c = mix(sky_low, sky_top, clamp01((0.05f - ry) / 1.0f));
            else c = mix(ground_near, ground_far, clamp01((ry - 0.05f) / 0.9f));
            c = mix(c, horizon, std::exp(-std::fabs(ry - 0.05f) * 14));
            c = mix(c, rim, smoothstep(0.75f, 1.0f, r) * 0.7f);
            float spec = std::pow(clamp01(1 - std::hypot(nx - sx, ny - sy) / 0.45f), 2.5f);
            c = mix(c, rgb(255, 255, 255), spec);
            img.at(x, y) = c;
        }
    }
    return img;
}

// Chrome for the pole: a deep blue sky with bright window bars above a white
// horizon, an orange and brown chequered floor below, a violet rim. The
// texel follows the surface normal, so as the pole turns and bends the bars
// and tiles run along its flutes: the object carries a second pattern over
// its orange and blue halves. Centred at (128, 128) like make_env.
Image make_pole_env()
{
    Image img(256, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const SphereTexel t = sphere_texel(x, y);
            const float nx = t.nx, ny = t.ny, nz = t.nz, r = t.r;
            // Reflected view direction.
            float rx = 2 * nz * nx, ry = 2 * nz * ny, rz = 2 * nz * nz - 1;
            Rgb c;
            if (ry < 0.05f) {
                float up = clamp01((0.05f - ry) / 1.0f);
                c = mix(rgb(60, 110, 255), rgb(30, 30, 230), up);
                // Window bars: bright strips every 30 degrees of azimuth, slanting with
                // height so that a turn of the pole runs them along it, fading up the sky.
                float az = std::atan2(rx, rz);
                float bar = smoothstep(0.55f, 0.8f, std::cos(az * 12 + ry * 14)) * (1 - smoothstep(0.3f, 0.9f, up));
                c = mix(c, rgb(210, 240, 255), bar * 0.9f);
            } else {
                // Floor tiles seen in the reflection, smaller towards the horizon.
                float depth = 1 / std::max(ry, 0.05f);
                float fx = rx * depth * 0.7f, fz = rz * depth * 0.7f;
                bool check = (static_cast<int>(std::floor(fx)) + static_cast<int>(std::floor(fz))) & 1;
                Rgb tile = check ? rgb(255, 190, 40) : rgb(170, 45, 0);
                c = mix(tile, rgb(255, 165, 30), smoothstep(4, 9, depth));
            }
            c = mix(c, rgb(255, 250, 220), std::exp(-std::fabs(ry - 0.05f) * 18));
            c = mix(c, rgb(80, 20, 140), smoothstep(0.8f, 1.0f, r) * 0.7f);
            float spec = std::pow(clamp01(1 - std::hypot(nx + 0.3f, ny + 0.5f) / 0.35f), 2.5f);
            c = mix(c, rgb(255, 255, 255), spec);
            img.at(x, y) = c;
        }
    }
    // The corner outside the disc, which no normal reaches: the flat colour of
    // the backdrop drum, whose texture coordinates all stay 0.
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) img.at(x, y) = rgb(30, 95, 125);
    }
    return img;
}
