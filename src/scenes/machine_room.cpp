// Machine room: a textured room turning about z, a wobbling environment-mapped
// object inside it and 400 sparks streaming to the centre as depth-tested
// sprites; opens as a growing soft-edged circle over the pole during order 15.
// Owns g_room_*, g_morph_*, g_spark_*; angles are table steps, depths model units.
#include "scenes/machine_room.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/asset_path.h"
#include "core/globals.h"
#include "core/load_errors.h"
#include "core/numeric.h"
#include "gfx2d/blit.h"
#include "gfx2d/filters.h"
#include "gfx2d/pcx.h"
#include "render3d/culling.h"
#include "render3d/env_coords.h"
#include "render3d/model_3ds.h"
#include "render3d/projection.h"
#include "render3d/rasteriser.h"
#include "render3d/text_model.h"

// Draws one frame of the scene from a clock and the music position. Each frame advances the clock,
// reshapes the object from its rest copy, projects and draws room and object into one depth
// buffer, then moves the sparks and blends them in against that buffer. The circle and the fade
// work last, on the finished picture. The load function must run first, because the frame code
// uses the spark mesh, track and sprite without checking them.
Model g_room_model{};
Model g_morph_model{};
Model g_morph_rest{};
Model g_spark_model{};
float* g_spark_track = nullptr;
float g_room_time = 0.0f;
float g_room_fadeout = 0.0f;
Pixel* g_room_texture_a = nullptr;
Pixel* g_room_texture_b = nullptr;
Pixel* g_morph_texture = nullptr;
Pixel* g_spark_sprite = nullptr;

constexpr int SPARK_GROUP = SPARK_COUNT / 4;
constexpr int SPARK_SPRITE_SIZE = 32;
// Room, object and sparks are all projected with these same values and differ only in their
// vertices; changing them for one model alone would pull the parts out of line.
constexpr int32_t ROOM_ANGLE_X = 206;
constexpr int32_t ROOM_ANGLE_Y = 512;
constexpr int32_t ROOM_DISTANCE = 900;

// The object's phases come from last frame's shape, its amplitudes from the rest copy.
static void morph_wobble(Mesh& m, const Mesh& r, double t)
{
    const int32_t n = std::min(m.vertex_count, r.vertex_count);
    for (int32_t i = 0; i < n; ++i) {
        // All three phases are read before any coordinate is written, so each axis sees last
        // frame's shape. The factors stay within 0.4..1.6 for x and y and 0.6..1.4 for z, and they
        // multiply the rest position, so the distortion cannot build up over time.
        const double s1 = std::sin(0.07 * m.x[i] + 0.04 * t);
        const double c1 = std::cos(0.05 * m.y[i] + 0.015 * t);
        const double s2 = std::sin(0.06 * m.z[i] + 0.02 * t);
        m.x[i] = trunc_i32((1 + 0.3 * (s2 + c1)) * r.x[i]);
        m.y[i] = trunc_i32((1 + 0.3 * (s2 + s1)) * r.y[i]);
        m.z[i] = trunc_i32((1 + 0.2 * (c1 + s1)) * r.z[i]);
    }
}

// Each group of four sparks shares a phase along the track at its own speed.
static void sparks_move(Mesh& sparks, double t)
{
    for (int k = 0; k < SPARK_GROUP; ++k) {
        // Speed factor between 0.3 and 1.7, fixed for each k.
        const double f = 1 + 0.7 * std::sin(std::tan(static_cast<double>(k)));
        // The index rises with time while the track falls, so sparks run inwards and jump back out
        // on wrapping. For k = 0 at t = 100, f is 1 and j is 300; the track holds 280 there,
        // giving x = 280 and -280, y = 280 and -280.
        int32_t j = trunc_i32(f * t * 3 + 15 * k) % SPARK_TRACK_SIZE;
        if (j < 0) {
            j += SPARK_TRACK_SIZE;  // only once the clock runs out of range
        }
        const double v = g_spark_track[j];
        // Only the travelling coordinate is rewritten; the other one and z keep the small scatter
        // set at load.
        sparks.x[k] = trunc_i32(v);
        sparks.x[SPARK_GROUP + k] = trunc_i32(-v);
        sparks.y[2 * SPARK_GROUP + k] = trunc_i32(v);
        sparks.y[3 * SPARK_GROUP + k] = trunc_i32(-v);
    }
}

int32_t spark_size(int32_t depth)
{
    // The size changes only between about -800 and -920: -800 gives 10, -900 gives 5, -920 gives
    // 4.
    return std::clamp(depth / 20 + 50, 4, 10);
}

// Sprites in index order where in front of the viewer.
static void sparks_draw(const Mesh& sparks, Pixel* frame, const int32_t* depth)
{
    for (int32_t i = 0; i < sparks.vertex_count; ++i) {
        const int32_t d = sparks.depth[i];
        if (d >= 0) {
            continue;
        }
        const int32_t size = spark_size(d);
        // The depth buffer is read-only here, so room and object can cover a spark, but sparks
        // never hide one another.
        blit_add_scaled_depth(g_spark_sprite, frame, SPARK_SPRITE_SIZE, SPARK_SPRITE_SIZE, size,
                              size, sparks.screen_x[i], sparks.screen_y[i],
                              wrap_shl(d, FIX16_SHIFT), depth);
    }
}

// Outside radius r the copied picture shows, with a 2-pixel soft edge.
static void room_open_circle(Pixel* frame, const Pixel* copy, double r)
{
    for (int y = 0; y < FRAME_H; ++y) {
        for (int x = 0; x < FRAME_W; ++x) {
            const int m = x - 40;
            const int l = y - 25;
            const double d = std::sqrt(static_cast<double>(m * m + l * l));
            if (d <= r) {
                continue;
            }
            const double e = d - r;
            // Weight of the room picture: 0.75 at half a pixel outside r, 0.5 at one pixel, 0 from
            // two pixels on. The two weights sum to 1 and each product is truncated, so a channel
            // cannot pass 255.
            const double b = (e > 0 && e < 2) ? 1 - 0.5 * e : 0.0;
            const int i = y * FRAME_W + x;
            const Pixel room = frame[i];
            const Pixel old = copy[i];
            frame[i] = make_pixel(trunc_i32(b * pixel_r(room)) + trunc_i32((1 - b) * pixel_r(old)),
                                  trunc_i32(b * pixel_g(room)) + trunc_i32((1 - b) * pixel_g(old)),
                                  trunc_i32(b * pixel_b(room)) + trunc_i32((1 - b) * pixel_b(old)));
        }
    }
}

void machine_room_load()
{
    // A grown error list marks a failed read, which keeps the mesh count check from reporting the
    // same file twice.
    const size_t errors_before_room = asset_errors().size();
    load_text_model(g_room_model, "konehuone.3ds.ork");
    const bool room_read = asset_errors().size() == errors_before_room;
    const size_t errors_before_object = asset_errors().size();
    load_model(g_morph_model, "joku.3ds");
    // A second load gives the rest copy its own vertices, which the wobble reads while overwriting
    // the first.
    load_model(g_morph_rest, "joku.3ds");
    const bool object_read = asset_errors().size() == errors_before_object;
    g_room_texture_a = load_pcx("t4.pcx", TEX_SIZE, TEX_SIZE);
    g_morph_texture = load_pcx("t1.pcx", TEX_SIZE, TEX_SIZE);
    g_room_texture_b = load_pcx("t3.pcx", TEX_SIZE, TEX_SIZE);

    // Only meshes that exist get a texture; a mesh without one is never drawn.
    // A file that could not be read is already reported.
    if (room_read && g_room_model.mesh_count != ROOM_MESHES) {
        report_asset_error(data_path("konehuone.3ds.ork"),
                           "has " + std::to_string(g_room_model.mesh_count) +
                               " meshes, the room needs 6");
    }
    for (int32_t m = 0; m < std::min(g_room_model.mesh_count, ROOM_MESHES); ++m) {
        g_room_model.meshes[m].texture = m == 0 ? g_room_texture_a : g_room_texture_b;
    }
    if (object_read && g_morph_model.mesh_count != 1) {
        report_asset_error(data_path("joku.3ds"), "has " + std::to_string(g_morph_model.mesh_count) +
                                                " meshes, the object needs 1");
    }
    if (g_morph_model.mesh_count >= 1) {
        g_morph_model.meshes[0].texture = g_morph_texture;
    }

    g_spark_track = new float[SPARK_TRACK_SIZE];
    allocate_meshes(g_spark_model, 1);
    Mesh& sparks = g_spark_model.meshes[0];
    allocate_vertices(sparks, SPARK_COUNT);
    // No faces: the sparks are only projected as points and drawn as sprites.
    allocate_faces(sparks, 0);
    for (int i = 0; i < SPARK_COUNT; ++i) {
        const double di = i;
        // A repeatable scatter in -1..1, so offsets stay within 10 units in x and y and 15 in z.
        const double s = std::sin(std::tan(di) + di * di);
        sparks.x[i] = trunc_i32(10 * s);
        sparks.y[i] = trunc_i32(10 * s);
        sparks.z[i] = trunc_i32(15 * s);
    }
    for (int i = 0; i < SPARK_TRACK_SIZE; ++i) {
        g_spark_track[i] = static_cast<float>((1 - 0.001 * i) * 400);
    }
    g_spark_sprite = load_pcx("flare4.pcx", SPARK_SPRITE_SIZE, SPARK_SPRITE_SIZE);
}

void machine_room_frame(Pixel* frame, int32_t* depth, float step)
{
    g_room_time = static_cast<float>(g_room_time + 6.0 * step);
    const double t = g_room_time;
    const int32_t angle = trunc_i32(0.3 * t) & TRIG_MASK;
    const int32_t order = g_music_order;
    const int32_t row = g_music_row;

    if (order == 15) {
        // Must come before the clearing below, and g_scratch has to stay intact until the circle
        // is blended.
        std::copy(frame, frame + FRAME_SIZE, g_scratch);  // the pole's picture of this frame
    }
    std::fill(frame, frame + FRAME_SIZE, 0u);
    std::fill(depth, depth + FRAME_SIZE, DEPTH_CLEAR);

    const bool has_object = g_morph_model.mesh_count > 0 && g_morph_rest.mesh_count > 0;
    if (has_object) {
        morph_wobble(g_morph_model.meshes[0], g_morph_rest.meshes[0], t);
    }
    project_model(g_room_model, ROOM_ANGLE_X, ROOM_ANGLE_Y, angle, 40, 25, ROOM_DISTANCE);
    project_model(g_morph_model, ROOM_ANGLE_X, ROOM_ANGLE_Y, angle, 40, 25, ROOM_DISTANCE);
    if (has_object) {
        compute_env_coords(g_morph_model.meshes[0]);
    }
    // Both models go in before the sparks, which are tested against the depths left here.
    draw_model_own_textures(g_room_model, frame, depth);
    draw_model_own_textures(g_morph_model, frame, depth);

    sparks_move(g_spark_model.meshes[0], t);
    project_model(g_spark_model, ROOM_ANGLE_X, ROOM_ANGLE_Y, angle, 40, 25, ROOM_DISTANCE);
    sparks_draw(g_spark_model.meshes[0], frame, depth);

    if (order >= 16 && row >= 48) {
        // Keeps its last value when the condition no longer holds.
        g_room_fadeout = static_cast<float>((row - 48) * 0.0625);
    }
    if (order == 15) {
        // The farthest corner is about 47.2 pixels from the centre, so the room fills the frame
        // once t reaches about 189.
        room_open_circle(frame, g_scratch, 0.25 * t);
    }
    // With 306 instead of 255 the amount passes full scale before the pattern ends: row 56 gives
    // 153, row 61 gives 248, row 62 gives 267.
    fade_frame(frame, trunc_i32(g_room_fadeout * 306.0));
}
