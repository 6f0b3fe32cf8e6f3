// Helper programs (ffmpeg, ffprobe): started from an argument vector, never
// through a shell, in a process group of their own, and known to
// record/cleanup.h so that an interruption stops them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// Nanoseconds on the monotonic clock.
uint64_t mono_ns();

// "exit status N" or "signal NAME" of a waitpid status.
std::string exit_text(int status);

// Starts args[0] (looked up on PATH, no shell) in a process group of its own
// with default signal handling, each pair's first descriptor duplicated onto
// its second in the child, and registers it with record/cleanup.h. The child
// is killed when the calling thread ends (PR_SET_PDEATHSIG), so a recorder
// killed by SIGKILL takes it along: call from the main thread. False, with
// the reason in *error, when it could not be started.
bool spawn_tool(std::vector<std::string> args, std::initializer_list<std::pair<int, int>> dups, int* pid,
                std::string* error);

// ffprobe's list of the streams in a media file, one a line, each its kind
// and its duration in seconds ("video,2.566667", "audio,N/A") in *kinds; false with its last line in *error when it cannot read
// the file or does not end within bound_ns.
bool probe_streams(const std::string& path, uint64_t bound_ns, std::string* kinds, std::string* error);
