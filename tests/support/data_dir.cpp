// Temporary data directories for loader tests.
#include "support/data_dir.h"

#include <cstdlib>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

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
    fs::remove_all(root_ / "data");
    fs::create_directory_symlink(g_repo_root / "data", root_ / "data");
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
