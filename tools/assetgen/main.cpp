// tavrin-assets [DIR]: writes the show's data directory (default "data"),
// ending with its manifest (shell/data_manifest.h).
// tavrin-assets --sheet SHEET.png [DIR]: the same, then a contact sheet of
// every picture as RGB and as the colour converter shows it.
// tavrin-assets --wav FILE: renders the music to FILE for listening.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "assetgen/asset_list.h"
#include "assetgen/assetgen.h"
#include "assetgen/music/music.h"
#include "shell/data_manifest.h"

namespace {

// The manifest of every file in dir (those just written, whatever the
// writers made), read back from the disk: sizes and SHA-256, sorted by name.
// Hidden files (a build stamp) and the manifest itself are left out.
bool write_manifest(const std::string& dir)
{
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        if (e.is_regular_file(ec) && name[0] != '.' && name != DATA_MANIFEST) names.insert(name);
    }
    std::string text = std::string(DATA_MANIFEST_HEADER) + "\n";
    for (const std::string& name : names) {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) {
            std::fprintf(stderr, "tavrin-assets: cannot read %s/%s back\n", dir.c_str(), name.c_str());
            return false;
        }
        text += data_manifest_line(name, bytes) + "\n";
    }
    const std::string path = dir + "/" + DATA_MANIFEST;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (ec || !out) {
        std::fprintf(stderr, "tavrin-assets: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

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
    bool ok = write_pictures(dir) && write_models(dir) && write_text(dir) && write_music(dir) && write_manifest(dir);
    if (ok && !sheet.empty()) {
        ok = write_sheet(sheet, dir);
        if (!ok) std::fprintf(stderr, "tavrin-assets: cannot write the sheet %s\n", sheet.c_str());
    }
    return ok ? 0 : 1;
}
