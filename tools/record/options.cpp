// Parsing of the recorder's options; every value is checked before loading.
#include "record/options.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

const char* RECORD_USAGE =
    "usage: tavrin-record [ascii] [--fps N] [--at ORDER:ROW[,ORDER:ROW...]] [--every N]\n"
    "                     [--png DIR [--pixels] [--layout 1x1|2x1|1x2|2x2] [--cell WxH]]\n"
    "                     [--video FILE.mp4] [--wav FILE] [--cast FILE.cast] [--web DIR]\n"
    "                     [--bench] [--summary]\n";

namespace {

bool parse_positive(const char* text, int* out)
{
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v <= 0 || v > 100000) {
        return false;
    }
    *out = static_cast<int>(v);
    return true;
}

bool parse_positions(const std::string& text, std::vector<MusicPosition>* out)
{
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        int order = 0;
        int row = 0;
        char tail = 0;
        if (std::sscanf(item.c_str(), "%d:%d%c", &order, &row, &tail) != 2 || order < 0 || row < 0) {
            return false;
        }
        out->push_back({order, row});
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    std::sort(out->begin(), out->end(), [](MusicPosition a, MusicPosition b) {
        return a.order != b.order ? a.order < b.order : a.row < b.row;
    });
    return true;
}

bool parse_layout(const std::string& text, LayoutChoice* out)
{
    const LayoutChoice layouts[] = {LayoutChoice::L1X1, LayoutChoice::L2X1, LayoutChoice::L1X2,
                                    LayoutChoice::L2X2};
    for (LayoutChoice layout : layouts) {
        if (text == layout_name(layout)) {
            *out = layout;
            return true;
        }
    }
    return false;
}

// "WxH", each 1..64 pixels.
bool parse_cell(const std::string& text, int* w, int* h)
{
    int cw = 0;
    int ch = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%dx%d%c", &cw, &ch, &tail) != 2 || cw < 1 || cw > 64 || ch < 1 ||
        ch > 64) {
        return false;
    }
    *w = cw;
    *h = ch;
    return true;
}

}  // namespace

bool parse_record_options(int argc, char** argv, RecordOptions* o, std::string* error)
{
    bool fps_given = false;
    bool layout_given = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                *error = std::string(name) + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        // The next argument, which parse must accept; else message is the error.
        auto checked_value = [&](const char* message, auto&& parse) {
            const char* v = value(a.c_str());
            if (v == nullptr || !parse(v)) {
                *error = message;
                return false;
            }
            return true;
        };
        // The next argument as it stands (a path).
        auto text_value = [&](std::string* out) {
            const char* v = value(a.c_str());
            if (v == nullptr) {
                return false;
            }
            *out = v;
            return true;
        };
        bool ok = true;
        if (a == "ascii") {
            continue;  // read by ascii_requested (shell/options.h)
        } else if (a == "--fps") {
            fps_given = true;
            ok = checked_value("--fps takes a whole number from 1 to 1000",
                               [&](const char* v) { return parse_positive(v, &o->fps) && o->fps <= 1000; });
        } else if (a == "--at") {
            ok = checked_value("--at takes ORDER:ROW[,ORDER:ROW...]",
                               [&](const char* v) { return parse_positions(v, &o->at); });
        } else if (a == "--every") {
            ok = checked_value("--every takes a positive whole number",
                               [&](const char* v) { return parse_positive(v, &o->every); });
        } else if (a == "--png") {
            ok = text_value(&o->png_dir);
        } else if (a == "--pixels") {
            o->pixels = true;
        } else if (a == "--layout") {
            layout_given = true;
            ok = checked_value("--layout takes 1x1, 2x1, 1x2 or 2x2",
                               [&](const char* v) { return parse_layout(v, &o->layout); });
        } else if (a == "--cell") {
            ok = checked_value("--cell takes WxH in pixels, each 1 to 64 (8x12, 8x16)",
                               [&](const char* v) { return parse_cell(v, &o->cell_w, &o->cell_h); });
        } else if (a == "--video") {
            ok = text_value(&o->video);
        } else if (a == "--wav") {
            ok = text_value(&o->wav);
        } else if (a == "--cast") {
            ok = text_value(&o->cast);
        } else if (a == "--web") {
            ok = text_value(&o->web_dir);
        } else if (a == "--bench") {
            o->bench = true;
        } else if (a == "--summary") {
            o->summary = true;
        } else {
            *error = "unknown argument: " + a;
            return false;
        }
        if (!ok) {
            return false;
        }
    }
    if (o->pixels && o->png_dir.empty()) {
        *error = "--pixels goes with --png";
        return false;
    }
    if (!o->cast.empty() || !o->web_dir.empty()) {
        o->fps = fps_given ? o->fps : CAST_DEFAULT_FPS;
        o->layout = layout_given ? o->layout : CAST_DEFAULT_LAYOUT;
    }
    return true;
}
