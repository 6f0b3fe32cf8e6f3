// Asset writer: the 80 x 50 pictures of the scenes (one pixel per cell) and
// the welcome's 864 x 12 text strip.
#include <algorithm>
#include <cmath>

#include "assetgen/canvas.h"
#include "assetgen/picture_makers.h"
#include <string>

#include "core/numeric.h"

// Subtracted from the returning flares: sixteen wedges round the centre, in
// turn taking the red and the blue out, with a dark spoke between them, so the
// breakdown's tunnel turns into a cyan and amber pinwheel whose flares streak
// outwards along the blades. The corners dim and the very centre is left
// open, so the tunnel's core keeps its light and the picture never goes black.
Image make_layer_mask()
{
    Image img(80, 50);
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 80; ++x) {
            float dx = x - 39.5f, dy = (y - 24.5f) * CELL_ASPECT;
            float d = std::hypot(dx, dy);
            float a = std::atan2(dy, dx) / TAU * 16;  // wedges, 0..16 round the turn
            float f = a - std::floor(a);
            bool amber = static_cast<int>(std::floor(a)) & 1;
            float spoke = smoothstep(0.06f, 0.0f, std::min(f, 1 - f));
            float open = smoothstep(9, 4, d);  // the centre keeps every colour
            Rgb take = amber ? rgb(0, 90, 255) : rgb(230, 40, 0);
            Rgb c = take * (1 - open) + rgb(200, 200, 200) * (spoke * (1 - open));
            c = c + rgb(70, 70, 70) * smoothstep(30, 52, d);
            img.at(x, y) = rgb(std::min(c.r, 255.0f), std::min(c.g, 255.0f), std::min(c.b, 255.0f));
        }
    }
    return img;
}

// Emblem over the tube: pure yellow is the tube showing through.
Image make_emblem()
{
    const Rgb key = rgb(255, 255, 0);
    Image img(80, 50, key);
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 80; ++x) {
            float d = std::hypot(x - 39.5f, (y - 24.5f) * CELL_ASPECT);
            if (d < 20) img.at(x, y) = mix(rgb(60, 70, 220), rgb(0, 0, 90), clamp01((d + 1.5f * (y - 24.5f)) / 30 + 0.4f));
            else if (d < 23) img.at(x, y) = mix(rgb(255, 255, 255), rgb(150, 160, 200), clamp01((y - 9) / 32.0f));
        }
    }
    // The banner runs just past the letters, so the tube shows on both sides.
    for (int y = 19; y <= 31; ++y) {
        for (int x = 9; x < 71; ++x) {
            bool edge = y == 19 || y == 31;
            // Dark enough that the white letters stand out in grey too.
            img.at(x, y) = edge ? rgb(60, 0, 0) : mix(rgb(180, 10, 20), rgb(110, 0, 10), (y - 19) / 12.0f);
        }
    }
    const std::string word = "TAVRIN";
    int w = glyph_text_width(word, 2, logo_glyph);
    draw_glyph_text(img, word, (80 - w) / 2, 21, 2, 2, [](int, int) { return rgb(255, 255, 255); }, logo_glyph);
    // Stars on the disc above and below the banner.
    for (int s = 0; s < 3; ++s) {
        int cx = 32 + 8 * s;
        for (int cy : {14, 36}) {
            img.at(cx, cy) = rgb(255, 255, 255);
            img.at(cx - 1, cy) = rgb(170, 200, 255);
            img.at(cx + 1, cy) = rgb(170, 200, 255);
            img.at(cx, cy - 1) = rgb(170, 200, 255);
            img.at(cx, cy + 1) = rgb(170, 200, 255);
        }
    }
    return img;
}

// Sunset over a grid floor: the picture the wavy wipe reveals, left to right
// over five seconds. The sun sets on the left and its glow fills the first
// columns, so the wipe's first second already shows light; the sky darkens to
// a starry night on the right, so the wipe keeps bringing something new until
// its last column.
Image make_sunset()
{
    Image img(80, 50);
    const int horizon = 31;
    const float sun_x = 22.5f, sun_y = 21.5f;
    Rng rng(17408);
    for (int y = 0; y < horizon; ++y) {
        float t = y / static_cast<float>(horizon - 1);
        for (int x = 0; x < 80; ++x) {
            float east = x / 79.0f;  // 0 at the sunset, 1 in the night
            Rgb dusk = t < 0.5f ? mix(rgb(250, 120, 110), rgb(255, 170, 90), t / 0.5f) : mix(rgb(255, 170, 90), rgb(255, 230, 150), (t - 0.5f) / 0.5f);
            Rgb night = t < 0.6f ? mix(rgb(15, 5, 70), rgb(110, 20, 150), t / 0.6f) : mix(rgb(110, 20, 150), rgb(220, 60, 150), (t - 0.6f) / 0.4f);
            float d = std::hypot(x - sun_x, (y - sun_y) * CELL_ASPECT);
            float glow = std::exp(-d * d / 700.0f);
            Rgb c = mix(dusk, night, smoothstep(0.15f, 0.75f, east));
            img.at(x, y) = mix(c, rgb(255, 240, 190), 0.8f * glow);
        }
    }
    for (int i = 0; i < 30; ++i) {  // stars in the night half
        int x = static_cast<int>(rng.range(44, 80)), y = static_cast<int>(rng.range(0, 16));
        img.at(x, y) = rng.unit() < 0.4f ? rgb(255, 255, 255) : rgb(170, 170, 255);
    }
    // The sun, cut by widening gaps in its lower half.
    for (int y = 6; y < horizon; ++y) {
        for (int x = 0; x < 48; ++x) {
            float d = std::hypot(x - sun_x, (y - sun_y) * CELL_ASPECT);
            if (d > 17) continue;
            float t = (y - 6) / 19.0f;
            bool gap = y > 19 && ((y - 20) % 4) >= 3 - (y - 20) / 6;
            if (gap) continue;
            img.at(x, y) = mix(rgb(255, 255, 120), rgb(255, 80, 40), clamp01(t));
        }
    }
    // Mountains: two ridges of sines, lit by the sun on their left.
    for (int x = 0; x < 80; ++x) {
        float far = horizon - 4 - 3 * std::sin(x * 0.21f + 1.0f) - 2 * std::sin(x * 0.53f);
        float near = horizon - 1 - 4 * std::fabs(std::sin(x * 0.09f + 0.4f)) - 1.5f * std::sin(x * 0.7f);
        float lit = 1 - smoothstep(10, 60, x);
        for (int y = 0; y < horizon; ++y) {
            if (y >= near) img.at(x, y) = mix(rgb(60, 10, 100), rgb(170, 60, 120), lit);
            else if (y >= far) img.at(x, y) = mix(rgb(120, 30, 150), rgb(230, 110, 150), lit);
        }
    }
    // Floor with a perspective grid, the sun's reflection on it.
    for (int y = horizon; y < 50; ++y) {
        for (int x = 0; x < 80; ++x) {
            float shine = std::exp(-std::pow((x - sun_x) / 9.0f, 2.0f)) * (1 - (y - horizon) / 22.0f);
            img.at(x, y) = mix(rgb(45, 5, 90), rgb(255, 150, 80), 0.7f * shine);
        }
    }
    for (int y : {35, 39, 45}) {
        float fade = 0.3f + 0.7f * (y - horizon) / 18.0f;
        for (int x = 0; x < 80; ++x) img.at(x, y) = rgb(255, 40, 200) * fade;
    }
    for (int k = -8; k <= 8; ++k) {
        for (int y = horizon + 4; y < 50; ++y) {
            float x = 39.5f + k * 9.0f * (y - horizon) / 18.0f;
            int xi = static_cast<int>(std::lround(x));
            float fade = 0.3f + 0.7f * (y - horizon) / 18.0f;
            if (xi >= 0 && xi < 80) img.at(xi, y) = rgb(255, 40, 200) * fade;
        }
    }
    for (int x = 0; x < 80; ++x) img.at(x, horizon) = rgb(255, 120, 220);
    return img;
}

// Countdown flashes: stage n shows the digits of all stages up to n.
Image make_countdown(int stages)
{
    Image img(80, 50);
    const char digits[3] = {'3', '2', '1'};
    // The digits are added onto the welcome's magenta pattern: full white in every
    // channel saturates to solid white there, where a coloured digit would sink in.
    const int xs[3] = {7, 32, 59};
    for (int s = 0; s < stages; ++s) {
        std::string d(1, digits[s]);
        draw_glyph_text(img, d, xs[s], 10, 6, 6, [](int, int) { return rgb(255, 255, 255); });
    }
    for (int s = 0; s < stages; ++s) {
        for (int x = xs[s]; x < xs[s] + 18; ++x) img.at(x, 44) = rgb(255, 255, 255);
    }
    return img;
}

// The climax's hero: a gold five-pointed star with a white core and a black
// outline, centred, 48 rows tall; the rest black (the mask shows the star only).
float climax_star_distance(int x, int y)
{
    // Distance along the ray from the centre to the star's straight edge:
    // outer radius 36 rows, inner 0.45 of it, point up.
    float dx = x - 39.5f, dy = (y - 25.5f) * CELL_ASPECT;
    float r = std::hypot(dx, dy), a = std::atan2(dx, -dy);
    float half = PI / 5;
    float phi = std::fabs(std::fmod(a + TAU + half, 2 * half) - half);  // 0 at a point, half between
    const float outer = 36.0f, inner = 0.45f * outer;
    float px = outer, py = 0, qx = inner * std::cos(half), qy = inner * std::sin(half);
    float ex = qx - px, ey = qy - py;
    float edge = (px * ey - py * ex) / (std::cos(phi) * ey - std::sin(phi) * ex);
    return r - edge;
}

Image make_climax_star()
{
    Image img(80, 50);
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 80; ++x) {
            float d = climax_star_distance(x, y);
            float r = std::hypot(x - 39.5f, (y - 25.5f) * CELL_ASPECT);
            Rgb c = rgb(0, 0, 0);
            if (d < -2.0f) c = mix(rgb(255, 255, 230), mix(rgb(255, 200, 40), rgb(230, 90, 0), clamp01((y - 10) / 36.0f)), smoothstep(3, 12, r));
            img.at(x, y) = c;
        }
    }
    return img;
}

// The climax's seal: a disc with a gold rim and the red banner with the
// show's name, as on the emblem of the opening, the disc black inside.
Image make_climax_seal()
{
    Image img(80, 50);
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 80; ++x) {
            float d = std::hypot(x - 39.5f, (y - 24.5f) * CELL_ASPECT);
            Rgb c = rgb(0, 0, 0);
            if (d < 33 && d >= 30) c = mix(rgb(255, 230, 120), rgb(230, 120, 0), clamp01((y - 2) / 46.0f));
            else if (d < 30 && d >= 28.5f) c = rgb(0, 0, 0);
            else if (d < 28.5f) c = mix(rgb(10, 10, 60), rgb(0, 0, 20), clamp01(d / 28));
            img.at(x, y) = c;
        }
    }
    for (int y = 18; y <= 32; ++y) {
        for (int x = 6; x < 74; ++x) {
            bool edge = y == 18 || y == 32;
            img.at(x, y) = edge ? rgb(0, 0, 0) : mix(rgb(220, 20, 30), rgb(120, 0, 10), (y - 19) / 12.0f);
        }
    }
    const std::string word = "TAVRIN";
    int w = glyph_text_width(word, 2, logo_glyph);
    draw_glyph_text(img, word, (80 - w) / 2, 21, 2, 2, [](int, int) { return rgb(255, 255, 255); }, logo_glyph);
    return img;
}

// A shaded checkered ball, black and white.
Image make_checker_ball()
{
    Image img(80, 50);
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 80; ++x) {
            float nx = (x - 39.5f) / 30, ny = (y - 24.5f) * CELL_ASPECT / 30;
            float r2 = nx * nx + ny * ny;
            if (r2 >= 1) {
                float f = ((x / 6 + y / 4) % 2) ? 36.0f : 0.0f;  // faint floor pattern
                img.at(x, y) = rgb(f, f, f);
                continue;
            }
            float nz = std::sqrt(1 - r2);
            // Tilted sphere coordinates for the checks.
            float ax = nx, ay = ny * 0.9f + nz * 0.44f, az = -ny * 0.44f + nz * 0.9f;
            float lon = std::atan2(ax, az), lat = std::asin(std::clamp(ay, -1.0f, 1.0f));
            bool check = (static_cast<int>(std::floor(lon / (PI / 6))) + static_cast<int>(std::floor(lat / (PI / 6)))) & 1;
            float light = clamp01(0.25f + 0.85f * (-0.45f * nx - 0.55f * ny + 0.7f * nz));
            float spec = std::pow(clamp01(-0.45f * nx - 0.55f * ny + 0.7f * nz), 24.0f);
            float g = snap_grey((check ? 235.0f : 30.0f) * light + 255 * spec);
            img.at(x, y) = rgb(g, g, g);
        }
    }
    return img;
}

// The welcome strip: 864 x 12, letters 10 pixels tall.
Image make_welcome_strip()
{
    Image img(864, 12);
    const std::string text = "WELCOME TO TAVRIN   TWELVE SCENES IN EIGHTY BY FIFTY CELLS   HELLO TERMINAL   ENJOY THE RIDE";
    // A deep blue band behind the letters: it is added onto the pattern, so the
    // text sits on a calmer, darker-toned stripe of its own.
    for (int y = 0; y < 12; ++y) {
        float edge = (y == 0 || y == 11) ? 0.5f : 1.0f;
        for (int x = 0; x < 864; ++x) img.at(x, y) = rgb(10, 30, 90) * edge;
    }
    draw_glyph_text(img, text, 2, 1, 2, 2, [](int x, int y) {
        float t = (y - 1) / 9.0f;
        Rgb a = mix(rgb(255, 255, 255), rgb(255, 210, 60), t);
        float hue = 0.5f + 0.5f * std::sin(x * 0.02f);
        return mix(a, mix(rgb(255, 255, 255), rgb(120, 255, 255), t), hue);
    });
    return img;
}
