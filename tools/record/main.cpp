// tavrin-record: the show offline, deterministic, at a fixed frame rate.
// Runs the real loaders, run_frame, schedule and converters on the headless
// platform with the music rendered offline, always from the start; writes PNG
// stills, a video through ffmpeg, the audio as WAV, an asciicast and a web page
// playing it (each of the stretch --from and --to bound), a benchmark table or
// a summary for tests. Every output is created (under a temporary name, see
// record/output_file.h) before loading, and only the requested output goes
// to standard output.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/asset_path.h"
#include "core/checksum.h"
#include "core/globals.h"
#include "core/load_errors.h"
#include "record/cast_writer.h"
#include "record/cell_image.h"
#include "record/cleanup.h"
#include "record/ffmpeg_sink.h"
#include "record/live_page.h"
#include "record/music_source.h"
#include "record/options.h"
#include "record/output_file.h"
#include "record/progress.h"
#include "record/report.h"
#include "record/stills.h"
#include "record/wav_writer.h"
#include "record/web_export.h"
#include "shell/data_lookup.h"
#include "shell/data_manifest.h"
#include "shell/frame_driver.h"
#include "shell/headless.h"
#include "shell/loading.h"
#include "shell/options.h"

namespace {

bool frame_is_black(const Pixel* frame)
{
    for (int i = 0; i < FRAME_SIZE; ++i) {
        if ((frame[i] & 0x00FFFFFF) != 0) {
            return false;
        }
    }
    return true;
}

bool cells_printable(const Cell* cells)
{
    for (int i = 0; i < FRAME_SIZE; ++i) {
        int c = cells[i] & 0xff;
        if (c < 32 || c > 126) {
            return false;
        }
    }
    return true;
}

int fail(const std::string& error)
{
    std::fprintf(stderr, "tavrin-record: %s\n", error.c_str());
    return 1;
}

bool in_range(const RecordOptions& opt, MusicPosition p)
{
    return !position_before(p, opt.from) && position_before(p, opt.to);
}

// The show's loading line goes to standard output, which is the recorder's
// own output (--cast -): it is sent to standard error instead.
void load_onto_stderr()
{
    std::fflush(stdout);
    const int saved = dup(1);
    if (saved >= 0) {
        dup2(2, 1);
    }
    load_all();
    std::printf("\n");
    std::fflush(stdout);
    if (saved >= 0) {
        dup2(saved, 1);
        close(saved);
    }
}

// A show whose music never reaches the end would otherwise run forever.
bool past_any_end(MusicPosition p)
{
    return p.order > END_ORDER + 1 && p.order < 65535;
}

// The music of every frame up to the first at or after stop, and the sound of
// the frames in [from, to): a video's sound is known before its first picture.
void render_music_ahead(const RecordOptions& opt, MusicPosition stop, std::vector<MusicFrame>* frames,
                        std::vector<int16_t>* sound)
{
    std::vector<int16_t> frame_audio;
    Progress progress(stop, "music ");
    for (;;) {
        frame_audio.clear();
        MusicFrame mf = music_source_next_frame(&frame_audio);
        frames->push_back(mf);
        if (!position_before(mf.position, stop) || past_any_end(mf.position)) {
            progress.draw(frames->size(), mf.position, true);
            return;
        }
        progress.draw(frames->size(), mf.position, false);
        if (in_range(opt, mf.position)) {
            sound->insert(sound->end(), frame_audio.begin(), frame_audio.end());
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    RecordOptions opt;
    std::string error;
    if (!parse_record_options(argc, argv, &opt, &error)) {
        std::fprintf(stderr, "tavrin-record: %s; see tavrin-record --help\n", error.c_str());
        return 2;
    }
    if (opt.help) {
        std::fputs(record_usage(), stdout);
        return 0;
    }
    if (opt.version) {
        std::printf("tavrin-record %s\n", show_version());
        return 0;
    }
    if (ascii_requested(argc, argv)) {
        g_color_mode = false;
    }

    // The live page is the show itself: copied, nothing recorded. Alone, it is all there is to do.
    if (!opt.live_dir.empty()) {
        if (!write_live_page(opt.live_dir, &error)) {
            return fail(error);
        }
        if (opt.png_dir.empty() && opt.video.empty() && opt.wav.empty() && opt.cast.empty() &&
            opt.web_dir.empty() && !opt.summary && !opt.bench) {
            return 0;
        }
    }

    // Every output first, so one that cannot be written shows before any work.
    cleanup_install();
    if (!opt.png_dir.empty() && !prepare_stills_folder(opt.png_dir, &error)) {
        return fail(error);
    }
    OutputFile video_file;
    if (!opt.video.empty() && !video_path_usable(opt.video, &error)) {
        return fail(error);
    }
    if (!opt.video.empty() && !video_file.create(opt.video, &error)) {
        return fail(error);
    }
    OutputFile wav_file;
    if (!opt.wav.empty() && (!wav_file.create(opt.wav, &error) || !wav_begin(&wav_file, RECORD_SAMPLE_RATE, &error))) {
        return fail(error);
    }
    CastWriter cast;
    if (!opt.cast.empty() && !cast.open(opt.cast, opt.layout, opt.colour, &error)) {
        return fail(error);
    }
    WebExport web;
    CastWriter web_cast;
    if (!opt.web_dir.empty() &&
        (!web.prepare(opt.web_dir, &error) || !web_cast.open(web.cast_path(), opt.layout, opt.colour, &error))) {
        return fail(web.shown(error));
    }

    // Start-up exactly as the show: the data folder, loading with its messages,
    // the music, then the data against its manifest.
    if (!select_data_dir()) {
        return fail(no_data_folder_text());
    }
    // Every position asked for must be one the music plays: a bad option, before loading.
    if (!positions_on_play_path(opt, data_path("tavrin.mo3"), &error)) {
        std::fprintf(stderr, "tavrin-record: %s; see tavrin-record --help\n", error.c_str());
        return 2;
    }
    uint64_t t_load = now_ns();
    load_onto_stderr();
    uint64_t startup_ns = now_ns() - t_load;
    if (!asset_errors().empty()) {
        for (const std::string& line : asset_error_summary()) {
            std::fprintf(stderr, "%s\n", line.c_str());
        }
        return 1;
    }
    if (!music_source_open(data_path("tavrin.mo3"), opt.fps, &error)) {
        return fail(error);
    }
    if (!check_data_manifest(&error)) {
        return fail(error);
    }
    // The whole show for the tables, else up to where the last output is done:
    // --to for what it bounds, the last --at for stills.
    const bool casts = !opt.cast.empty() || !opt.web_dir.empty();
    const bool whole_show = opt.summary || opt.bench ||
                            (opt.video.empty() && opt.wav.empty() && opt.every == 0 && opt.at.empty() && !casts);
    const bool ranged = !opt.video.empty() || !opt.wav.empty() || opt.every > 0 || casts;
    // The sound of the stretch, kept for the WAV file and the web page.
    const bool keep_sound = !opt.wav.empty() || !opt.web_dir.empty();

    const MusicPosition stop = whole_show || !opt.at.empty() ? MusicPosition{END_ORDER, END_ROW} : opt.to;

    std::vector<MusicFrame> music_ahead;  // for a video: all the music first
    std::vector<int16_t> sound;           // the sound of the frames in [from, to)
    FfmpegSink video;
    if (!opt.video.empty()) {
        render_music_ahead(opt, stop, &music_ahead, &sound);
        bool opened = false;
        if (!keep_sound) {
            opened = video.open_video(video_file.write_path(), opt.video, CELL_IMAGE_W, CELL_IMAGE_H, opt.fps,
                                      std::move(sound), opt.ffmpeg_timeout, &error);
            sound.clear();
        } else {
            opened = video.open_video(video_file.write_path(), opt.video, CELL_IMAGE_W, CELL_IMAGE_H, opt.fps,
                                      sound, opt.ffmpeg_timeout, &error);
        }
        if (!opened) {
            return fail(error);
        }
    }

    use_headless_platform();
    FrameProfile profile{};
    profile.now_ns = now_ns;
    BenchTimes bench;
    if (opt.bench) {
        g_frame_profile = &profile;
        bench_start(&bench, opt.colour);
    }

    std::vector<WindowStats> windows(SCHEDULE_COUNT);
    std::vector<int16_t> frame_audio;    // one frame, for --wav and --web
    std::vector<uint8_t> picture;
    const bool live_sound = keep_sound && opt.video.empty();
    StillPicker stills{&opt.at};
    Progress progress(stop);
    progress.enabled = !opt.summary;
    uint64_t first_in_range = UINT64_MAX;  // frame number of the first frame in [from, to)
    uint64_t frame = 0;
    uint64_t show_checksum = FNV1A64_SEED;
    bool ascii_ok = true;
    bool ended = false;
    MusicPosition position{0, 0};
    // Own resident memory at the first and the last presented frame, and the most seen.
    long long memory_first_kb = -1, memory_last_kb = -1, memory_max_kb = -1;

    const uint64_t t_show = now_ns();
    bool done = false;  // everything asked for is written before the end
    for (;;) {
        MusicFrame mf;
        if (!opt.video.empty()) {
            if (frame >= music_ahead.size()) {
                break;  // cannot happen: the music ahead goes past the last frame run
            }
            mf = music_ahead[frame];
        } else {
            frame_audio.clear();
            mf = music_source_next_frame(live_sound ? &frame_audio : nullptr);
            if (live_sound && in_range(opt, mf.position)) {
                sound.insert(sound.end(), frame_audio.begin(), frame_audio.end());
            }
        }
        if (!whole_show && stills.next >= opt.at.size() && (!ranged || !position_before(mf.position, opt.to))) {
            done = true;
            position = mf.position;
            break;
        }
        position = mf.position;
        g_headless.position = position;
        g_headless.syncs = mf.sync ? 1 : 0;
        g_headless.now_ms = static_cast<uint32_t>(frame * 1000 / static_cast<uint64_t>(opt.fps));

        uint64_t presented_before = g_headless.frames_presented;
        uint64_t t0 = now_ns();
        if (run_frame()) {
            ended = true;
            break;
        }
        uint64_t t1 = now_ns();
        if (g_headless.frames_presented == presented_before) {
            break;  // cannot happen: run_frame presents every frame it does not end
        }

        if (opt.summary) {
            memory_last_kb = own_resident_kb();
            memory_first_kb = frame == 0 ? memory_last_kb : memory_first_kb;
            memory_max_kb = std::max(memory_max_kb, memory_last_kb);
        }
        show_checksum = fnv1a64(g_cells, sizeof(g_cells), show_checksum);
        if (!g_color_mode && !cells_printable(g_cells)) {
            ascii_ok = false;
        }
        const bool black = frame_is_black(g_frame);
        const uint64_t frame_checksum = fnv1a64(g_frame, FRAME_SIZE * sizeof(Pixel));
        for (int i = 0; i < SCHEDULE_COUNT; ++i) {
            if (!schedule_row_contains(SCHEDULE[i], position.order, position.row)) {
                continue;
            }
            WindowStats& w = windows[i];
            ++w.frames;
            w.nonblack += black ? 0 : 1;
            w.frames_checksum = fnv1a64(&frame_checksum, sizeof(frame_checksum), w.frames_checksum);
            if (opt.bench) {
                w.cost_ns.push_back(profile.row_ns[i]);
            }
        }
        if (opt.bench) {
            bench.snap_ns.push_back(profile.snap_ns);
            bench.convert_ns.push_back(profile.convert_ns);
            bench.total_ns.push_back(t1 - t0);
            bench_present(&bench);
        }

        const bool ranged_frame = in_range(opt, position);
        if (ranged_frame && first_in_range == UINT64_MAX) {
            first_in_range = frame;
        }
        const bool every = opt.every > 0 && ranged_frame && (frame - first_in_range) % opt.every == 0;
        if (opt.as_sent) {
            still_screen_follow(opt);
        }
        bool still = stills.take(position) || every;
        if (still && !opt.png_dir.empty() && !write_still(opt, frame, position, picture, &error)) {
            return fail(error);
        }
        if (ranged_frame) {
            // The recorder's frame clock from the first frame of the stretch, as now_ms above.
            const double seconds = static_cast<double>(frame - first_in_range) / opt.fps;
            for (CastWriter* c : {&cast, &web_cast}) {
                if (c->is_open()) {
                    c->add_frame(g_frame, g_cells, seconds);
                }
            }
        }
        if (video.is_open() && ranged_frame) {
            draw_cells(g_cells, picture);
            if (!video.write_frame(picture, &error)) {
                return fail(error);
            }
        }
        ++frame;
        progress.draw(frame, position, false);
        if (past_any_end(position)) {
            break;
        }
    }
    const uint64_t show_ns = now_ns() - t_show;
    progress.draw(frame, position, true);
    music_source_close();

    if (video.is_open() && (!video.close(&error) || !video_file.commit(true, &error))) {
        return fail(error);
    }
    // The stretch's frames, the last one's time included.
    const uint64_t ranged_frames = first_in_range == UINT64_MAX ? 0 : frame - first_in_range;
    const double duration = static_cast<double>(ranged_frames) / opt.fps;
    if (cast.is_open() && !cast.close(duration, &error)) {
        return fail(error);
    }
    if (web_cast.is_open()) {
        const int cols = web_cast.width();
        const int rows = web_cast.height();
        if (!web_cast.close(duration, &error) ||
            !web.finish(cols, rows, sound, RECORD_SAMPLE_RATE, opt.ffmpeg_timeout, &error)) {
            return fail(web.shown(error));
        }
    }
    if (wav_file.is_open() && !wav_finish(&wav_file, sound, &error)) {
        return fail(error);
    }

    if (opt.summary) {
        print_summary(ended, position, frame, show_checksum, ascii_ok, memory_first_kb, memory_last_kb,
                      memory_max_kb, windows);
    }
    if (opt.bench) {
        print_bench(&bench, windows, opt.fps, startup_ns, frame, show_ns);
    }
    return ended || done ? 0 : 1;
}
