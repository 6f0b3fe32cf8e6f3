// Web page export: the page text and the player's files copied as they are,
// the music encoded by ffmpeg reading raw samples from a pipe.
#include "record/web_export.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "record/video_sink.h"

namespace {

// Where the build put the player (TAVRIN_WEB_PLAYER_DIR, empty when built without npm).
const char* player_dir()
{
    return TAVRIN_WEB_PLAYER_DIR;
}

const char* const PLAYER_FILES[] = {"asciinema-player.min.js", "asciinema-player.css"};

bool write_text(const std::filesystem::path& path, const std::string& text, std::string* error)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f != nullptr && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (f != nullptr && std::fclose(f) != 0) {
        ok = false;
    }
    if (!ok) {
        *error = "cannot write " + path.string() + ": " + std::strerror(errno);
    }
    return ok;
}

void replace_all(std::string* text, const std::string& from, const std::string& to)
{
    for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at + to.size())) {
        text->replace(at, from.size(), to);
    }
}

// ffmpeg: raw samples on its standard input to Ogg Opus at path.
bool encode_music(const std::string& path, const std::vector<int16_t>& audio, int sample_rate,
                  std::string* error)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        *error = "cannot create a pipe for ffmpeg";
        return false;
    }
    std::signal(SIGPIPE, SIG_IGN);  // a dying ffmpeg shows as a write error
    std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
                                     "-f", "s16le", "-ar", std::to_string(sample_rate), "-ac", "2",
                                     "-i", "pipe:0", "-c:a", "libopus", "-b:a", "128k", path};
    int pid = -1;
    const bool started = spawn_ffmpeg(std::move(args), {{fds[0], 0}}, &pid, error);
    ::close(fds[0]);
    if (!started) {
        ::close(fds[1]);
        return false;
    }
    const bool written = write_all(fds[1], audio.data(), audio.size() * sizeof(int16_t));
    ::close(fds[1]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!written || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *error = "ffmpeg could not write " + path;
        return false;
    }
    return true;
}

}  // namespace

bool web_export_prepare(const std::string& dir, std::string* error)
{
    if (player_dir()[0] == '\0') {
        *error = "--web: this recorder was built without the web player (npm was not found at build time)";
        return false;
    }
    for (const char* name : PLAYER_FILES) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(std::filesystem::path(player_dir()) / name, ec)) {
            *error = std::string("--web: the web player is missing: ") + player_dir() + "/" + name;
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        *error = "cannot create " + dir + ": " + ec.message();
        return false;
    }
    return true;
}

bool web_export_finish(const std::string& dir, int cols, int rows, const std::vector<int16_t>& audio,
                       int sample_rate, std::string* error)
{
    const std::filesystem::path out(dir);
    std::string page = WEB_PAGE;
    replace_all(&page, "@COLS@", std::to_string(cols));
    replace_all(&page, "@ROWS@", std::to_string(rows));
    if (!write_text(out / "index.html", page, error)) {
        return false;
    }
    for (const char* name : PLAYER_FILES) {
        std::error_code ec;
        std::filesystem::copy_file(std::filesystem::path(player_dir()) / name, out / name,
                                   std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) {
            *error = "cannot write " + (out / name).string() + ": " + ec.message();
            return false;
        }
    }
    return encode_music((out / WEB_MUSIC_FILE).string(), audio, sample_rate, error);
}
