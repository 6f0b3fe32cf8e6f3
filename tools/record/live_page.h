// The live page: the show compiled to WebAssembly, its page and its music,
// as scripts/web_build.sh makes them (build-web/site), found beside the
// program as the data is: share/tavrin/web in its folder (the build tree) or
// ../share/tavrin/web (installed). --web copies them into a folder, ready
// for any static web server.
#pragma once

#include <string>

// The page's folders relative to the program's own folder, in the order looked at.
constexpr const char* LIVE_PAGE_DIRS[] = {"share/tavrin/web", "../share/tavrin/web"};

// Every file of the page.
constexpr const char* LIVE_PAGE_FILES[] = {
    "index.html", "page.js", "worklet.js", "worklet_env.js", "tavrin_core.js", "tavrin_core.wasm",
    "tavrin_core.data", "tavrin_sound.mjs", "tavrin_sound.wasm", "tavrin.mo3",
};

// Copies the page into dir (created when missing; files of the same names
// replaced). False with a one-line message in *error.
bool write_live_page(const std::string& dir, std::string* error);
