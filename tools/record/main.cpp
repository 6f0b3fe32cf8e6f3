// tavrin-record: the whole show offline, deterministic, at a fixed frame rate.
// Runs the real loaders, run_frame, schedule and converters on the headless
// platform with the music rendered offline; writes PNG stills, a video through
// ffmpeg, the audio as WAV, a benchmark table or a summary for tests.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "record/cell_image.h"
#include "record/music_source.h"
#include "record/png_writer.h"
#include "record/video_sink.h"
#include "record/wav_writer.h"
#include "shell/asset_path.h"
#include "shell/frame_driver.h"
#include "shell/globals.h"
#include "shell/headless.h"
#include "shell/load_errors.h"
#include "shell/loading.h"
#include "shell/music.h"
#include "shell/startup.h"

namespace {

struct Options {
    int fps = 60;
    std::vector<MusicPosition> at;
    int every = 0;
    std::string png_dir;
    bool pixels = false;
    std::string video;
    std::string wav;
    bool bench = false;
    bool summary = false;
};

const char* USAGE =
    "usage: tavrin-record [ascii] [--fps N] [--at ORDER:ROW[,ORDER:ROW...]] [--every N]\n"
    "                     [--png DIR [--pixels]] [--video FILE.mp4] [--wav FILE] [--bench] [--summary]\n";

// The process's resident memory that is its own (heap, stacks, written
// globals), in kB: /proc/self/statm resident minus shared pages. File-backed
// pages (code and libraries paged in as they first run) are left out. Reads
// with open/read into a stack buffer, so measuring allocates nothing. -1 when
// /proc cannot be read.
long long own_resident_kb()
{
    int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    char text[128];
    ssize_t n = read(fd, text, sizeof(text) - 1);
    close(fd);
    if (n <= 0) {
        return -1;
    }
    text[n] = '\0';
    unsigned long long size = 0, resident = 0, shared = 0;
    if (std::sscanf(text, "%llu %llu %llu", &size, &resident, &shared) != 3 || shared > resident) {
        return -1;
    }
    return static_cast<long long>((resident - shared) * static_cast<unsigned long long>(sysconf(_SC_PAGESIZE)) / 1024);
}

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

bool parse_options(int argc, char** argv, Options* o, std::string* error)
{
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                *error = std::string(name) + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "ascii") {
            continue;  // read by ascii_requested
        } else if (a == "--fps") {
            const char* v = value("--fps");
            if (v == nullptr || !parse_positive(v, &o->fps) || o->fps > 1000) {
                *error = "--fps takes a whole number from 1 to 1000";
                return false;
            }
        } else if (a == "--at") {
            const char* v = value("--at");
            if (v == nullptr || !parse_positions(v, &o->at)) {
                *error = "--at takes ORDER:ROW[,ORDER:ROW...]";
                return false;
            }
        } else if (a == "--every") {
            const char* v = value("--every");
            if (v == nullptr || !parse_positive(v, &o->every)) {
                *error = "--every takes a positive whole number";
                return false;
            }
        } else if (a == "--png") {
            const char* v = value("--png");
            if (v == nullptr) {
                return false;
            }
            o->png_dir = v;
        } else if (a == "--pixels") {
            o->pixels = true;
        } else if (a == "--video") {
            const char* v = value("--video");
            if (v == nullptr) {
                return false;
            }
            o->video = v;
        } else if (a == "--wav") {
            const char* v = value("--wav");
            if (v == nullptr) {
                return false;
            }
            o->wav = v;
        } else if (a == "--bench") {
            o->bench = true;
        } else if (a == "--summary") {
            o->summary = true;
        } else {
            *error = "unknown argument: " + a;
            return false;
        }
    }
    if (o->pixels && o->png_dir.empty()) {
        *error = "--pixels goes with --png";
        return false;
    }
    return true;
}

uint64_t now_ns()
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// Position-sorted stills: a frame is taken when the music first reaches each --at position.
struct StillPicker {
    const std::vector<MusicPosition>* at;
    size_t next = 0;

    bool take(MusicPosition p)
    {
        bool hit = false;
        while (next < at->size()) {
            MusicPosition w = (*at)[next];
            if (p.order > w.order || (p.order == w.order && p.row >= w.row)) {
                hit = true;
                ++next;
            } else {
                break;
            }
        }
        return hit;
    }
};

struct WindowStats {
    uint64_t frames = 0;
    uint64_t nonblack = 0;
    uint64_t frames_checksum = 1469598103934665603ull;  // over all of the window's frames
    std::vector<uint64_t> cost_ns;
};

struct Progress {
    bool enabled = isatty(2) != 0;
    uint64_t start_ns = now_ns();
    uint64_t last_draw_ns = 0;

    void draw(uint64_t frame, MusicPosition p, bool final)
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
};

uint64_t percentile(std::vector<uint64_t>& v, double q)
{
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(q * (v.size() - 1) + 0.5);
    return v[i];
}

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

}  // namespace

int main(int argc, char** argv)
{
    Options opt;
    std::string error;
    if (!parse_options(argc, argv, &opt, &error)) {
        std::fprintf(stderr, "tavrin-record: %s\n%s", error.c_str(), USAGE);
        return 2;
    }
    if (ascii_requested(argc, argv)) {
        g_color_mode = false;
    }

    // Start-up exactly as the show: the data folder, loading with its messages, then the music.
    select_data_dir();
    uint64_t t_load = now_ns();
    load_all();
    uint64_t startup_ns = now_ns() - t_load;
    std::printf("\n");
    if (!asset_errors().empty()) {
        for (const std::string& line : asset_errors()) {
            std::fprintf(stderr, "%s\n", line.c_str());
        }
        return 1;
    }
    if (!music_source_open(data_path("tavrin.mo3"), opt.fps, &error)) {
        std::fprintf(stderr, "tavrin-record: %s\n", error.c_str());
        return 1;
    }
    if (!opt.png_dir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(opt.png_dir, ec);
        if (ec) {
            std::fprintf(stderr, "tavrin-record: cannot create %s: %s\n", opt.png_dir.c_str(),
                         ec.message().c_str());
            return 1;
        }
    }

    VideoSink video;
    if (!opt.video.empty() && !video.open(opt.video, CELL_IMAGE_W, CELL_IMAGE_H, opt.fps, &error)) {
        std::fprintf(stderr, "tavrin-record: %s\n", error.c_str());
        return 1;
    }

    use_headless_platform();
    FrameProfile profile{};
    profile.now_ns = now_ns;
    if (opt.bench) {
        g_frame_profile = &profile;
    }

    std::vector<WindowStats> windows(SCHEDULE_COUNT);
    std::vector<uint64_t> snap_ns;
    std::vector<uint64_t> convert_ns;
    std::vector<uint64_t> total_ns;
    std::vector<int16_t> audio;          // the whole show, for --wav
    std::vector<int16_t> frame_audio;    // one frame, for --video
    std::vector<uint8_t> picture;
    const bool keep_audio = !opt.wav.empty();
    StillPicker stills{&opt.at};
    Progress progress;
    uint64_t frame = 0;
    uint64_t show_checksum = 1469598103934665603ull;
    bool ascii_ok = true;
    bool ended = false;
    MusicPosition position{0, 0};
    // Own resident memory at the first and the last presented frame, and the most seen.
    long long memory_first_kb = -1, memory_last_kb = -1, memory_max_kb = -1;

    const uint64_t t_show = now_ns();
    for (;;) {
        frame_audio.clear();
        MusicFrame mf = music_source_next_frame(&frame_audio);
        if (keep_audio) {
            audio.insert(audio.end(), frame_audio.begin(), frame_audio.end());
        }
        if (mf.sync) {
            on_sync_effect();
        }
        position = mf.position;
        g_headless.position = position;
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
            snap_ns.push_back(profile.snap_ns);
            convert_ns.push_back(profile.convert_ns);
            total_ns.push_back(t1 - t0);
        }

        bool still = stills.take(position) || (opt.every > 0 && frame % opt.every == 0);
        if (still && !opt.png_dir.empty()) {
            char name[64];
            std::snprintf(name, sizeof(name), "/frame_%05llu_%02d_%03d.png",
                          static_cast<unsigned long long>(frame), position.order, position.row);
            if (opt.pixels) {
                draw_pixels(g_frame, 8, picture);
            } else {
                draw_cells(g_cells, picture);
            }
            int w = opt.pixels ? FRAME_W * 8 : CELL_IMAGE_W;
            int h = opt.pixels ? FRAME_H * 8 : CELL_IMAGE_H;
            if (!write_png(opt.png_dir + name, w, h, picture, &error)) {
                std::fprintf(stderr, "tavrin-record: %s\n", error.c_str());
                return 1;
            }
        }
        if (video.is_open()) {
            draw_cells(g_cells, picture);
            if (!video.write_frame(picture, frame_audio, &error)) {
                std::fprintf(stderr, "tavrin-record: %s\n", error.c_str());
                return 1;
            }
        }
        ++frame;
        progress.draw(frame, position, false);
        // A show whose music never reaches the end would otherwise run forever.
        if (position.order > END_ORDER + 1 && position.order < 65535) {
            break;
        }
    }
    const uint64_t show_ns = now_ns() - t_show;
    progress.draw(frame, position, true);
    music_source_close();

    if (video.is_open() && !video.close(&error)) {
        std::fprintf(stderr, "tavrin-record: %s\n", error.c_str());
        return 1;
    }
    if (keep_audio && !write_wav(opt.wav, RECORD_SAMPLE_RATE, audio, &error)) {
        std::fprintf(stderr, "tavrin-record: %s\n", error.c_str());
        return 1;
    }

    if (opt.summary) {
        std::printf("end %s %d:%d\n", ended ? "reached" : "missed", position.order, position.row);
        std::printf("frames %llu checksum %016llx ascii_printable %d\n",
                    static_cast<unsigned long long>(frame), static_cast<unsigned long long>(show_checksum),
                    ascii_ok ? 1 : 0);
        std::printf("memory first_kb %lld last_kb %lld max_kb %lld\n", memory_first_kb, memory_last_kb,
                    memory_max_kb);
        for (int i = 0; i < SCHEDULE_COUNT; ++i) {
            const WindowStats& w = windows[i];
            std::printf("window %d %s frames %llu nonblack %llu all %016llx\n", i, SCHEDULE[i].name,
                        static_cast<unsigned long long>(w.frames), static_cast<unsigned long long>(w.nonblack),
                        static_cast<unsigned long long>(w.frames_checksum));
        }
    }
    if (opt.bench) {
        std::printf("%-4s %-14s %8s %10s %10s %10s\n", "row", "scene", "frames", "min us", "median us", "max us");
        for (int i = 0; i < SCHEDULE_COUNT; ++i) {
            std::vector<uint64_t>& v = windows[i].cost_ns;
            std::printf("%-4d %-14s %8zu %10.1f %10.1f %10.1f\n", i + 1, SCHEDULE[i].name, v.size(),
                        percentile(v, 0.0) / 1e3, percentile(v, 0.5) / 1e3, percentile(v, 1.0) / 1e3);
        }
        auto line = [](const char* name, std::vector<uint64_t>& v) {
            std::printf("%-19s %8zu %10.1f %10.1f %10.1f\n", name, v.size(), percentile(v, 0.0) / 1e3,
                        percentile(v, 0.5) / 1e3, percentile(v, 1.0) / 1e3);
        };
        line("snap greys", snap_ns);
        line("conversion", convert_ns);
        line("whole frame", total_ns);
        std::printf("start-up (loading and both tables): %.1f ms\n", startup_ns / 1e6);
        std::printf("show: %llu frames in %.2f s (%.0f frames per second, music rendering included)\n",
                    static_cast<unsigned long long>(frame), show_ns / 1e9, frame / (show_ns / 1e9));
    }
    return ended ? 0 : 1;
}
