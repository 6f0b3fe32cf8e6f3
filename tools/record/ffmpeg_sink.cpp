// ffmpeg through posix_spawnp with non-blocking pipes on the recorder's side,
// so every wait for it is a poll that can time out.
#include "record/ffmpeg_sink.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "record/cleanup.h"
#include "record/tool_process.h"

namespace {

constexpr size_t LAST_LINE_MAX = 400;  // characters of ffmpeg's last line kept for the message
constexpr int POLL_MS = 50;            // how often a wait looks at the clock and at ffmpeg
// An encoder's last packet may pad or cut the sound by up to one AAC frame
// (1024 samples, 23 ms): a stream this close to its length is whole.
constexpr double DURATION_SLACK_S = 1024.0 / 44100.0 + 0.001;
constexpr uint64_t STDERR_DRAIN_NS = 1000000000ull;  // the most ffmpeg's messages are read after it ended

// Three pipes, the recorder's ends (write, write, read) non-blocking; all close on exec.
bool make_pipes(int (*pipes)[2], int count)
{
    for (int i = 0; i < count; ++i) {
        if (pipe2(pipes[i], O_CLOEXEC) != 0) {
            for (int j = 0; j < i; ++j) {
                ::close(pipes[j][0]);
                ::close(pipes[j][1]);
            }
            return false;
        }
    }
    return true;
}

void set_nonblocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

}  // namespace

bool video_path_usable(const std::string& path, std::string* error)
{
    struct stat st {};
    const bool special = path == "-" || path.rfind("/dev/", 0) == 0 || path.rfind("/proc/", 0) == 0;
    if (special || (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))) {
        *error = "cannot write " + (path == "-" ? std::string("a video to standard output") : path) +
                 ": an MP4 video needs a regular file (ffmpeg goes back into it to finish it)";
        return false;
    }
    return true;
}

FfmpegSink::~FfmpegSink()
{
    if (is_open()) {
        finish(true);
    }
}

bool FfmpegSink::open_video(const std::string& write_path, const std::string& shown_path, int width, int height,
                            int fps, std::vector<int16_t> audio, int stall_seconds, std::string* error)
{
    path_ = write_path;
    shown_ = shown_path;
    streams_ = {"video", "audio"};
    fps_ = fps;
    audio_seconds_ = static_cast<double>(audio.size() / 2) / 44100.0;
    stall_ns_ = static_cast<uint64_t>(stall_seconds) * 1000000000ull;
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    // Both inputs are raw with their formats given, so ffmpeg only reads data;
    // no -shortest: the sound is as long as the pictures by construction, and
    // its stream may end long before theirs.
    return start({"ffmpeg", "-hide_banner", "-nostats", "-loglevel", "error", "-y",
                  "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", size, "-r", std::to_string(fps), "-i", "pipe:0",
                  "-f", "s16le", "-ar", "44100", "-ac", "2", "-i", "pipe:3",
                  "-map", "0:v", "-map", "1:a",
                  "-c:v", "libx264", "-pix_fmt", "yuv420p", "-crf", "18", "-c:a", "aac", "-b:a", "192k",
                  "-movflags", "+faststart", write_path},
                 true, std::move(audio), error);
}

bool FfmpegSink::open_music(const std::string& write_path, const std::string& shown_path, int sample_rate,
                            std::vector<int16_t> audio, int stall_seconds, std::string* error)
{
    path_ = write_path;
    shown_ = shown_path;
    streams_ = {"audio"};
    fps_ = 0;
    audio_seconds_ = static_cast<double>(audio.size() / 2) / sample_rate;
    stall_ns_ = static_cast<uint64_t>(stall_seconds) * 1000000000ull;
    return start({"ffmpeg", "-hide_banner", "-nostats", "-loglevel", "error", "-y",
                  "-f", "s16le", "-ar", std::to_string(sample_rate), "-ac", "2", "-i", "pipe:0",
                  "-c:a", "libopus", "-b:a", "128k", write_path},
                 false, std::move(audio), error);
}

bool FfmpegSink::start(std::vector<std::string> args, bool pictures, std::vector<int16_t> audio,
                       std::string* error)
{
    int pipes[3][2];  // pictures, sound, messages
    if (!make_pipes(pipes, 3)) {
        *error = "cannot create pipes for ffmpeg";
        return false;
    }
    int pid = -1;
    const bool started =
        pictures ? spawn_tool(std::move(args), {{pipes[0][0], 0}, {pipes[1][0], 3}, {pipes[2][1], 2}}, &pid, error)
                 : spawn_tool(std::move(args), {{pipes[1][0], 0}, {pipes[2][1], 2}}, &pid, error);
    ::close(pipes[0][0]);
    ::close(pipes[1][0]);
    ::close(pipes[2][1]);
    if (!started) {
        ::close(pipes[0][1]);
        ::close(pipes[1][1]);
        ::close(pipes[2][0]);
        return false;
    }
    if (!pictures) {
        ::close(pipes[0][1]);
        pipes[0][1] = -1;
    } else {
        set_nonblocking(pipes[0][1]);
    }
    set_nonblocking(pipes[1][1]);
    pid_ = pid;
    video_fd_ = pipes[0][1];
    audio_fd_ = pipes[1][1];
    stderr_fd_ = pipes[2][0];
    set_nonblocking(stderr_fd_);
    stderr_deadline_ns_ = 0;
    audio_ = std::move(audio);
    stop_ = false;
    audio_done_ = false;
    frames_written_ = 0;
    progress_ns_ = mono_ns();
    last_line_.clear();
    SignalBlock block;  // the threads inherit it: signals are handled on the main thread
    audio_thread_ = std::thread(&FfmpegSink::audio_loop, this);
    stderr_thread_ = std::thread(&FfmpegSink::stderr_loop, this);
    return true;
}

// All the sound, then the end of its stream; stops early when ffmpeg is gone.
void FfmpegSink::audio_loop()
{
    const auto* p = reinterpret_cast<const uint8_t*>(audio_.data());
    size_t left = audio_.size() * sizeof(int16_t);
    while (left > 0 && !stop_) {
        const ssize_t n = ::write(audio_fd_, p, left);
        if (n > 0) {
            progress_ns_ = mono_ns();
            p += n;
            left -= static_cast<size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            pollfd pfd{audio_fd_, POLLOUT, 0};
            poll(&pfd, 1, POLL_MS);
        } else if (!(n < 0 && errno == EINTR)) {
            break;  // ffmpeg closed the pipe or ended
        }
    }
    audio_done_ = left == 0;
    ::close(audio_fd_);
    audio_fd_ = -1;
}

// Reads until the end of the pipe, or, once ffmpeg is gone, until the drain
// deadline: a process ffmpeg left behind may hold the pipe open for good.
void FfmpegSink::stderr_loop()
{
    std::string line;
    char buffer[1024];
    for (;;) {
        pollfd pfd{stderr_fd_, POLLIN, 0};
        if (::poll(&pfd, 1, POLL_MS) == 0) {
            const uint64_t deadline = stderr_deadline_ns_.load();
            if (deadline != 0 && mono_ns() >= deadline) {
                break;
            }
            continue;
        }
        const ssize_t n = ::read(stderr_fd_, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        for (ssize_t i = 0; i < n; ++i) {
            const char c = buffer[i];
            if (c == '\n' || c == '\r') {
                if (!line.empty()) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    last_line_ = line;
                }
                line.clear();
            } else if (line.size() < LAST_LINE_MAX) {
                line += c;
            }
        }
    }
    if (!line.empty()) {
        std::lock_guard<std::mutex> lock(mutex_);
        last_line_ = line;
    }
    ::close(stderr_fd_);
    stderr_fd_ = -1;
}

bool FfmpegSink::stalled(uint64_t waiting_since_ns) const
{
    return mono_ns() - std::max(progress_ns_.load(), waiting_since_ns) > stall_ns_;
}

std::string FfmpegSink::stall_text() const
{
    return "ffmpeg took no input and wrote nothing for " + std::to_string(stall_ns_ / 1000000000ull) +
           " s; stopped it (see --ffmpeg-timeout)";
}

bool FfmpegSink::write_frame(const std::vector<uint8_t>& rgb, std::string* error)
{
    const uint64_t since = mono_ns();
    const uint8_t* p = rgb.data();
    size_t left = rgb.size();
    while (left > 0) {
        const ssize_t n = ::write(video_fd_, p, left);
        if (n > 0) {
            progress_ns_ = mono_ns();
            p += n;
            left -= static_cast<size_t>(n);
            frames_written_ += left == 0 ? 1 : 0;
        } else if (n < 0 && errno == EAGAIN && !stalled(since)) {
            pollfd pfd{video_fd_, POLLOUT, 0};
            poll(&pfd, 1, POLL_MS);
        } else if (n < 0 && errno == EAGAIN) {
            finish(true);
            *error = stall_text();
            return false;
        } else if (!(n < 0 && errno == EINTR)) {
            const std::string failure = finish(false);  // it has ended: its status tells why
            *error = failure.empty() ? "ffmpeg ended before the video was finished" : failure;
            return false;
        }
    }
    return true;
}

std::string FfmpegSink::finish(bool kill_now)
{
    if (video_fd_ >= 0) {
        ::close(video_fd_);  // the end of the pictures
        video_fd_ = -1;
    }
    if (kill_now) {
        ::kill(-pid_, SIGKILL);
    }
    const uint64_t since = mono_ns();
    off_t size = -1;
    int status = 0;
    bool stuck = false;
    for (;;) {
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_ || (r < 0 && errno != EINTR)) {
            break;
        }
        struct stat st {};
        if (::stat(path_.c_str(), &st) == 0 && st.st_size != size) {
            size = st.st_size;
            progress_ns_ = mono_ns();
        }
        if (!stuck && stalled(since)) {
            ::kill(-pid_, SIGKILL);
            stuck = true;
        }
        poll(nullptr, 0, POLL_MS);
    }
    // Whatever ffmpeg left in its group goes with it; its message pipe gets
    // a moment to drain, never more than the stall time.
    ::kill(-pid_, SIGKILL);
    cleanup_remove_child(pid_);
    pid_ = -1;
    stderr_deadline_ns_ = mono_ns() + std::min<uint64_t>(stall_ns_, STDERR_DRAIN_NS);
    stop_ = true;
    // ffmpeg has ended: the sound thread gives up, and the message pipe is at its end.
    audio_thread_.join();
    stderr_thread_.join();
    audio_.clear();
    audio_.shrink_to_fit();
    if (stuck) {
        return stall_text();
    }
    if (kill_now || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
        return "";
    }
    std::string failure = "ffmpeg failed (" + exit_text(status) + ")";
    if (!last_line_.empty()) {
        failure += ": " + last_line_;
    }
    return failure;
}

bool FfmpegSink::close(std::string* error)
{
    if (!is_open()) {
        return true;
    }
    const std::string failure = finish(false);
    if (!failure.empty()) {
        *error = failure;
        return false;
    }
    if (!audio_done_) {
        *error = "ffmpeg ended before it took all the sound";
        return false;
    }
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0 || st.st_size == 0) {
        *error = "ffmpeg ended without writing " + shown_;
        return false;
    }
    std::string kinds;
    std::string why;
    if (!probe_streams(path_, stall_ns_, &kinds, &why)) {
        *error = "ffmpeg's " + shown_ + " does not read back: " + why;
        return false;
    }
    for (const std::string& kind : streams_) {
        if (kinds.find(kind) == std::string::npos) {
            *error = "ffmpeg's " + shown_ + " has no " + kind + " stream";
            return false;
        }
    }
    // Each stream as long as what it was given: the pictures' frames, all of the sound.
    const double expected[2] = {static_cast<double>(frames_written_) / fps_, audio_seconds_};
    const double tolerance = std::max(fps_ > 0 ? 1.0 / fps_ : 0.0, DURATION_SLACK_S);
    std::istringstream lines(kinds);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t comma = line.find(',');
        const std::string kind = line.substr(0, comma);
        const bool video = kind == "video";
        if ((!video && kind != "audio") || (video && fps_ <= 0) || comma == std::string::npos) {
            continue;
        }
        char* end = nullptr;
        const std::string number = line.substr(comma + 1);
        const double seconds = std::strtod(number.c_str(), &end);
        if (end == number.c_str()) {
            continue;  // "N/A": a container that does not say
        }
        const double want = expected[video ? 0 : 1];
        if (std::fabs(seconds - want) > tolerance) {
            char text[160];
            std::snprintf(text, sizeof text, ": its %s stream is %.3f s long, not the %.3f s asked for", kind.c_str(),
                          seconds, want);
            *error = "ffmpeg's " + shown_ + text;
            return false;
        }
    }
    return true;
}
