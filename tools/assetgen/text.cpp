// Asset writer: text2.txt, the closing words. Seven pages of five lines, each
// line 19 bytes and CR LF (105 bytes a page). Lines are centred by padding;
// every page opens with a space, as the writer never draws a page's first byte.
#include "assetgen/assetgen.h"

#include <cstdio>
#include <fstream>

namespace {

const char* const PAGES[7][5] = {
    {"", "THANK YOU", "FOR WATCHING", "TAVRIN", ""},
    {"A DEMO FOR THE", "TEXT TERMINAL", "80 X 50 CELLS", "SIXTEEN COLOURS", "THREE SHADES"},
    {"CODE", "TAVRIN", "", "GRAPHICS", "TAVRIN"},
    {"MUSIC", "TAVRIN", "", "MODELS AND WORDS", "TAVRIN"},
    {"GREETINGS TO", "EVERY TERMINAL", "EVERY CONSOLE", "AND EVERY VIEWER", "WHO READ THIS FAR"},
    {"NO PIXELS WERE", "HARMED: EACH ONE", "BECAME A CELL", "", "<<< >>>"},
    {"", "SEE YOU IN", "THE NEXT FRAME", "", "= TAVRIN ="},
};

std::string centred(const std::string& line)
{
    size_t pad = (19 - line.size() + 1) / 2;
    std::string out(pad, ' ');
    out += line;
    out.resize(19, ' ');
    return out;
}

}  // namespace

std::string closing_text()
{
    std::string text;
    for (const auto& page : PAGES) {
        for (const char* line : page) {
            std::string l = centred(line);
            if (text.size() % 105 == 0 && l[0] != ' ') l = " " + l.substr(0, 18);
            text += l + "\r\n";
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
