// Temporary data directories for loader tests.
#include "support/data_dir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <set>

#include "shell/data_manifest.h"

namespace fs = std::filesystem;

// Gives a test its own working directory with an empty data/, entered on construction and left and
// deleted on destruction. The repository root is taken from the working directory during static
// initialisation, before a test can change it, so link_real_data and build_dir still find the real
// tree from inside a temporary one. The program therefore has to be started in the repository
// root.
static fs::path g_repo_root = fs::current_path();

ScopedDataDir::ScopedDataDir()
{
    std::random_device rd;
    root_ = fs::temp_directory_path() / ("tavrin-test-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(root_ / "data");
    old_cwd_ = fs::current_path();
    fs::current_path(root_);
}

ScopedDataDir::~ScopedDataDir()
{
    fs::current_path(old_cwd_);
    // With an error code, a failed removal does not throw out of the destructor. remove_all
    // deletes a linked data/ as a link and leaves its target alone.
    std::error_code ec;
    fs::remove_all(root_, ec);
}

void ScopedDataDir::write(const std::string& name, const std::vector<uint8_t>& bytes) const
{
    std::ofstream f(root_ / "data" / name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void ScopedDataDir::write(const std::string& name, const std::string& text) const
{
    std::ofstream f(root_ / "data" / name, std::ios::binary);
    f << text;
}

void ScopedDataDir::link_real_data() const
{
    // The name must be free before the link is made. Fixtures written earlier are lost, and later
    // writes go through the link into the repository's data/.
    fs::remove_all(root_ / "data");
    fs::create_directory_symlink(g_repo_root / "data", root_ / "data");
}

void write_data_manifest(const fs::path& data_dir)
{
    // The set sorts the names, so the manifest does not depend on the order in which the directory
    // lists them.
    std::set<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(data_dir)) {
        const std::string name = e.path().filename().string();
        if (e.is_regular_file() && name[0] != '.' && name != DATA_MANIFEST) {
            names.insert(name);
        }
    }
    std::string text = std::string(DATA_MANIFEST_HEADER) + "\n";
    for (const std::string& name : names) {
        std::ifstream in(data_dir / name, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        text += data_manifest_line(name, bytes) + "\n";
    }
    // Opening a linked manifest for writing would overwrite the link's target, so the link is
    // removed first.
    fs::remove(data_dir / DATA_MANIFEST);
    std::ofstream(data_dir / DATA_MANIFEST, std::ios::binary) << text;
}

fs::path repo_root()
{
    return g_repo_root;
}

fs::path build_dir()
{
    const char* env = std::getenv("TAVRIN_BUILD_DIR");
    return env ? fs::path(env) : g_repo_root / "build";
}
