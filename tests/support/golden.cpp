// Golden checksum comparison with a print switch for regenerating, and the
// two table runners (steps of a scene, checked frames of a scripted run).
#include "support/golden.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "support/scene_env.h"

// Compares frame checksums with stored goldens and checks that a scene repeats itself. Both table
// runners wrap their drawing in a body, run it twice through run_from_start, and pass the two
// lists of sums to check_runs, which holds the first run against the goldens and the second
// against the first. When the print switch is on, goldens are printed instead of compared, but the
// two runs must still agree.
void expect_golden(const char* name, uint64_t actual, uint64_t golden)
{
    const char* print = std::getenv("TAVRIN_PRINT_GOLDEN");
    if (print != nullptr && print[0] == '1') {
        std::printf("GOLDEN %s 0x%016llx\n", name, static_cast<unsigned long long>(actual));
        return;
    }
    EXPECT_EQ(actual, golden) << "golden checksum " << name
                              << " changed; rerun with TAVRIN_PRINT_GOLDEN=1 to print new values";
}

// Clears the buffers and the music clock, calls start, then body; body
// returns the checksums in table order.
static std::vector<uint64_t> run_from_start(const std::function<void()>& start,
                                            const std::function<std::vector<uint64_t>()>& body)
{
    // The reset comes before start(), so both runs begin from the same buffers and music position,
    // and start() may still set its own.
    prepare_show_buffers();
    g_music_order = 0;
    g_music_row = 0;
    start();
    return body();
}

// Goldens on the first run, the same checksums on the second.
template <typename Row>
static void check_runs(const std::vector<Row>& rows, const std::vector<uint64_t>& first,
                       const std::vector<uint64_t>& second)
{
    // Both lists are indexed by row below, so a wrong length has to end the check here.
    ASSERT_EQ(first.size(), rows.size());
    ASSERT_EQ(second.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        expect_golden(rows[i].name, first[i], rows[i].golden);
        EXPECT_EQ(second[i], first[i]) << "the rerun from the same start gave another frame";
    }
}

void expect_golden_steps(const std::function<void()>& start, SceneFrameFn frame,
                         const std::vector<GoldenStep>& steps, uint64_t seed)
{
    auto body = [&] {
        std::vector<uint64_t> sums;
        for (const GoldenStep& s : steps) {
            // Runs ahead of the two assignments below, so the step's order and row win over any
            // music position the hook sets.
            if (s.before != nullptr) {
                s.before();
            }
            g_music_order = s.order;
            g_music_row = s.row;
            // Only the last repeat is summed: repeat 3 draws three frames and gives one checksum.
            // With repeat 0 the sum is of whatever g_frame already holds.
            for (int r = 0; r < s.repeat; ++r) {
                frame(g_frame, g_depth, s.step);
            }
            sums.push_back(checksum_pixels(g_frame, FRAME_SIZE, seed));
        }
        return sums;
    };
    const std::vector<uint64_t> first = run_from_start(start, body);
    const std::vector<uint64_t> second = run_from_start(start, body);
    check_runs(steps, first, second);
}

void expect_golden_frames(const std::function<void()>& start,
                          const std::function<void(int frame)>& drive,
                          const std::vector<GoldenFrame>& checks, uint64_t seed)
{
    auto body = [&] {
        std::vector<uint64_t> sums;
        int f = 0;
        for (const GoldenFrame& c : checks) {
            // f carries on between checks, so rows must be in ascending frame order: checks at 2
            // and 5 drive frames 0 to 2, then 3 to 5. A row with a lower number drives nothing and
            // sums the same picture again.
            for (; f <= c.frame; ++f) {
                drive(f);
            }
            sums.push_back(checksum_pixels(g_frame, FRAME_SIZE, seed));
        }
        return sums;
    };
    const std::vector<uint64_t> first = run_from_start(start, body);
    const std::vector<uint64_t> second = run_from_start(start, body);
    check_runs(checks, first, second);
}
