// Progress: the share of the show by music position, and frames per second.
#include "record/progress.h"

#include <algorithm>
#include <cstdio>

#include <unistd.h>

#include "record/report.h"

Progress::Progress() : enabled(isatty(2) != 0), start_ns(now_ns()) {}

void Progress::draw(uint64_t frame, MusicPosition p, bool final)
{
    uint64_t t = now_ns();
    if (!enabled || t - start_ns < 1000000000ull || (!final && t - last_draw_ns < 100000000ull)) {
        return;
    }
    last_draw_ns = t;
    double percent = 100.0 * (p.order * 64.0 + std::min(p.row, 63)) / (END_ORDER * 64.0 + END_ROW);
    percent = std::min(percent, 100.0);
    int filled = static_cast<int>(percent / 100.0 * 30);
    double fps = frame / ((t - start_ns) / 1e9);
    std::fprintf(stderr, "\r[%-30.*s] %5.1f%%  %02d:%03d  %6.0f fps", filled,
                 "==============================", percent, p.order, p.row, fps);
    if (final) {
        std::fprintf(stderr, "\n");
    }
}
