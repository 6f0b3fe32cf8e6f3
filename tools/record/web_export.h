// The web page export: a folder that plays the show's cast with its music in
// any browser from any static web server, with nothing fetched from elsewhere:
// index.html, tavrin.cast, tavrin.ogg (Ogg Opus, by ffmpeg), and the player's
// own asciinema-player.min.js and asciinema-player.css (npm package
// asciinema-player), found beside the program as the data is:
// share/tavrin/web-player in its folder (the build tree) or ../share/tavrin/
// web-player (installed). The folder is built under a temporary name and put
// in place whole at the end: renamed when it is new, its files renamed into
// it when it exists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr const char* WEB_CAST_FILE = "tavrin.cast";
constexpr const char* WEB_MUSIC_FILE = "tavrin.ogg";

// The player's folders relative to the program's own folder, in the order looked at.
constexpr const char* WEB_PLAYER_DIRS[] = {"share/tavrin/web-player", "../share/tavrin/web-player"};

// The page, as built from tools/record/web/index.html; @COLS@ and @ROWS@
// stand for the cast's size.
extern const char* WEB_PAGE;

class WebExport {
public:
    WebExport() = default;
    ~WebExport();  // a folder not finished is removed
    WebExport(const WebExport&) = delete;
    WebExport& operator=(const WebExport&) = delete;

    // Finds the player and creates the folder the page is built in. Before the show runs.
    bool prepare(const std::string& dir, std::string* error);
    // Where the caller writes the cast.
    std::string cast_path() const;
    // Writes the page, the player's files and the music (interleaved stereo
    // s16 at sample_rate) beside the cast, then puts the folder in place.
    // cols x rows: the cast's size.
    bool finish(int cols, int rows, const std::vector<int16_t>& audio, int sample_rate, int stall_seconds,
                std::string* error);
    // message with the temporary folder's name replaced by the final one.
    std::string shown(const std::string& message) const;

private:
    std::string dir_;         // the folder asked for
    std::string build_;       // the temporary folder the files are written into
    std::string player_;      // the player's folder
    bool existed_ = false;    // dir_ was there before: its files are replaced one by one
    int slot_ = -1;           // record/cleanup.h
};
