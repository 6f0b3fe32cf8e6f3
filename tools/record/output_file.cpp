// Temporary, write, fsync, rename: the POSIX way to replace a file whole.
#include "record/output_file.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <climits>
#include <ctime>
#include <filesystem>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "record/cleanup.h"
#include "shell/arg_parse.h"

namespace fs = std::filesystem;

namespace {

std::atomic<unsigned> g_output_count{0};  // the N of temporary names

constexpr int FIFO_READER_WAIT_MS = 500;  // how long a FIFO's reader may take to come

// Uses the monotonic clock, so setting the system time cannot stretch or cut a wait. 2 s and
// 500000000 ns give 2500.
uint64_t mono_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

// A path as messages show it: whole, unless it is too long to be one.
std::string shown_path(const std::string& path)
{
    return path.size() > PATH_MAX ? shown_value(path) : path;
}

// ENAMETOOLONG can come from one long component in a path still below PATH_MAX, so that error
// always uses the shortened form.
std::string fail_text(const std::string& path, int err)
{
    return "cannot write " + (err == ENAMETOOLONG ? shown_value(path) : shown_path(path)) + ": " + std::strerror(err);
}

// ".STEM.partial-PID-N.EXT" beside target.
std::string temporary_beside(const fs::path& target)
{
    // For out/clip.mp4, process 412 and count 0 this gives out/.clip.partial-412-0.mp4. It lies in
    // the target's own folder because rename cannot cross file systems, and the extension stays
    // last.
    const std::string stem = target.stem().string();
    const std::string ext = target.extension().string();
    const std::string name = "." + (stem.empty() ? target.filename().string() : stem) + ".partial-" +
                             std::to_string(getpid()) + "-" + std::to_string(g_output_count++) + ext;
    return (target.parent_path() / name).string();
}

// The PID in a temporary's name, ".STEM.partial-PID-N.EXT" (a file) or
// ".NAME.partial-PID" (the web page's folder), else 0.
pid_t temporary_owner(const std::string& name)
{
    // Searches from the end, so a stem that itself contains ".partial-" is still read correctly.
    const size_t at = name.rfind(".partial-");
    if (name.empty() || name[0] != '.' || at == std::string::npos || at == 0) {
        return 0;
    }
    // 9 is the length of ".partial-".
    size_t i = at + 9;
    const size_t digits_at = i;
    long long pid = 0;
    // The bound stops the loop before the number can overflow; a value that reaches it is refused
    // below.
    while (i < name.size() && name[i] >= '0' && name[i] <= '9' && pid < 1000000000) {
        pid = pid * 10 + (name[i++] - '0');
    }
    if (i == digits_at || pid <= 0 || pid >= 1000000000) {
        return 0;
    }
    // A name that ends after the PID is the folder form. Otherwise "-N" must follow, then the end
    // or a dot: "-0.mp4" is accepted, "-0x" is not.
    if (i < name.size()) {
        if (name[i++] != '-' || i >= name.size() || name[i] < '0' || name[i] > '9') {
            return 0;
        }
        while (i < name.size() && name[i] >= '0' && name[i] <= '9') {
            ++i;
        }
        if (i < name.size() && name[i] != '.') {
            return 0;
        }
    }
    return static_cast<pid_t>(pid);
}

}  // namespace

void remove_stale_temporaries(const std::string& folder)
{
    static std::vector<std::string> swept;  // each folder once a run
    // Made absolute and normalised so that "out" and "./out" count as the same folder.
    const std::string key = fs::absolute(folder.empty() ? "." : folder).lexically_normal().string();
    for (const std::string& done : swept) {
        if (done == key) {
            return;
        }
    }
    swept.push_back(key);
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(key, ec)) {
        const pid_t owner = temporary_owner(e.path().filename().string());
        // Kept while its process lives (or is another user's, EPERM): only a dead run's are stale.
        if (owner <= 0 || owner == getpid() || ::kill(owner, 0) == 0 || errno != ESRCH) {
            continue;
        }
        std::error_code ignored;
        // Goes one level deep: files and links inside are removed, then the emptied folder. A
        // folder that still holds a subfolder stays, because fs::remove does not delete a
        // non-empty one. Links are removed, not followed.
        if (e.is_directory(ignored) && !e.is_symlink(ignored)) {
            for (const auto& inner : fs::directory_iterator(e.path(), ignored)) {
                if (!inner.is_directory(ignored) || inner.is_symlink(ignored)) {
                    fs::remove(inner.path(), ignored);
                }
            }
        }
        fs::remove(e.path(), ignored);
    }
}

// Drops any unfinished earlier output first, so one object can be used again. Then it takes one of
// three ways: standard output, an existing special file opened in place, or a registered temporary
// that commit renames.
bool OutputFile::create(const std::string& path, std::string* error)
{
    discard();
    path_ = path;
    in_place_ = false;
    if (path == "-") {
        in_place_ = true;
        fd_ = 1;
        return true;
    }
    struct stat st {};
    // Refused now, since otherwise the rename would fail only after all the output was written.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        *error = fail_text(path, EISDIR);
        return false;
    }
    // /dev/stdout and the like lead to whatever the descriptor is, even a regular file.
    const bool special = path.rfind("/dev/", 0) == 0 || path.rfind("/proc/", 0) == 0;
    // Renaming over a device or FIFO would replace it with a plain file, so these are written
    // directly.
    if (::stat(path.c_str(), &st) == 0 && (special || !S_ISREG(st.st_mode))) {
        return open_in_place(path, error);
    }
    // A link to a file is followed, so the link stays and its file is replaced.
    std::error_code ec;
    fs::path target = fs::is_symlink(path, ec) ? fs::weakly_canonical(path, ec) : fs::path(path);
    if (ec) {
        target = path;
    }
    target_ = target.string();
    remove_stale_temporaries(target.parent_path().string());
    // O_EXCL refuses a name that already exists; the counter then gives the next attempt a new
    // one. Any other error ends the loop at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        SignalBlock block;  // the temporary exists only while it is registered
        temp_ = temporary_beside(target);
        slot_ = cleanup_add_file(temp_);
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            return true;
        }
        const int err = errno;
        cleanup_remove(slot_);
        slot_ = -1;
        if (err != EEXIST) {
            temp_.clear();
            *error = fail_text(path, err);
            return false;
        }
    }
    temp_.clear();
    *error = fail_text(path, EEXIST);
    return false;
}

// Never blocks: a FIFO is opened non-blocking, which fails at once while no
// process reads it; a reader that comes within FIFO_READER_WAIT_MS is waited
// for. Once open, the stream blocks as any output does.
bool OutputFile::open_in_place(const std::string& path, std::string* error)
{
    const uint64_t give_up = mono_ms() + FIFO_READER_WAIT_MS;
    for (;;) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        // ENXIO is the only error tried again, with a pause of 50 ms between tries.
        if (fd_ >= 0 || errno != ENXIO || mono_ms() >= give_up) {
            break;
        }
        ::poll(nullptr, 0, 50);
    }
    if (fd_ < 0) {
        // Saved because stat may overwrite errno. If stat fails, st stays zero, neither file type
        // matches, and the general message is used.
        const int err = errno;
        struct stat st {};
        const bool fifo = ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
        *error = err == ENXIO && fifo ? "cannot write " + shown_path(path) + ": no process reads this FIFO"
                 : err == ENXIO && S_ISSOCK(st.st_mode) ? "cannot write " + shown_path(path) + ": a socket cannot be opened as a file"
                                                          : fail_text(path, err);
        return false;
    }
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    in_place_ = true;
    return true;
}

// One call may take only part of the data: if 600 of 1000 bytes are taken, the loop goes on with
// the other 400. A result of 0 is reported as EIO, as the loop might otherwise never end.
bool OutputFile::write(const void* data, size_t size, std::string* error)
{
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_, p, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            *error = fail_text(path_, n < 0 ? errno : EIO);
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// False for everything written in place, which may be a pipe.
bool OutputFile::seekable() const
{
    return fd_ >= 0 && !in_place_;
}

// pwrite does not move the file position, so later calls to write continue where they were. A
// short count is an error here.
bool OutputFile::write_at(long offset, const void* data, size_t size, std::string* error)
{
    const ssize_t n = ::pwrite(fd_, data, size, offset);
    if (n != static_cast<ssize_t>(size)) {
        *error = fail_text(path_, n < 0 ? errno : EIO);
        return false;
    }
    return true;
}

// Syncing and closing come before the rename, so a reported write error leaves the old target
// untouched.
bool OutputFile::commit(bool sync, std::string* error)
{
    if (fd_ < 0) {
        *error = fail_text(path_, EBADF);
        return false;
    }
    if (in_place_) {
        const int fd = fd_;
        // Cleared before closing so that a later discard cannot close the same number again.
        // Descriptor 1 stays open.
        fd_ = -1;
        if (fd != 1 && ::close(fd) != 0) {
            *error = fail_text(path_, errno);
            return false;
        }
        return true;
    }
    int err = 0;
    if (sync && ::fsync(fd_) != 0) {
        err = errno;
    }
    // close can report a delayed write error; an earlier fsync error takes precedence.
    if (::close(fd_) != 0 && err == 0) {
        err = errno;
    }
    fd_ = -1;
    if (err == 0) {
        SignalBlock block;  // renamed and unregistered together
        if (::rename(temp_.c_str(), target_.c_str()) == 0) {
            cleanup_remove(slot_);
            slot_ = -1;
            temp_.clear();
        } else {
            err = errno;
        }
    }
    if (err != 0) {
        *error = fail_text(path_, err);
        // After a failed rename temp_ is still set, so this deletes the temporary and unregisters
        // it.
        discard();
        return false;
    }
    // Makes the rename itself durable. Its result is not checked, as the file is already in place.
    if (sync) {
        sync_folder_of(target_);
    }
    return true;
}

// Does nothing after a successful commit, which leaves no descriptor and no temporary name.
void OutputFile::discard()
{
    if (fd_ >= 0 && fd_ != 1) {
        ::close(fd_);
    }
    fd_ = -1;
    if (!temp_.empty()) {
        SignalBlock block;
        ::unlink(temp_.c_str());
        cleanup_remove(slot_);
    }
    slot_ = -1;
    temp_.clear();
}

// A bare file name has no parent path, so the current folder is synced.
bool sync_folder_of(const std::string& path)
{
    const fs::path parent = fs::path(path).parent_path();
    const int fd = ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}
