// A video file made by ffmpeg: RGB24 frames on its standard input and the
// audio (44100 Hz stereo s16) on a second pipe, fed by a thread of its own so
// neither stream can stall the other. ffmpeg is started with an argument
// vector, never through a shell.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class VideoSink {
public:
    ~VideoSink();
    bool open(const std::string& path, int width, int height, int fps, std::string* error);
    bool is_open() const { return pid_ > 0; }
    // One picture (width * height * 3 bytes) and the audio of the same frame.
    bool write_frame(const std::vector<uint8_t>& rgb, const std::vector<int16_t>& audio,
                     std::string* error);
    // Ends both streams and waits for ffmpeg; false when it failed.
    bool close(std::string* error);

private:
    void audio_loop();

    int pid_ = -1;
    int video_fd_ = -1;
    int audio_fd_ = -1;
    std::thread audio_thread_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::vector<int16_t>> queue_;
    bool closing_ = false;
    bool audio_failed_ = false;
};
