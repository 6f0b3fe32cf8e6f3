// The web page export: a folder that plays the show's cast with its music in
// any browser from any static web server, with nothing fetched from elsewhere:
// index.html, tavrin.cast, tavrin.ogg (Ogg Opus, by ffmpeg), and the player's
// own asciinema-player.min.js and asciinema-player.css (npm package
// asciinema-player, installed into the build tree when the recorder is built).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr const char* WEB_CAST_FILE = "tavrin.cast";
constexpr const char* WEB_MUSIC_FILE = "tavrin.ogg";

// The page, as built from tools/record/web/index.html; @COLS@ and @ROWS@
// stand for the cast's size.
extern const char* WEB_PAGE;

// Checks that the player's files are there and creates dir. Before the show runs.
bool web_export_prepare(const std::string& dir, std::string* error);

// Writes the page, the player's files and the music (interleaved stereo s16 at
// sample_rate) into dir; the cast is written by the caller to dir/WEB_CAST_FILE.
// cols x rows: the cast's size.
bool web_export_finish(const std::string& dir, int cols, int rows, const std::vector<int16_t>& audio,
                       int sample_rate, std::string* error);
