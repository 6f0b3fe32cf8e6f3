// tavrin-assets [DIR]: writes the show's data directory (default "data").
// tavrin-assets --sheet SHEET.png [DIR]: the same, then a contact sheet of
// every picture as RGB and as the colour converter shows it.
// tavrin-assets --wav FILE: renders the music to FILE for listening.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "assetgen/asset_list.h"
#include "assetgen/assetgen.h"
#include "assetgen/music/music.h"

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--wav") return render_music_wav(argv[2]) ? 0 : 1;
    std::string sheet;
    int arg = 1;
    if (argc > 2 && std::strcmp(argv[1], "--sheet") == 0) {
        sheet = argv[2];
        arg = 3;
    }
    std::string dir = argc > arg ? argv[arg] : "data";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "tavrin-assets: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
        return 1;
    }
    bool ok = write_pictures(dir) && write_models(dir) && write_text(dir) && write_music(dir);
    if (ok && !sheet.empty()) {
        ok = write_sheet(sheet, dir);
        if (!ok) std::fprintf(stderr, "tavrin-assets: cannot write the sheet %s\n", sheet.c_str());
    }
    return ok ? 0 : 1;
}
