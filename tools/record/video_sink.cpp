// ffmpeg through posix_spawnp with three pipes: pictures on 0, sound on 3,
// messages back on 2.
#include "record/video_sink.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs one ffmpeg child per open sink and turns the way it ends into one error text. open() makes
// the pipes, starts the child and then two threads, one feeding the sound and one draining the
// messages, while the caller's thread writes the pictures. close() and a failed write_frame() both
// go through finish(), which ends the picture stream, reaps the child and joins the threads, so
// is_open() is false afterwards. The threads work on members set before they start, and finish()
// touches the sound and the last line only once they are joined.
extern char** environ;

constexpr size_t LAST_LINE_MAX = 400;  // characters of ffmpeg's last line kept for the message

bool write_all(int fd, const void* data, size_t size)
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
        // A write interrupted by a signal may have taken only part of the data: if 4096 of 6000
        // bytes went, the next turn sends the remaining 1904.
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool spawn_ffmpeg(std::vector<std::string> args, std::initializer_list<std::pair<int, int>> dups, int* pid,
                  std::string* error)
{
    std::vector<char*> argv;
    // The pointers lead into the strings of args, this function's own copy, which stays alive and
    // unchanged until posix_spawnp has returned.
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const auto& [from, to] : dups) {
        posix_spawn_file_actions_adddup2(&actions, from, to);
    }
    pid_t child = -1;
    // posix_spawnp returns its error number instead of setting errno, so the messages below are
    // made from rc.
    const int rc = posix_spawnp(&child, "ffmpeg", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        *error = rc == ENOENT ? "ffmpeg is not installed (Debian package ffmpeg)"
                              : std::string("cannot start ffmpeg: ") + std::strerror(rc);
        return false;
    }
    *pid = child;
    return true;
}

VideoSink::~VideoSink()
{
    // A std::thread destroyed while joinable ends the whole program, so a sink still open has to
    // be finished here; the outcome has no one to go to.
    if (is_open()) {
        std::string ignored;
        close(&ignored);
    }
}

// Must not be called on an open sink: assigning to a running std::thread terminates the program.
// On failure pid_ stays -1 and every pipe end made so far is closed.
bool VideoSink::open(const std::string& path, int width, int height, int fps, std::vector<int16_t> audio,
                     std::string* error)
{
    int video_pipe[2];
    int audio_pipe[2];
    int stderr_pipe[2];
    // Close-on-exec keeps our ends out of the child; if ffmpeg inherited the write end of its own
    // input, it would never see that input end. The copies made by dup2 do not carry the flag.
    if (pipe2(video_pipe, O_CLOEXEC) != 0) {
        *error = "cannot create pipes for ffmpeg";
        return false;
    }
    if (pipe2(audio_pipe, O_CLOEXEC) != 0) {
        ::close(video_pipe[0]);
        ::close(video_pipe[1]);
        *error = "cannot create pipes for ffmpeg";
        return false;
    }
    if (pipe2(stderr_pipe, O_CLOEXEC) != 0) {
        for (int fd : {video_pipe[0], video_pipe[1], audio_pipe[0], audio_pipe[1]}) {
            ::close(fd);
        }
        *error = "cannot create pipes for ffmpeg";
        return false;
    }
    std::signal(SIGPIPE, SIG_IGN);  // a dying ffmpeg is reported by write errors instead

    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string rate = std::to_string(fps);
    // Both inputs are raw with their formats given, so ffmpeg only reads data;
    // no -shortest: the sound is as long as the pictures by construction, and
    // its stream may end long before theirs.
    std::vector<std::string> args = {
        "ffmpeg", "-hide_banner", "-nostats", "-loglevel", "error", "-y",
        "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", size, "-r", rate, "-i", "pipe:0",
        "-f", "s16le", "-ar", "44100", "-ac", "2", "-i", "pipe:3",
        "-map", "0:v", "-map", "1:a",
        "-c:v", "libx264", "-pix_fmt", "yuv420p", "-crf", "18", "-c:a", "aac", "-b:a", "192k",
        "-movflags", "+faststart", path};
    int pid = -1;
    // Started or not, the child's ends are closed here right after. A kept read end would stop our
    // writes from failing once ffmpeg is gone, and a kept message end would leave stderr_loop()
    // waiting for ever.
    const bool started =
        spawn_ffmpeg(std::move(args), {{video_pipe[0], 0}, {audio_pipe[0], 3}, {stderr_pipe[1], 2}}, &pid, error);
    ::close(video_pipe[0]);
    ::close(audio_pipe[0]);
    ::close(stderr_pipe[1]);
    if (!started) {
        ::close(video_pipe[1]);
        ::close(audio_pipe[1]);
        ::close(stderr_pipe[0]);
        return false;
    }
    pid_ = pid;
    video_fd_ = video_pipe[1];
    audio_fd_ = audio_pipe[1];
    stderr_fd_ = stderr_pipe[0];
    audio_ = std::move(audio);
    ffmpeg_gone_ = false;
    last_line_.clear();
    audio_thread_ = std::thread(&VideoSink::audio_loop, this);
    stderr_thread_ = std::thread(&VideoSink::stderr_loop, this);
    return true;
}

// All the sound, then the end of its stream; stops early when ffmpeg is gone.
void VideoSink::audio_loop()
{
    // The result can be dropped: a failed write means ffmpeg no longer reads, and finish() reports
    // that from its exit status. One second of sound is 88200 samples, 176400 bytes.
    write_all(audio_fd_, audio_.data(), audio_.size() * sizeof(int16_t));
    ::close(audio_fd_);
    audio_fd_ = -1;
}

void VideoSink::stderr_loop()
{
    std::string line;
    char buffer[1024];
    for (;;) {
        ssize_t n = ::read(stderr_fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        for (ssize_t i = 0; i < n; ++i) {
            char c = buffer[i];
            if (c == '\n' || c == '\r') {
                // Empty lines are skipped, so with "text\r\n" the '\r' stores "text" and the '\n'
                // does not wipe it out.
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
    // The last message may come without a line end, for example when ffmpeg is killed.
    if (!line.empty()) {
        std::lock_guard<std::mutex> lock(mutex_);
        last_line_ = line;
    }
    ::close(stderr_fd_);
    stderr_fd_ = -1;
    ffmpeg_gone_ = true;
}

// False also closes the sink: finish() has reaped ffmpeg, so no more frames may follow, and a
// later close() returns true because the error was already given here.
bool VideoSink::write_frame(const std::vector<uint8_t>& rgb, std::string* error)
{
    if (!ffmpeg_gone_ && write_all(video_fd_, rgb.data(), rgb.size())) {
        return true;
    }
    std::string failure = finish();
    *error = failure.empty() ? "ffmpeg ended before the video was finished" : failure;
    return false;
}

std::string VideoSink::finish()
{
    // This has to come before the wait: ffmpeg reads pictures until their stream ends, so waitpid
    // would otherwise never return.
    if (video_fd_ >= 0) {
        ::close(video_fd_);
        video_fd_ = -1;
    }
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    // ffmpeg has ended: the sound pipe fails if it was not all taken, and the message pipe is at its end.
    if (audio_thread_.joinable()) {
        audio_thread_.join();
    }
    if (stderr_thread_.joinable()) {
        stderr_thread_.join();
    }
    // Gives the samples' memory back; five minutes of sound take about 53 MB.
    audio_.clear();
    audio_.shrink_to_fit();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        return "";
    }
    std::string how = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                      : WIFSIGNALED(status) ? std::string("signal ") + strsignal(WTERMSIG(status))
                                            : std::string("unknown status");
    std::string failure = "ffmpeg failed (" + how + ")";
    // Read without the mutex, since the thread that writes it has been joined.
    if (!last_line_.empty()) {
        failure += ": " + last_line_;
    }
    return failure;
}

bool VideoSink::close(std::string* error)
{
    if (!is_open()) {
        return true;
    }
    std::string failure = finish();
    if (!failure.empty()) {
        *error = failure;
        return false;
    }
    return true;
}
