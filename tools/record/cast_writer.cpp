// Asciicast v2 writing: JSON lines, the frame bytes escaped as JSON strings
// (ESC and other control bytes as \u00XX, UTF-8 kept as it is).
#include "record/cast_writer.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "core/globals.h"
#include "textmode/glyph_converter.h"
#include "textmode/shade_converter.h"

namespace {

void append_json_string(std::string* out, const char* bytes, size_t n)
{
    static const char HEX[] = "0123456789abcdef";
    out->push_back('"');
    for (size_t i = 0; i < n; ++i) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        if (b == '"' || b == '\\') {
            out->push_back('\\');
            out->push_back(static_cast<char>(b));
        } else if (b < 0x20 || b == 0x7f) {
            const char esc[] = {'\\', 'u', '0', '0', HEX[b >> 4], HEX[b & 15]};
            out->append(esc, sizeof esc);
        } else {
            out->push_back(static_cast<char>(b));
        }
    }
    out->push_back('"');
}

}  // namespace

std::vector<std::string> cast_palette()
{
    // Read back from the very sequence the live show sends, so both always agree.
    char seq[ANSI_PALETTE_MAX_BYTES];
    const size_t n = ansi_palette_sequence(CONSOLE_PALETTE, seq);
    std::vector<std::string> colours;
    const std::string text(seq, n);
    size_t at = 0;
    while ((at = text.find(";rgb:", at)) != std::string::npos) {
        const std::string rgb = text.substr(at + 5, 8);  // rr/gg/bb
        std::string colour = "#";
        colour.append(rgb, 0, 2).append(rgb, 3, 2).append(rgb, 6, 2);
        colours.push_back(colour);
        at += 5;
    }
    return colours;
}

const AnsiColours& cast_colours(ColourMode mode)
{
    static AnsiColours colours[4];
    static bool built[4] = {};
    const int m = static_cast<int>(mode);
    if (!built[m]) {
        ansi_build_colours(&colours[m], mode, CONSOLE_PALETTE, false);
        built[m] = true;
    }
    return colours[m];
}

bool CastWriter::open(const std::string& path, LayoutChoice layout, ColourMode colour, std::string* error)
{
    if (!file_.create(path, error)) {
        return false;
    }
    // A window exactly the layout's size: the picture fills it from the top left.
    plan_ = choose_layout(LAYOUT_MAX_W, LAYOUT_MAX_H, 0, 0, layout);
    plan_ = choose_layout(plan_.cells_w, plan_.cells_h, 0, 0, layout);
    screen_ = std::make_unique<AnsiScreen>();
    screen_->sync = false;  // players know nothing of synchronized updates
    screen_->colours = &cast_colours(colour);
    // Every changed cell, as the recorder's cells are: a cast replays them
    // exactly (the live show keeps cells that are nearly as good).
    screen_->keep_error = 0;
    layout_cells_.assign(LAYOUT_MAX_CELLS, 0);
    encoded_.assign(ANSI_FRAME_MAX_BYTES, 0);
    events_.clear();
    return true;
}

void CastWriter::add_frame(const Pixel* frame, const Cell* cells, double seconds)
{
    TextConverter& converter = g_color_mode ? static_cast<TextConverter&>(g_shade_converter)
                                            : static_cast<TextConverter&>(g_glyph_converter);
    const LayoutCells shown = layout_cells(plan_, frame, cells, converter, layout_cells_.data());
    const size_t n = ansi_encode_frame(screen_.get(), shown.cells, plan_.cells_w, plan_.cells_h, shown.stride,
                                       plan_.left, plan_.top, encoded_.data());
    if (n == 0) {
        return;
    }
    char time[48];
    std::snprintf(time, sizeof time, "[%.6f, \"o\", ", seconds);
    events_ += time;
    append_json_string(&events_, encoded_.data(), n);
    events_ += "]\n";
}

bool CastWriter::close(double duration, std::string* error)
{
    std::string header = "{\"version\": 2, \"width\": " + std::to_string(plan_.cells_w) +
                         ", \"height\": " + std::to_string(plan_.cells_h);
    char d[48];
    std::snprintf(d, sizeof d, ", \"duration\": %.6f", duration);
    header += d;
    header += ", \"title\": ";
    append_json_string(&header, CAST_TITLE, std::strlen(CAST_TITLE));
    const std::vector<std::string> palette = cast_palette();
    header += ", \"theme\": {\"fg\": \"" + palette[7] + "\", \"bg\": \"" + palette[0] + "\", \"palette\": \"";
    for (size_t i = 0; i < palette.size(); ++i) {
        header += (i ? ":" : "") + palette[i];
    }
    header += "\"}}\n";

    const bool ok = file_.write(header.data(), header.size(), error) &&
                    file_.write(events_.data(), events_.size(), error) && file_.commit(true, error);
    file_.discard();
    events_.clear();
    events_.shrink_to_fit();
    return ok;
}
