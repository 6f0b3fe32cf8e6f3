// Problems found while loading assets. Loaders record each one with the file
// it concerns and go on; start-up prints them all once, after the dots, and
// exits with status 1 before the terminal switches.
#pragma once

#include <string>
#include <vector>

// file: the path as opened ("data/font.pcx"); what: what is wrong with it.
void report_asset_error(const std::string& file, const std::string& what);

// A picture that cannot be opened (missing, or no regular file): recorded like
// report_asset_error, and its summary line starts "error <path>".
void report_unopenable_picture(const std::string& file, const std::string& what);

// "data/font.pcx: truncated: ..." lines, in the order reported.
const std::vector<std::string>& asset_errors();

// The lines to print, one per file in the order first reported (a file
// reported twice keeps its first line): "error data/x.pcx: cannot be opened"
// for an unopenable picture, "data/y.3ds: <what>" for everything else.
std::vector<std::string> asset_error_summary();

void clear_asset_errors();
