// tavrin-assets [DIR]: writes the show's data directory (default "data").
#include <cstdio>
#include <filesystem>
#include <string>

#include "assetgen/assetgen.h"

int main(int argc, char** argv)
{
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
