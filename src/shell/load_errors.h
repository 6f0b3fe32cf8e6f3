// Problems found while loading assets. Loaders record each one with the file
// it concerns and go on; start-up prints them all and exits with status 1
// before the terminal switches.
#pragma once

#include <string>
#include <vector>

// file: the path as opened ("data/font.pcx"); what: what is wrong with it.
void report_asset_error(const std::string& file, const std::string& what);

// "data/font.pcx: truncated: ..." lines, in the order reported.
const std::vector<std::string>& asset_errors();

void clear_asset_errors();
