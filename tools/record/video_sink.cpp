// ffmpeg through posix_spawnp with two pipes.
#include "record/video_sink.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

static bool write_all(int fd, const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

VideoSink::~VideoSink()
{
    if (is_open()) {
        std::string ignored;
        close(&ignored);
    }
}

bool VideoSink::open(const std::string& path, int width, int height, int fps, std::string* error)
{
    int video_pipe[2];
    int audio_pipe[2];
    if (pipe2(video_pipe, O_CLOEXEC) != 0 || pipe2(audio_pipe, O_CLOEXEC) != 0) {
        *error = "cannot create pipes for ffmpeg";
        return false;
    }
    std::signal(SIGPIPE, SIG_IGN);  // a dying ffmpeg is reported by write errors instead

    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string rate = std::to_string(fps);
    std::vector<std::string> args = {
        "ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
        "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", size, "-r", rate, "-i", "pipe:0",
        "-f", "s16le", "-ar", "44100", "-ac", "2", "-i", "pipe:3",
        "-c:v", "libx264", "-pix_fmt", "yuv420p", "-crf", "18", "-c:a", "aac", "-b:a", "192k",
        "-shortest", path};
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, video_pipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, audio_pipe[0], 3);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(video_pipe[0]);
    ::close(audio_pipe[0]);
    if (rc != 0) {
        ::close(video_pipe[1]);
        ::close(audio_pipe[1]);
        *error = rc == ENOENT ? "ffmpeg is not installed (Debian package ffmpeg)"
                              : std::string("cannot start ffmpeg: ") + std::strerror(rc);
        return false;
    }
    pid_ = pid;
    video_fd_ = video_pipe[1];
    audio_fd_ = audio_pipe[1];
    audio_thread_ = std::thread(&VideoSink::audio_loop, this);
    return true;
}

void VideoSink::audio_loop()
{
    for (;;) {
        std::vector<int16_t> chunk;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ready_.wait(lock, [this] { return closing_ || !queue_.empty(); });
            if (queue_.empty()) {
                break;
            }
            chunk = std::move(queue_.front());
            queue_.pop_front();
        }
        if (!write_all(audio_fd_, chunk.data(), chunk.size() * sizeof(int16_t))) {
            std::lock_guard<std::mutex> lock(mutex_);
            audio_failed_ = true;
            queue_.clear();
            break;
        }
    }
    ::close(audio_fd_);
    audio_fd_ = -1;
}

bool VideoSink::write_frame(const std::vector<uint8_t>& rgb, const std::vector<int16_t>& audio,
                            std::string* error)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!audio_failed_) {
            queue_.push_back(audio);
        }
    }
    ready_.notify_one();
    if (!write_all(video_fd_, rgb.data(), rgb.size())) {
        *error = "ffmpeg stopped reading the video";
        return false;
    }
    return true;
}

bool VideoSink::close(std::string* error)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
    }
    ready_.notify_one();
    ::close(video_fd_);
    video_fd_ = -1;
    if (audio_thread_.joinable()) {
        audio_thread_.join();
    }
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *error = "ffmpeg failed to write the video";
        return false;
    }
    return true;
}
