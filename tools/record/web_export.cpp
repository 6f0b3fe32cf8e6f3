// Web page export: the page text and the player's files copied as they are,
// the music encoded by ffmpeg reading raw samples from a pipe, all into a
// temporary folder that becomes the asked-for one at the end.
#include "record/web_export.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/program_path.h"
#include "record/cleanup.h"
#include "record/ffmpeg_sink.h"
#include "record/output_file.h"

namespace fs = std::filesystem;

namespace {

// These names must also stand in WEB_FILES, which drives both the cleanup and the move into an
// existing folder.
const char* const PLAYER_FILES[] = {"asciinema-player.min.js", "asciinema-player.css"};
// Every file the folder holds, for the cleanup of an interrupted run.
const char* const WEB_FILES[] = {"index.html", WEB_CAST_FILE, WEB_MUSIC_FILE, "asciinema-player.min.js",
                                 "asciinema-player.css", nullptr};

// The search goes on behind the inserted text, so a replacement that contains from is not replaced
// again. from must not be empty: it would match at every step and the loop would not end.
void replace_all(std::string* text, const std::string& from, const std::string& to)
{
    for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at + to.size())) {
        text->replace(at, from.size(), to);
    }
}

bool write_whole(const fs::path& path, const std::string& bytes, std::string* error)
{
    OutputFile out;
    return out.create(path.string(), error) && out.write(bytes.data(), bytes.size(), error) &&
           out.commit(true, error);
}

// The player's folder beside the program, or empty with the places looked at in *error.
std::string find_player(std::string* error)
{
    const fs::path program(program_path());
    std::string looked;
    for (const char* relative : WEB_PLAYER_DIRS) {
        // For a program in /usr/bin the second entry becomes /usr/share/tavrin/web-player, which
        // also reads better in the error message.
        const fs::path dir = (program.parent_path() / relative).lexically_normal();
        bool complete = !program.empty();
        for (const char* name : PLAYER_FILES) {
            // With an error code the check does not throw; a folder that is missing or unreadable
            // just counts as incomplete.
            std::error_code ec;
            complete = complete && fs::is_regular_file(dir / name, ec);
        }
        if (complete) {
            return dir.string();
        }
        looked += (looked.empty() ? "" : " or ") + dir.string();
    }
    *error = TAVRIN_WEB_PLAYER ? "--web-cast: the web player is missing (looked in " + looked + ")"
                               : "--web: this recorder was built without the web player (npm was not found at "
                                 "build time)";
    return {};
}

}  // namespace

WebExport::~WebExport()
{
    // build_ is set only between a successful prepare() and a successful finish(), so a finished
    // folder is never removed here.
    if (build_.empty()) {
        return;
    }
    SignalBlock block;
    std::error_code ec;
    fs::remove_all(build_, ec);
    cleanup_remove(slot_);
}

bool WebExport::prepare(const std::string& dir, std::string* error)
{
    player_ = find_player(error);
    if (player_.empty()) {
        return false;
    }
    dir_ = dir;
    struct stat st {};
    // stat follows links, so a link to a folder counts as an existing folder. Any failure counts
    // as "not there", and mkdir below then reports what is wrong.
    existed_ = ::stat(dir.c_str(), &st) == 0;
    if (existed_ && !S_ISDIR(st.st_mode)) {
        *error = "cannot create " + dir + ": " + std::strerror(ENOTDIR);
        return false;
    }
    // A new folder is built beside where it goes, an existing one's files inside it.
    fs::path where = fs::path(dir).lexically_normal();
    // A path such as "out/web/" ends in an empty name; its parent path is "out/web", whose last
    // part can be used.
    if (!where.has_filename()) {
        where = where.parent_path();
    }
    std::string name = ".";
    // With process 123, a new "out/web" is built as "out/.web.partial-123", an existing one in
    // "out/web/.tavrin-web.partial-123". Either way it lies next to its target, which lets
    // finish() move it by rename.
    name += existed_ ? std::string("tavrin-web") : where.filename().string();
    name += ".partial-";
    name += std::to_string(getpid());
    const fs::path build = existed_ ? where / name : where.parent_path() / name;
    remove_stale_temporaries(build.parent_path().string());
    SignalBlock block;  // created and registered together
    if (::mkdir(build.c_str(), 0777) != 0) {
        *error = "cannot create " + dir + ": " + std::strerror(errno);
        return false;
    }
    // Set only after mkdir succeeded, so the destructor cannot delete a folder this object did not
    // create.
    build_ = build.string();
    slot_ = cleanup_add_folder(build_, WEB_FILES);
    return true;
}

// Meaningful only after prepare() and before a successful finish(), which clears build_.
std::string WebExport::cast_path() const
{
    return (fs::path(build_) / WEB_CAST_FILE).string();
}

std::string WebExport::shown(const std::string& message) const
{
    std::string text = message;
    if (!build_.empty()) {
        replace_all(&text, build_, dir_);
    }
    return text;
}

// The cast must be complete at cast_path() by now: it is moved along with the files written here.
// After a failure build_ stays set, and the destructor removes what is left.
bool WebExport::finish(int cols, int rows, const std::vector<int16_t>& audio, int sample_rate, int stall_seconds,
                       std::string* error)
{
    const fs::path out(build_);
    std::string page = WEB_PAGE;
    replace_all(&page, "@COLS@", std::to_string(cols));
    replace_all(&page, "@ROWS@", std::to_string(rows));
    bool ok = write_whole(out / "index.html", page, error);
    for (const char* name : PLAYER_FILES) {
        if (!ok) {
            break;
        }
        std::ifstream in(fs::path(player_) / name, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that could not be opened has its fail bit set without the end bit. This message
        // names the player's folder, so it needs no shown().
        if (!in.good() && !in.eof()) {
            *error = "cannot read " + (fs::path(player_) / name).string();
            return false;
        }
        ok = write_whole(out / name, bytes, error);
    }
    OutputFile music;
    FfmpegSink encoder;
    const std::string music_path = (fs::path(dir_) / WEB_MUSIC_FILE).string();
    // The encoder writes to the path music gives it and must be closed before the commit, since
    // only then has ffmpeg's result been checked.
    ok = ok && music.create((out / WEB_MUSIC_FILE).string(), error) &&
         encoder.open_music(music.write_path(), music_path, sample_rate, audio, stall_seconds, error) &&
         encoder.close(error) && music.commit(true, error);
    if (!ok) {
        *error = shown(*error);
        return false;
    }

    // In place: the new folder renamed, or each file renamed into the old one.
    SignalBlock block;
    if (!existed_) {
        if (::rename(build_.c_str(), dir_.c_str()) != 0) {
            *error = "cannot create " + dir_ + ": " + std::strerror(errno);
            return false;
        }
    } else {
        // Each rename replaces the file of the same name and leaves other files in the folder
        // alone. A failure stops the loop, with the files moved before it already in place.
        for (const char* const* name = WEB_FILES; *name != nullptr; ++name) {
            if (::rename((out / *name).c_str(), (fs::path(dir_) / *name).c_str()) != 0) {
                *error = "cannot write " + (fs::path(dir_) / *name).string() + ": " + std::strerror(errno);
                return false;
            }
        }
        ::rmdir(build_.c_str());
    }
    // From here the folder belongs to the user: neither the cleanup nor the destructor may remove
    // it.
    cleanup_remove(slot_);
    build_.clear();
    sync_folder_of((fs::path(dir_) / WEB_CAST_FILE).string());
    sync_folder_of(dir_);
    return true;
}
