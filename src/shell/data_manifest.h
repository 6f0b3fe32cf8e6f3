// The data's manifest: data/manifest.txt lists every file the asset generator
// wrote with its size in bytes and SHA-256, so that start-up refuses a file
// that is missing, cut or changed (a module cut in half still plays) before
// the terminal switches. One line a file, "SIZE SHA256 NAME"; lines starting
// with '#' are comments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr const char* DATA_MANIFEST = "manifest.txt";

// The manifest's first line.
constexpr const char* DATA_MANIFEST_HEADER =
    "# tavrin data: size in bytes, SHA-256 and name of each file (written by tavrin-assets)";

// A file's line in the manifest, without the newline.
std::string data_manifest_line(const std::string& name, const std::vector<uint8_t>& bytes);

// Reads the manifest in g_data_dir and every file it lists. False with one
// line in *error naming the file: the manifest missing or malformed, a
// listed file missing, of another size or with another SHA-256.
bool check_data_manifest(std::string* error);
