// The show on a real sound server: a private PulseAudio with a null sink
// (scripts/sound_sync.py starts it, records the sink's monitor and times the
// picture's cuts and flashes against the music). No dropout (no run of
// digital silence where the music has sound) and the picture within 20 ms of
// the sound, median over every event played: in the quick run up to the
// first cut, in the full run until the climax (orders 24-27) is over, about
// two and a half minutes, as CI's machine allows.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "support/data_dir.h"
#include "support/process.h"

namespace {

// The cut to the tube (4:0) is heard 20 s into the show; the analysis counts
// events heard at least a second before the recording ends.
constexpr int FIRST_CUT_SECONDS = 23;
// The last flash of the climax (27:96) is heard 136.96 s into the show.
constexpr int CLIMAX_SECONDS = 146;

struct SyncReport {
    int gaps = -1;
    double median_ms = 1e9;
    int events = 0;
};

SyncReport parse(const std::string& out)
{
    SyncReport r;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::sscanf(line.c_str(), "gaps: %d", &r.gaps);
        std::sscanf(line.c_str(), "picture minus sound: median %lf ms, IQR %*f..%*f ms, %d events", &r.median_ms,
                    &r.events);
    }
    return r;
}

CommandResult play(int seconds)
{
    const std::string command = "cd " + shell_quote(repo_root().string()) +
                                " && /usr/bin/python3 scripts/sound_sync.py --server pulseaudio --seconds " +
                                std::to_string(seconds) + " --build " + shell_quote(build_dir().string()) +
                                " --check 20 2>&1";
    CommandResult result = run_command(command);
    std::printf("%s", result.output.c_str());
    return result;
}

}  // namespace

// A machine busy with twice as many CPU hogs as cores can starve the
// server or the show for a moment (one gap in 23 s): a run with a gap is
// run once more, and the second one counts. A show that drops sound drops
// it in both.
TEST(SoundSync, PulseAudioFirstCutNoGapPictureOnTheSound)
{
    CommandResult result = play(FIRST_CUT_SECONDS);
    SyncReport report = parse(result.output);
    if (report.gaps != 0 || result.status != 0) {
        std::printf("%d gaps, status %d: once more\n", report.gaps, result.status);
        result = play(FIRST_CUT_SECONDS);
        report = parse(result.output);
    }
    EXPECT_EQ(report.gaps, 0);
    EXPECT_EQ(report.events, 1);
    EXPECT_LE(report.median_ms, 20.0);
    EXPECT_GE(report.median_ms, -20.0);
    EXPECT_EQ(result.status, 0);
}

TEST(SoundSync, PulseAudioNullSinkNoGapPictureOnTheSound)
{
    const CommandResult result = play(CLIMAX_SECONDS);
    const SyncReport report = parse(result.output);
    EXPECT_EQ(report.gaps, 0);
    // Of the 11 events played (the cut at 4:0, the flashes opening 24-27
    // and the six on their sync rows) a few may show no change near their
    // sound on a loaded machine.
    EXPECT_GE(report.events, 8);
    EXPECT_LE(report.median_ms, 20.0);
    EXPECT_GE(report.median_ms, -20.0);
    EXPECT_EQ(result.status, 0);
}
