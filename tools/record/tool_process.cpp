// fork and exec with a clean signal state and a parent-death signal, and
// ffprobe read through a pipe.
#include "record/tool_process.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "record/cleanup.h"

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

namespace {

// args[0] looked up on PATH as execvp would, in the parent: the child of a
// process with threads may only make async-signal-safe calls before exec.
std::string find_program(const std::string& name)
{
    if (name.find('/') != std::string::npos) {
        return name;
    }
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    for (;;) {
        const size_t colon = dirs.find(':', start);
        std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        if (colon == std::string::npos) {
            return {};
        }
        start = colon + 1;
    }
}

// In the child, between fork and exec: async-signal-safe calls only. Reports
// a failure's errno on report_fd (close on exec, so a successful exec closes it).
[[noreturn]] void child_exec(const char* file, char* const* argv, const std::pair<int, int>* dups, size_t dup_count,
                             pid_t parent, int report_fd)
{
    int err = 0;
    // Dies with the recorder, even by SIGKILL; a parent that died before
    // this call is seen by getppid and the child gives up.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) {
        _exit(127);
    }
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) {
        ::sigaction(sig, &dfl, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Each source first onto a high descriptor, so no target overwrites a source still to come.
    int moved[8];
    for (size_t i = 0; i < dup_count && err == 0; ++i) {
        moved[i] = ::fcntl(dups[i].first, F_DUPFD_CLOEXEC, 64);
        err = moved[i] < 0 ? errno : 0;
    }
    for (size_t i = 0; i < dup_count && err == 0; ++i) {
        err = ::dup2(moved[i], dups[i].second) < 0 ? errno : 0;
    }
    if (err == 0) {
        ::execv(file, argv);
        err = errno;
    }
    ssize_t ignored = ::write(report_fd, &err, sizeof err);
    (void)ignored;
    _exit(127);
}

}  // namespace

bool spawn_tool(std::vector<std::string> args, std::initializer_list<std::pair<int, int>> dups, int* pid,
                std::string* error)
{
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    const std::string file = find_program(args[0]);
    if (file.empty()) {
        *error = args[0] + " is not installed (Debian package ffmpeg)";
        return false;
    }
    const std::vector<std::pair<int, int>> moves(dups);
    if (moves.size() > 8) {
        *error = "cannot start " + args[0] + ": too many descriptors";
        return false;
    }
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        *error = "cannot start " + args[0] + ": " + std::strerror(errno);
        return false;
    }
    const pid_t parent = ::getpid();
    pid_t child = -1;
    {
        SignalBlock block;  // started and registered together
        child = ::fork();
        if (child == 0) {
            // Its own process group: a terminal's Ctrl-C reaches the recorder only.
            ::setpgid(0, 0);
            child_exec(file.c_str(), argv.data(), moves.data(), moves.size(), parent, report[1]);
        }
        if (child > 0) {
            ::setpgid(child, child);  // also here, so the group exists before anyone signals it
            cleanup_add_child(child);
        }
    }
    ::close(report[1]);
    if (child < 0) {
        ::close(report[0]);
        *error = "cannot start " + args[0] + ": " + std::strerror(errno);
        return false;
    }
    int child_errno = 0;
    ssize_t n = 0;
    while ((n = ::read(report[0], &child_errno, sizeof child_errno)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (n > 0) {
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
        cleanup_remove_child(child);
        *error = child_errno == ENOENT ? args[0] + " is not installed (Debian package ffmpeg)"
                                       : "cannot start " + args[0] + ": " + std::strerror(child_errno);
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
    const bool started = spawn_tool({"ffprobe", "-v", "error", "-show_entries", "stream=codec_type,duration",
                                     "-of", "csv=p=0", path},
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

