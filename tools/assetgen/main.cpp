// tavrin-assets [DIR]: writes the show's data directory (default "data").
// tavrin-assets --wav FILE: renders the music to FILE for listening.
#include <cstdio>
#include <filesystem>
#include <string>

#include "assetgen/assetgen.h"
#include "assetgen/music/music.h"

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--wav") return render_music_wav(argv[2]) ? 0 : 1;
    std::string dir = argc > 1 ? argv[1] : "data";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "tavrin-assets: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
        return 1;
    }
    bool ok = write_pictures(dir) && write_models(dir) && write_text(dir) && write_music(dir);
    return ok ? 0 : 1;
}
