// What an interruption takes away: the recorder's unfinished files, its
// temporary web folder and its ffmpeg. INT, TERM and HUP stop ffmpeg, remove
// every registered path, print one line and end the recorder by the same
// signal; PIPE and XFSZ are ignored so that a closed pipe or a file size limit
// is a write error with a message. Owns g_cleanup_* (fixed slots, no
// allocation, so the handler needs nothing but system calls).
#pragma once

#include <csignal>
#include <string>

#include <sys/types.h>

// Installs the handlers. Once, before the first output is created.
void cleanup_install();

// A file to remove on a signal (an unfinished temporary); returns its slot,
// -1 when every slot is taken (the file is then only removed on errors).
int cleanup_add_file(const std::string& path);
// A temporary folder holding at most the files named in names (a null-ended
// list): on a signal those files and then the folder are removed.
int cleanup_add_folder(const std::string& path, const char* const* names);
void cleanup_remove(int slot);

// A child in a process group of its own (pid == its group): on a signal the
// whole group is killed and the child reaped before any file is removed.
void cleanup_add_child(pid_t pid);
void cleanup_remove_child(pid_t pid);

// Holds INT, TERM and HUP on this thread while a file or child is created
// and registered (or renamed and unregistered), so a signal sees each
// either before or after, never between. Threads started inside inherit the
// block, so the handler only ever runs on the main thread.
class SignalBlock {
public:
    SignalBlock();
    ~SignalBlock();
    SignalBlock(const SignalBlock&) = delete;
    SignalBlock& operator=(const SignalBlock&) = delete;

private:
    sigset_t old_;
};
