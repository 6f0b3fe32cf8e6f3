// The asset generator: writes every file of data/ deterministically.
// Each writer returns false after printing what went wrong.
#pragma once

#include <string>

bool write_pictures(const std::string& dir);  // every .pcx
bool write_models(const std::string& dir);    // the .3ds files and the room text model
bool write_text(const std::string& dir);      // text2.txt
bool write_music(const std::string& dir);     // tavrin.mo3
