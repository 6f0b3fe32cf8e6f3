// The signal handler and its fixed tables. Only async-signal-safe calls in
// on_interrupt: kill, waitpid, unlink, rmdir, write, sigaction, raise.
#include "record/cleanup.h"

#include <atomic>
#include <climits>
#include <cstring>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Removes unfinished outputs and stops child processes when the program is interrupted. Normal
// code registers paths and pids in fixed tables and takes them out again when done; on_interrupt
// walks the tables, kills the children, deletes files and then folders, and ends the process by
// the same signal. The tables are static with atomic flags, so the handler needs neither
// allocation nor a lock.
constexpr int CLEANUP_SLOTS = 32;   // outputs and web files: a dozen at most at once
constexpr int CLEANUP_CHILDREN = 4; // ffmpeg and ffprobe: one at a time

struct CleanupSlot {
    std::atomic<bool> used{false};
    char path[PATH_MAX];
    // Only the pointer is kept: the list must end in null and outlive the slot's use.
    const char* const* names;  // a folder's files, null for a file
};

CleanupSlot g_cleanup_slots[CLEANUP_SLOTS];
std::atomic<pid_t> g_cleanup_children[CLEANUP_CHILDREN];
bool g_cleanup_stderr_terminal = false;  // a progress bar may be mid-line

const int INTERRUPTS[] = {SIGINT, SIGTERM, SIGHUP};

void say(const char* text)
{
    ssize_t ignored = ::write(2, text, std::strlen(text));
    (void)ignored;
}

// Deletes the listed names and then the folder. rmdir fails on a folder that is not empty, so a
// file not in the list keeps it in place.
void remove_slot(const CleanupSlot& slot)
{
    if (slot.names == nullptr) {
        ::unlink(slot.path);
        return;
    }
    char file[PATH_MAX];
    const size_t dir_len = std::strlen(slot.path);
    for (const char* const* name = slot.names; *name != nullptr; ++name) {
        const size_t name_len = std::strlen(*name);
        if (dir_len + 1 + name_len < sizeof file) {
            std::memcpy(file, slot.path, dir_len);
            file[dir_len] = '/';
            std::memcpy(file + dir_len + 1, *name, name_len + 1);
            ::unlink(file);
        }
    }
    ::rmdir(slot.path);
}

void on_interrupt(int sig)
{
    for (std::atomic<pid_t>& child : g_cleanup_children) {
        const pid_t pid = child.load();
        // Free entries hold 0, and kill with 0 would hit our own process group. The negative pid
        // addresses the child's group, so a child must lead its own.
        if (pid > 0) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);  // gone before its output is removed
        }
    }
    // Files first: a folder's temporaries lie inside it.
    for (int pass = 0; pass < 2; ++pass) {
        for (const CleanupSlot& slot : g_cleanup_slots) {
            if (slot.used.load() && (slot.names != nullptr) == (pass == 1)) {
                remove_slot(slot);
            }
        }
    }
    say(g_cleanup_stderr_terminal ? "\ntavrin-record: " : "tavrin-record: ");
    say(sig == SIGINT ? "interrupted (SIGINT)" : sig == SIGTERM ? "terminated (SIGTERM)" : "hung up (SIGHUP)");
    say(", unfinished files removed\n");
    // Restores the default action and raises sig again, so the parent sees a death by signal. sig
    // is blocked while its handler runs, so it must be unblocked for raise to take effect here.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
}

// Returns the slot's index, or -1 if the path is too long or the table is full.
int add_slot(const std::string& path, const char* const* names)
{
    if (path.size() >= PATH_MAX) {
        return -1;
    }
    SignalBlock block;
    for (int i = 0; i < CLEANUP_SLOTS; ++i) {
        CleanupSlot& slot = g_cleanup_slots[i];
        if (!slot.used.load()) {
            std::memcpy(slot.path, path.c_str(), path.size() + 1);
            slot.names = names;
            // Set last, so the handler finds path and names complete once used is true.
            slot.used.store(true);
            return i;
        }
    }
    return -1;
}

}  // namespace

void cleanup_install()
{
    g_cleanup_stderr_terminal = isatty(2) != 0;
    struct sigaction sa {};
    sa.sa_handler = on_interrupt;
    sigemptyset(&sa.sa_mask);
    for (int sig : INTERRUPTS) {
        sigaddset(&sa.sa_mask, sig);  // one cleanup at a time
    }
    for (int sig : INTERRUPTS) {
        sigaction(sig, &sa, nullptr);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // With these ignored, a write to a closed pipe or past the size limit returns an error instead
    // of ending the process.
    sigaction(SIGPIPE, &ignore, nullptr);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

int cleanup_add_file(const std::string& path)
{
    return add_slot(path, nullptr);
}

int cleanup_add_folder(const std::string& path, const char* const* names)
{
    return add_slot(path, names);
}

// Ends the registration without deleting anything. A -1 from a failed add is ignored.
void cleanup_remove(int slot)
{
    if (slot >= 0 && slot < CLEANUP_SLOTS) {
        g_cleanup_slots[slot].used.store(false);
    }
}

void cleanup_add_child(pid_t pid)
{
    for (std::atomic<pid_t>& child : g_cleanup_children) {
        // Reset for each entry, because a failed exchange overwrites it with the value found.
        pid_t free = 0;
        if (child.compare_exchange_strong(free, pid)) {
            return;
        }
    }
}

void cleanup_remove_child(pid_t pid)
{
    for (std::atomic<pid_t>& child : g_cleanup_children) {
        pid_t mine = pid;
        child.compare_exchange_strong(mine, 0);
    }
}

// Holds the three signals back from the calling thread; one that arrives meanwhile is delivered
// after the mask is restored. Restoring old_ rather than unblocking lets blocks nest.
SignalBlock::SignalBlock()
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : INTERRUPTS) {
        sigaddset(&set, sig);
    }
    pthread_sigmask(SIG_BLOCK, &set, &old_);
}

SignalBlock::~SignalBlock()
{
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}
