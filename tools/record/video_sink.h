// A video file made by ffmpeg: RGB24 frames on its standard input, and the
// sound (44100 Hz stereo s16), all of it known before the first frame, on a
// second pipe fed by a thread of its own. Neither writer ever waits for the
// other, so whichever stream ffmpeg reads first, and however far ahead, it
// finds data. ffmpeg's standard error goes to a third thread that keeps its
// last line for the error message. ffmpeg is started with an argument
// vector, never through a shell.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class VideoSink {
public:
    ~VideoSink();
    // Starts ffmpeg on path for width x height frames at fps, with audio the
    // sound of every frame that will be written (interleaved stereo samples).
    bool open(const std::string& path, int width, int height, int fps, std::vector<int16_t> audio,
              std::string* error);
    bool is_open() const { return pid_ > 0; }
    // One picture (width * height * 3 bytes). False, with ffmpeg's last error
    // line in *error, when ffmpeg has ended or stopped reading.
    bool write_frame(const std::vector<uint8_t>& rgb, std::string* error);
    // Ends the video stream and waits for ffmpeg; false when it failed.
    bool close(std::string* error);

private:
    void audio_loop();
    void stderr_loop();
    // Waits for ffmpeg and the threads; the outcome as an error text, empty when it succeeded.
    std::string finish();

    int pid_ = -1;
    int video_fd_ = -1;
    int audio_fd_ = -1;
    int stderr_fd_ = -1;
    std::vector<int16_t> audio_;
    std::thread audio_thread_;
    std::thread stderr_thread_;
    std::atomic<bool> ffmpeg_gone_{false};  // its standard error closed: it has ended
    std::mutex mutex_;
    std::string last_line_;                 // ffmpeg's last non-empty line on standard error
};

// Writes all of data to the pipe or file fd, going on after a signal; false on
// any other error (a closed pipe when SIGPIPE is ignored).
bool write_all(int fd, const void* data, size_t size);

// Starts ffmpeg with args (args[0] is "ffmpeg"; looked up on PATH, no shell),
// each pair's first descriptor duplicated onto its second in the child. False,
// with the reason in *error, when it could not be started.
bool spawn_ffmpeg(std::vector<std::string> args, std::initializer_list<std::pair<int, int>> dups, int* pid,
                  std::string* error);
