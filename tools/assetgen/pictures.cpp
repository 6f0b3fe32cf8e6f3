// Asset writer: every picture of the show under its file name, drawn by the
// makers of picture_makers.h and written as 8-bit PCX. Textures are 256 x 256
// and tile; screen pictures are 80 x 50, one pixel per cell.
#include "assetgen/asset_list.h"
#include "assetgen/assetgen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "assetgen/canvas.h"
#include "assetgen/picture_makers.h"
#include "core/numeric.h"

namespace {

PictureAsset asset(const std::string& name, const Image& image, PcxOptions options = {})
{
    return PictureAsset{name, image.w, image.h, to_pixels(image), std::move(options)};
}

}  // namespace

std::vector<PictureAsset> make_pictures()
{
    std::vector<PictureAsset> out;
    out.push_back(asset("font.pcx", make_font()));
    out.push_back(asset("flare2.pcx", make_ring_flare(rgb(255, 255, 255), rgb(120, 255, 200))));
    out.push_back(asset("flare3.pcx", make_flare(rgb(255, 255, 255), rgb(110, 190, 255), 40.0f)));
    out.push_back(asset("flare4.pcx", make_spark()));
    out.push_back(asset("vrom.pcx", make_title()));
    out.push_back(asset("layer.pcx", make_layer_mask()));
    out.push_back(asset("tavrin3.pcx", make_emblem(), PcxOptions{{make_pixel(255, 255, 0)}}));
    out.push_back(asset("green11.pcx", make_tube_texture()));
    out.push_back(asset("green3.pcx", make_lens_texture()));
    out.push_back(asset("17408.pcx", make_sunset()));
    out.push_back(asset("green2.pcx", make_polar_texture()));
    out.push_back(asset("welcome2.pcx", make_welcome_strip()));
    out.push_back(asset("entering.pcx", make_countdown(1)));
    out.push_back(asset("entering2.pcx", make_countdown(2)));
    out.push_back(asset("entering3.pcx", make_countdown(3)));
    out.push_back(asset("green10.pcx", make_grid_texture()));
    // The climax's two pictures over the tunnels: the seal (order 26) in a disc
    // mask, the star (order 25) in a mask of its own shape; a hard edge, so
    // the black outline parts them from the rings.
    out.push_back(asset("bw2.pcx", make_climax_seal()));
    out.push_back(asset("solvini.pcx", make_mask([](int x, int y) {
        return 1 - smoothstep(32.5f, 34, std::hypot(x - 39.5f, (y - 24.5f) * CELL_ASPECT));
    })));
    out.push_back(asset("bw3.pcx", make_climax_star()));
    out.push_back(asset("temova.pcx", make_mask([](int x, int y) { return smoothstep(0.5f, -1.0f, climax_star_distance(x, y)); })));
    out.push_back(asset("green13.pcx", make_warp_texture()));
    out.push_back(asset("bw4.pcx", make_checker_ball()));
    out.push_back(asset("akkaa.pcx", make_mask([](int x, int y) {
        return 1 - smoothstep(28, 31, std::hypot(x - 39.5f, (y - 24.5f) * CELL_ASPECT));
    })));
    // The ball: a pale sky and a gold floor, both lit in two or three channels so
    // that the fade-in from black shows them as light blue and amber rather than
    // navy; a dark violet rim keeps the outline unlit while the ball is near.
    out.push_back(asset("envi3.pcx", make_env(rgb(140, 190, 255), rgb(200, 240, 255), rgb(255, 255, 235), rgb(255, 210, 110),
                                             rgb(240, 140, 60), rgb(90, 50, 130), -0.35f, -0.45f)));
    out.push_back(asset("envi4.pcx", make_pole_env()));
    // The machine: a bright, saturated chrome against the dark room.
    out.push_back(asset("t1.pcx", make_env(rgb(150, 40, 230), rgb(255, 120, 255), rgb(255, 255, 255), rgb(60, 255, 150),
                                          rgb(0, 120, 70), rgb(60, 80, 200), -0.4f, -0.4f)));
    out.push_back(asset("t3.pcx", make_wall_texture()));
    out.push_back(asset("t4.pcx", make_deck_texture()));
    return out;
}

bool write_pictures(const std::string& dir)
{
    for (const PictureAsset& p : make_pictures()) {
        std::vector<uint8_t> bytes = make_pcx(p.width, p.height, p.pixels, p.options);
        std::string path = dir + "/" + p.name;
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!f) {
            std::fprintf(stderr, "tavrin-assets: cannot write %s\n", path.c_str());
            return false;
        }
    }
    return true;
}
