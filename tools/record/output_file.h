// One output file, whole or absent: written under a temporary name beside its
// final one (".STEM.partial-PID-N.EXT", the extension kept for ffmpeg) and
// renamed only when complete and on disk. An output not committed is removed
// (on a signal by record/cleanup.h, else by the destructor), so the final
// name keeps what it held before. "-" is standard output; an existing path
// that is not a regular file (a FIFO, a device), or one under /dev or /proc
// (/dev/stdout), is written in place as a stream, opened without blocking: a
// FIFO nobody reads is an error within half a second.
#pragma once

#include <cstddef>
#include <string>

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile() { discard(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the temporary now, so an output that cannot be written shows
    // before any work: false with "cannot write PATH: reason" in *error.
    bool create(const std::string& path, std::string* error);
    bool is_open() const { return fd_ >= 0; }
    // The final name, for messages.
    const std::string& path() const { return path_; }
    // Where the bytes go, for a writer that opens the file itself (ffmpeg, the PNG writer).
    const std::string& write_path() const { return in_place_ ? path_ : temp_; }

    bool write(const void* data, size_t size, std::string* error);
    // Whether bytes already written can be rewritten (a temporary, not a stream).
    bool seekable() const;
    // Rewrites size bytes at offset (an earlier header's sizes).
    bool write_at(long offset, const void* data, size_t size, std::string* error);
    // Flushes (fsync when sync), closes and renames to the final name; on a
    // failure the temporary is removed and *error names the final path.
    bool commit(bool sync, std::string* error);
    // Closes and removes the temporary; nothing when committed or never created.
    void discard();

private:
    bool open_in_place(const std::string& path, std::string* error);

    std::string path_;
    std::string temp_;
    std::string target_;     // what is renamed over: path_ with symbolic links followed
    int fd_ = -1;
    bool in_place_ = false;  // standard output or a device: no temporary
    int slot_ = -1;          // record/cleanup.h
};

// The folder of path (".", for a bare name), fsynced so a rename in it is on
// disk; false is ignored by callers, as the file itself is already complete.
bool sync_folder_of(const std::string& path);

// Removes the temporaries in folder (files ".STEM.partial-PID-N.EXT", the web
// page's folders ".NAME.partial-PID") whose process is gone: what a recorder
// killed by SIGKILL left. Each folder once a run; the first output created
// in a folder does it.
void remove_stale_temporaries(const std::string& folder);
