// The reference for sound measurements: renders the module from its start to
// the show's end position through the same decoding path the show plays
// (44100 Hz stereo int16, no dither), writes the sound as raw little-endian
// samples and prints every row change with the sample frame it starts on.
//
//   tavrin-soundref data/tavrin.mo3 ref.raw > rows.txt
//
// Output lines: "row ORDER ROW FRAME SYNC" (SYNC 1 when the row holds a sync
// effect), then "end FRAME" after the end position. Rows are dated to within
// PIECE_FRAMES frames (0.4 ms). Status 1 with a message on errors.
#include <cstdio>
#include <vector>

#include "platform/sound/audio.h"
#include "shell/frame_driver.h"

namespace {

constexpr uint32_t PIECE_FRAMES = 16;
// Rendered past the end position, so a late recording still has its reference.
constexpr uint64_t TAIL_FRAMES = 2 * AUDIO_RATE;

struct RowLog {
    bool ended = false;
    uint64_t end_frame = 0;
};

void print_row(void* user, const RowEvent& event)
{
    auto* log = static_cast<RowLog*>(user);
    std::printf("row %d %d %llu %d\n", event.order, event.row, static_cast<unsigned long long>(event.frame),
                event.sync ? 1 : 0);
    if (!log->ended && (event.order > END_ORDER || (event.order == END_ORDER && event.row >= END_ROW))) {
        log->ended = true;
        log->end_frame = event.frame;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tavrin-soundref MODULE OUT.raw\n");
        return 2;
    }
    int error = 0;
    AudioModule* module = audio_module_open_file(argv[1], &error);
    if (module == nullptr) {
        std::fprintf(stderr, "tavrin-soundref: Error(%d): can't play %s\n", error, argv[1]);
        return 1;
    }
    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "tavrin-soundref: can't write %s\n", argv[2]);
        audio_module_close(module);
        return 1;
    }
    RowLog log;
    std::vector<int16_t> piece(2 * PIECE_FRAMES);
    // An hour at most: a module that never reaches the end stops there.
    const uint64_t limit = uint64_t{3600} * AUDIO_RATE;
    bool ok = true;
    while (audio_module_frames_rendered(module) < limit &&
           (!log.ended || audio_module_frames_rendered(module) < log.end_frame + TAIL_FRAMES)) {
        audio_module_render(module, piece.data(), PIECE_FRAMES, print_row, &log);
        // The machine's byte order is little-endian on every target we build for.
        ok = ok && std::fwrite(piece.data(), sizeof(int16_t), piece.size(), out) == piece.size();
    }
    ok = std::fclose(out) == 0 && ok;
    audio_module_close(module);
    if (!ok || !log.ended) {
        std::fprintf(stderr, "tavrin-soundref: %s\n", ok ? "the end position was never reached" : "write failed");
        return 1;
    }
    std::printf("end %llu\n", static_cast<unsigned long long>(log.end_frame));
    return 0;
}
