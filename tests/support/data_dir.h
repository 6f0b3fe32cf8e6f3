// A temporary working directory with a data/ folder for fixtures; the old
// working directory comes back when it goes out of scope.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class ScopedDataDir {
public:
    ScopedDataDir();
    ~ScopedDataDir();
    ScopedDataDir(const ScopedDataDir&) = delete;
    ScopedDataDir& operator=(const ScopedDataDir&) = delete;

    // Writes data/<name> with the given bytes.
    void write(const std::string& name, const std::vector<uint8_t>& bytes) const;
    void write(const std::string& name, const std::string& text) const;
    std::filesystem::path root() const { return root_; }
    // Replaces the empty data/ with a link to the repository's generated data/.
    void link_real_data() const;

private:
    std::filesystem::path root_;
    std::filesystem::path old_cwd_;
};

// Rewrites data_dir/manifest.txt (a link to one is replaced by a file) for
// the files in data_dir as they are now, as the asset generator would: for a
// test that runs the show on data with a file of its own in place.
void write_data_manifest(const std::filesystem::path& data_dir);

// The repository root (tests run there) and the build directory.
std::filesystem::path repo_root();
std::filesystem::path build_dir();
