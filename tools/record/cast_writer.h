// Asciicast v2 of the show: a header line (size, duration, title, and a theme
// holding the show's 16 colours, since players ignore OSC 4) and one "o" event
// per presented frame with the bytes the live presenter sends for it: the ANSI
// encoder's output for the layout's cells, changed cells only. Times in seconds
// on the recorder's frame clock (frame / fps). Events are kept in memory until
// close, because the header, which comes first, holds the duration.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/types.h"
#include "platform/terminal/ansi_encoder.h"
#include "record/output_file.h"
#include "shell/options.h"
#include "shell/presenter.h"

constexpr const char* CAST_TITLE = "tavrin";

// The show's 16 colours as the terminal is told them (OSC 4), in ANSI order,
// "#rrggbb" each.
std::vector<std::string> cast_palette();

// The live show's colours with the palette set (the cast sends OSC 4): the
// escape strings and the looks (the recorder's bench and stills keep cells
// with them as the live show does; a cast sends every changed cell).
const AnsiColours& cast_colours(ColourMode mode = ColourMode::PALETTE);

class CastWriter {
public:
    // Creates path's temporary (record/output_file.h; "-" is standard
    // output) and sets the layout (not AUTO) whose cells the events carry;
    // the cast is as large as that layout; colour: how its bytes set colours.
    bool open(const std::string& path, LayoutChoice layout, ColourMode colour, std::string* error);
    bool is_open() const { return file_.is_open(); }

    // One presented frame at seconds: frame (80 x 50 pixels) and cells (the
    // same frame one cell per pixel) in the layout, encoded against what the
    // previous frames left on the screen. A frame that changes nothing adds no event.
    void add_frame(const Pixel* frame, const Cell* cells, double seconds);

    // Writes the header with duration (seconds) and every event, and puts the file in place.
    bool close(double duration, std::string* error);

    int width() const { return plan_.cells_w; }
    int height() const { return plan_.cells_h; }

private:
    OutputFile file_;
    LayoutPlan plan_{};
    std::unique_ptr<AnsiScreen> screen_;
    std::vector<Cell> layout_cells_;
    std::vector<char> encoded_;
    std::string events_;  // the event lines, newline-terminated
};
