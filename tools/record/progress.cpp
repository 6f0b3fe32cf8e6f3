// Progress: the share of the run by music position, and frames per second.
#include "record/progress.h"

#include <algorithm>
#include <cstdio>

#include <unistd.h>

#include "record/report.h"

// Turns the music position into a percentage and a frame rate on stderr, with the terminal check
// made at construction choosing between a redrawn bar and spaced lines. Calls that come too early
// or too soon after the last draw return without output.
constexpr uint64_t FIRST_DRAW_NS = 1000000000ull;
constexpr uint64_t TERMINAL_EVERY_NS = 100000000ull;
constexpr uint64_t LINE_EVERY_NS = 10000000000ull;

Progress::Progress(MusicPosition until, const char* stage)
    : terminal(isatty(2) != 0), until(until), stage(stage), start_ns(now_ns())
{
}

void Progress::draw(uint64_t frame, MusicPosition p, bool final)
{
    if (!enabled) {
        return;
    }
    uint64_t t = now_ns();
    const uint64_t every = terminal ? TERMINAL_EVERY_NS : LINE_EVERY_NS;
    // A final call skips the interval but not the first second, and prints on a terminal only,
    // where the bar's line still needs its newline.
    if (t - start_ns < FIRST_DRAW_NS || (!final && t - last_draw_ns < every) || (final && !terminal)) {
        return;
    }
    last_draw_ns = t;
    // Rows counted as 64 to an order: a share to watch, not a measure.
    double done = p.order * 64.0 + std::min(p.row, 63);
    // At least 1, so a stop position of 0:0 does not divide by zero.
    double whole = std::max(until.order * 64.0 + std::min(until.row, 63), 1.0);
    double percent = std::min(100.0 * done / whole, 100.0);
    double fps = frame / ((t - start_ns) / 1e9);
    if (!terminal) {
        std::fprintf(stderr, "tavrin-record: %s%.0f%%, at %d:%d, %.0f frames a second\n", stage, percent, p.order,
                     p.row, fps);
        return;
    }
    // At 2:32 of 4:0, 160 / 256 is 62.5 %, so 18 of 30 places are filled.
    int filled = static_cast<int>(percent / 100.0 * 30);
    std::fprintf(stderr, "\r%s[%-30.*s] %5.1f%%  %02d:%03d  %6.0f fps", stage, filled,
                 "==============================", percent, p.order, p.row, fps);
    if (final) {
        std::fprintf(stderr, "\n");
    }
}
