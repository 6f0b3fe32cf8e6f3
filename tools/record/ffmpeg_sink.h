// ffmpeg writing a file from pipes: for a video, RGB24 pictures on its
// standard input and the sound (44100 Hz stereo s16, all of it known before
// the first picture) on a second pipe; for the web page's music, the sound
// alone on its standard input. The sound is fed by a thread of its own, so
// neither writer waits for the other whichever stream ffmpeg reads first.
// ffmpeg's standard error goes to a third thread that keeps its last line for
// the error message. ffmpeg runs from an argument vector (no shell) in a
// process group of its own, so only the recorder stops it, and dies with the
// recorder (record/tool_process.h). No wait outlasts the stall time: ffmpeg's
// end is polled, its group killed once it ended, its message pipe drained for
// a moment and then let go, whoever else holds it.
// A watchdog: while the recorder waits for ffmpeg (a picture it does not
// take, or its end), ffmpeg must take input on either pipe or grow its output
// at least every stall_seconds, else it is killed and the run fails. After it
// exits 0 the output must be non-empty and read back by ffprobe, with each
// stream as long as what it was given (within a frame, or an audio packet).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// An MP4 is finished by seeking back into it: its path must be a regular
// file or none yet, not standard output, a FIFO or a device. False with one
// line in *error.
bool video_path_usable(const std::string& path, std::string* error);

class FfmpegSink {
public:
    ~FfmpegSink();  // an ffmpeg not closed is killed
    // ffmpeg writes write_path (a temporary, see record/output_file.h);
    // messages name shown_path. audio: the sound of every frame that will be
    // written, interleaved stereo samples.
    bool open_video(const std::string& write_path, const std::string& shown_path, int width, int height, int fps,
                    std::vector<int16_t> audio, int stall_seconds, std::string* error);
    // The sound alone as Ogg Opus at 128 kbit/s.
    bool open_music(const std::string& write_path, const std::string& shown_path, int sample_rate,
                    std::vector<int16_t> audio, int stall_seconds, std::string* error);
    bool is_open() const { return pid_ > 0; }
    // One picture (width * height * 3 bytes). False, with the reason in
    // *error, when ffmpeg has ended, failed or stalled.
    bool write_frame(const std::vector<uint8_t>& rgb, std::string* error);
    // Ends the input, waits for ffmpeg and checks its output; false when any of it failed.
    bool close(std::string* error);

private:
    bool start(std::vector<std::string> args, bool pictures, std::vector<int16_t> audio, std::string* error);
    void audio_loop();
    void stderr_loop();
    bool stalled(uint64_t waiting_since_ns) const;
    std::string stall_text() const;
    // Waits for ffmpeg (killing it first when kill_now) and the threads; the
    // outcome as an error text, empty when it exited 0.
    std::string finish(bool kill_now);

    std::string path_;                 // what ffmpeg writes
    std::string shown_;                // its name in messages
    std::vector<std::string> streams_; // what ffprobe must find in it
    int fps_ = 0;                      // the pictures' rate; 0 for the sound alone
    uint64_t frames_written_ = 0;      // whole pictures ffmpeg took
    double audio_seconds_ = 0;         // how long the sound given is
    uint64_t stall_ns_ = 0;
    int pid_ = -1;
    int video_fd_ = -1;
    int audio_fd_ = -1;
    int stderr_fd_ = -1;
    std::vector<int16_t> audio_;
    std::thread audio_thread_;
    std::thread stderr_thread_;
    std::atomic<bool> stop_{false};          // the sound thread gives up
    std::atomic<bool> audio_done_{false};    // ffmpeg took all the sound
    std::atomic<uint64_t> progress_ns_{0};   // when ffmpeg last took input or grew its output
    std::atomic<uint64_t> stderr_deadline_ns_{0};  // the message thread stops by then (0: not yet)
    std::mutex mutex_;
    std::string last_line_;                  // ffmpeg's last non-empty line on standard error
};
