// Asset writer: text2.txt, the closing words. Seven pages of five lines, each
// line 19 bytes and CR LF (105 bytes a page). Lines are centred by padding;
// every page opens with a space, as the writer never draws a page's first byte.
// Lines fit the 80 columns at the writer's pen advances.
#include "assetgen/asset_list.h"
#include "assetgen/assetgen.h"

#include <cstdio>
#include <fstream>

#include "assetgen/canvas.h"

namespace {

// Three lines a page at most: the writer fades a page in byte by byte and
// wipes it off from its first byte at a fixed time, so words on the first three
// lines stand complete for over two seconds; a fourth line would leave under one.
const char* const PAGES[7][5] = {
    {"A DEMO FOR THE", "TEXT TERMINAL", "80 X 50 CELLS", "", ""},
    {"", "", "", "", ""},  // the last scene returns with a flash: no words under it
    {"CODE GRAPHICS", "MUSIC MODELS", "ALL BY TAVRIN", "", ""},
    {"GREETINGS TO", "EVERY TERMINAL", "AND ITS VIEWER", "", ""},
    {"THANK YOU", "FOR WATCHING", "= TAVRIN =", "", ""},  // opens with the song's last hit
    {"SEE YOU IN", "THE NEXT FRAME", "", "", ""},  // the show ends before these two
    {"", "= TAVRIN =", "", "", ""},
};

// Pads a line with spaces (4 pixels each) so that its glyphs sit in the
// middle of the 80 columns; the first line of a page starts with at least one.
std::string centred(const std::string& line, bool page_start)
{
    int width = 0;
    for (char c : line) width += glyph_advance(c);
    int pad = (80 - width) / 2 / 4;
    if (pad < 1 && page_start) pad = 1;
    std::string out;
    out.append(static_cast<size_t>(pad), ' ');
    out.append(line);
    out.resize(19, ' ');
    return out;
}

}  // namespace

std::string closing_text()
{
    std::string text;
    for (const auto& page : PAGES) {
        for (int line = 0; line < 5; ++line) {
            text.append(centred(page[line], line == 0));
            text.append("\r\n");
        }
    }
    return text;
}

bool write_text(const std::string& dir)
{
    std::string path = dir + "/text2.txt";
    std::ofstream f(path, std::ios::binary);
    f << closing_text();
    if (!f) {
        std::fprintf(stderr, "tavrin-assets: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}
