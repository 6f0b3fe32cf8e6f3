// posix_spawnp with a clean signal state, and ffprobe read through a pipe.
#include "record/tool_process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "record/cleanup.h"

extern char** environ;

constexpr int PROBE_POLL_MS = 50;  // how often the wait for ffprobe looks at the clock

uint64_t mono_ns()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

std::string exit_text(int status)
{
    return WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
           : WIFSIGNALED(status) ? std::string("signal ") + strsignal(WTERMSIG(status))
                                 : std::string("unknown status");
}

bool spawn_tool(std::vector<std::string> args, std::initializer_list<std::pair<int, int>> dups, int* pid,
                std::string* error)
{
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const auto& [from, to] : dups) {
        posix_spawn_file_actions_adddup2(&actions, from, to);
    }
    // Its own process group (a terminal's Ctrl-C reaches the recorder only),
    // no blocked signals and the default action for those the recorder catches or ignores.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attr, 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) {
        sigaddset(&defaults, sig);
    }
    posix_spawnattr_setsigdefault(&attr, &defaults);
    pid_t child = -1;
    int rc = 0;
    {
        SignalBlock block;  // started and registered together
        rc = posix_spawnp(&child, argv[0], &actions, &attr, argv.data(), environ);
        if (rc == 0) {
            cleanup_add_child(child);
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        *error = rc == ENOENT ? args[0] + " is not installed (Debian package ffmpeg)"
                              : "cannot start " + args[0] + ": " + std::strerror(rc);
        return false;
    }
    *pid = child;
    return true;
}

bool probe_streams(const std::string& path, uint64_t bound_ns, std::string* kinds, std::string* error)
{
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        *error = "cannot create a pipe for ffprobe";
        return false;
    }
    int pid = -1;
    const bool started = spawn_tool({"ffprobe", "-v", "error", "-show_entries", "stream=codec_type", "-of",
                                     "csv=p=0", path},
                                    {{out[1], 1}, {out[1], 2}}, &pid, error);
    ::close(out[1]);
    if (!started) {
        ::close(out[0]);
        return false;
    }
    std::string text;
    const uint64_t start = mono_ns();
    bool late = false;
    for (;;) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, PROBE_POLL_MS) > 0) {
            char buffer[512];
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n == 0 || (n < 0 && errno != EINTR)) {
                break;
            }
            text.append(buffer, static_cast<size_t>(std::max<ssize_t>(n, 0)));
        } else if (mono_ns() - start > bound_ns) {
            ::kill(-pid, SIGKILL);
            late = true;
            break;
        }
    }
    ::close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    cleanup_remove_child(pid);
    if (late || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        while (!text.empty() && text.back() == '\n') {
            text.pop_back();
        }
        const std::string last = text.substr(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
        *error = late ? "ffprobe did not end" : last.empty() ? "ffprobe failed (" + exit_text(status) + ")" : last;
        return false;
    }
    *kinds = text;
    return true;
}

