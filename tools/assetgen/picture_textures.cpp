// Asset writer: the 256 x 256 textures of the tunnels, lenses, warp and
// machine room. Every pattern tiles (a whole number of repeats).
#include <algorithm>
#include <cmath>

#include "assetgen/canvas.h"
#include "assetgen/picture_makers.h"

// Tube panels as they look after red and green are exchanged at load time:
// columns run along the tube (rings every 32), rows around it (8 panels a turn).
Image make_tube_texture()
{
    Image img(256, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            float u = x / 256.0f, v = y / 256.0f;
            float n = tile_fbm(u, v, 8, 4, 11);
            int cx = x % 32, cy = y % 32;
            // Every other ring deep violet instead of teal, and each ring lit at its
            // near rim and falling into shadow towards the next: ribs that read as depth.
            const bool violet = (x / 32) % 2;
            Rgb c = violet ? mix(rgb(30, 10, 70), rgb(70, 40, 130), n) : mix(rgb(10, 40, 70), rgb(30, 90, 120), n);
            float rim = std::exp(-std::fabs(cx - 3.0f) * 0.8f);
            c = c + (violet ? rgb(130, 90, 200) : rgb(40, 140, 150)) * rim;
            c = c * (1.15f - 0.75f * (cx / 31.0f));
            if (cx == 0 || cy == 0) c = rgb(0, 8, 16);
            float light = std::hypot(cx - 18.0f, cy - 16.0f);
            if (light < 4) c = mix(c, rgb(255, 140, 30), clamp01(1.3f - light / 4));
            img.at(x, y) = c * 0.8f;
        }
    }
    // Written with red and green exchanged so that the loader's swap restores it.
    for (Rgb& p : img.px) std::swap(p.r, p.g);
    return img;
}

// Bevelled tiles for the lenses: deep blue and azure checks with a gem in
// each. The bodies are dark enough for white writing on top, but keep blue at
// full strength and the lit rims are a pale sky blue: a subtractive fade-in
// from black shows those channels first, and the closing text's white letters,
// added over the tangent lens, still stand out against the rims.
Image make_lens_texture()
{
    Image img(256, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            int tx = x / 32, ty = y / 32, cx = x % 32, cy = y % 32;
            bool odd = (tx + ty) & 1;
            Rgb base = odd ? rgb(30, 40, 255) : rgb(0, 100, 255);
            int edge = std::min(std::min(cx, cy), std::min(31 - cx, 31 - cy));
            Rgb c = base;
            // Lit top and left rims four pixels wide, shaded bottom and right three.
            bool lit = (cx < 4 || cy < 4) && cx + cy < 32;
            if (lit) c = rgb(200, 230, 255);
            else if (edge < 3) c = base * 0.45f;
            float d = std::hypot(cx - 15.5f, cy - 15.5f);
            if (d < 7) {
                Rgb gem = odd ? rgb(255, 230, 40) : rgb(255, 50, 220);
                float shade = clamp01(1.1f - std::hypot(cx - 13.0f, cy - 13.0f) / 9);
                c = mix(gem * 0.45f, gem, shade);
                if (std::hypot(cx - 13.0f, cy - 13.0f) < 2.3f) c = rgb(255, 255, 255);
            }
            img.at(x, y) = c;
        }
    }
    return img;
}

// Polar pattern: rows are angle (one turn), columns radius. Three spiral arms.
Image make_polar_texture()
{
    Image img(256, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            float phase = TAU * (x / 64.0f + 3 * y / 256.0f);
            float s = std::sin(phase);
            float band = smoothstep(-0.2f, 0.2f, s);
            float edge = std::exp(-std::fabs(s) * 4.5f);
            float n = tile_fbm(x / 256.0f, y / 256.0f, 4, 3, 22);
            Rgb c = mix(rgb(10, 0, 60), rgb(110, 0, 140), band);
            // White-hot rims: the first light through the welcome's fade-in.
            c = c + rgb(255, 170, 255) * (edge * 0.9f);
            float rings = 0.5f + 0.5f * std::cos(TAU * x / 16.0f);
            c = c * (0.75f + 0.25f * rings) * (0.8f + 0.4f * n) * 1.3f;  // bright: it fades in from black
            img.at(x, y) = c;
        }
    }
    return img;
}

// Twin tunnel texture: neon rings on black. A ring every 16 columns (depth),
// a pale core in a glow four texels wide, hot magenta or cyan in turn; the rings
// of the right half sit half a step from those of the left, so the two tunnels
// (128 columns apart) never bring a ring to the edge together and the frame's
// mean brightness stays level as they stream past. Four faint spokes a turn.
// The base is near black so that the added, blurred tunnels stay a dark
// picture with bright lines.
Image make_grid_texture()
{
    Image img(256, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            int shifted = x < 128 ? x : x + 8;
            int cx = shifted % 16, cy = y % 64;
            Rgb c = rgb(4, 2, 16);
            float ring = std::fabs(cx - 1.5f);  // 0 in the ring's middle
            Rgb tone = (shifted / 16) % 2 ? rgb(230, 30, 170) : rgb(20, 190, 240);
            if (ring < 1.6f) c = mix(mix(tone, rgb(255, 255, 255), 0.3f), tone * 0.35f, smoothstep(0.2f, 1.2f, ring));
            else if (std::min(cy, 63 - cy) < 2) c = rgb(20, 30, 110);  // spokes
            img.at(x, y) = c;
        }
    }
    return img;
}

// Warp texture: warm rounded checks over a plasma tint.
Image make_warp_texture()
{
    Image img(256, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            float u = x / 256.0f, v = y / 256.0f;
            float p = std::sin(TAU * (2 * u)) + std::sin(TAU * (3 * v)) + std::sin(TAU * (u + 2 * v));
            float cx = std::fmod(x, 32.0f) - 15.5f, cy = std::fmod(y, 32.0f) - 15.5f;
            bool odd = ((x / 32) + (y / 32)) & 1;
            float blob = std::hypot(cx, cy);
            Rgb a = mix(rgb(255, 120, 0), rgb(255, 40, 90), 0.5f + p / 6);
            Rgb b = mix(rgb(40, 0, 70), rgb(0, 30, 90), 0.5f + p / 6);
            Rgb c = odd ? a : b;
            if (blob < 10) c = odd ? mix(rgb(255, 240, 120), a, blob / 10) : mix(rgb(120, 60, 200), b, blob / 10);
            float grid = std::min(std::fabs(cx), std::fabs(cy));
            if (grid > 14.5f) c = c * 0.4f;
            img.at(x, y) = c;
        }
    }
    return img;
}

// Machine wall: plain panels, a copper pipe, lamps, a gauge and an amber band.
Image make_wall_texture()
{
    Image img(256, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            // Broad plain panels of 64 with a lit top-left bevel and a shadowed
            // bottom-right one: depth that survives 80 x 50. Only clean greys, which
            // the cells show without dithering, and no fine pattern: seen small in
            // 80 x 25 cells every stripe of the wall would turn into speckle.
            // Dark and calm: the machine in the middle is the bright thing in the room.
            int px = x % 64, py = y % 64;
            float g = 36;
            if (px < 4 || py < 4) g = 60;
            else if (px > 59 || py > 59) g = 0;
            Rgb c = rgb(g, g, g);
            img.at(x, y) = c;
        }
    }
    // Pipe across rows 24..39.
    for (int y = 24; y < 40; ++y) {
        float t = (y - 24) / 15.0f;
        float shade = std::sin(t * PI);
        for (int x = 0; x < 256; ++x) {
            Rgb c = mix(rgb(40, 15, 0), rgb(160, 80, 20), shade);
            if (t > 0.2f && t < 0.3f) c = rgb(200, 140, 80);
            if (x % 64 < 6) c = c * 0.45f;  // clamps
            img.at(x, y) = c;
        }
    }
    // Status lamps in the middle band.
    for (int k = 0; k < 6; ++k) {
        Rgb lamp = k % 3 == 0 ? rgb(255, 40, 30) : (k % 3 == 1 ? rgb(40, 255, 60) : rgb(60, 160, 255));
        for (int y = 76; y < 86; ++y) {
            for (int x = 150 + 16 * k; x < 160 + 16 * k && x < 250; ++x) {
                float d = std::hypot(x - (154.5f + 16 * k), y - 80.5f);
                img.at(x, y) = d < 4.5f ? mix(lamp, rgb(255, 255, 255), clamp01(0.6f - d / 3)) : rgb(36, 36, 36);
            }
        }
    }
    for (int y = 94; y < 104; ++y) {  // a gauge bar
        for (int x = 140; x < 244; ++x) img.at(x, y) = x < 200 ? rgb(255, 200, 0) : rgb(36, 36, 36);
    }
    // An amber band along the bottom.
    for (int y = 228; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) img.at(x, y) = y < 231 || y > 252 ? rgb(36, 36, 36) : rgb(150, 105, 0);
    }
    return img;
}

// Deck plate: dark plates of 64, a soft diamond in each.
Image make_deck_texture()
{
    Image img(256, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            // Clean greys only (see the wall).
            int px = x % 64, py = y % 64;
            // Plain dark plates with one soft diamond each: detail that stays calm at 80 x 50.
            float g = 36;
            int dx = x % 64 - 32, dy = y % 64 - 32;
            if (std::abs(dx) + std::abs(dy) < 14) g = 60;
            if (px < 3 || py < 3) g = 0;
            Rgb c = rgb(g, g, g);
            img.at(x, y) = c;
        }
    }
    return img;
}
