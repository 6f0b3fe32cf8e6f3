// Shared by the fuzz targets that read files: a fresh temporary working
// directory with an empty data/ folder, and writing one input into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

inline char g_fuzz_root[] = "/tmp/tavrin-fuzz-XXXXXX";

// Makes /tmp/tavrin-fuzz-XXXXXX/data and changes into its parent; aborts on
// failure. A normal exit removes the directory (a crash leaves it).
inline void enter_fuzz_dir()
{
    if (mkdtemp(g_fuzz_root) == nullptr || chdir(g_fuzz_root) != 0 || mkdir("data", 0700) != 0) {
        std::perror("fuzz working directory");
        std::abort();
    }
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(g_fuzz_root, ignored);
    });
}

// Replaces data/<name> with the bytes; aborts on failure.
inline void write_fuzz_file(const char* name, const uint8_t* data, size_t size)
{
    const std::string path = std::string("data/") + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || (size > 0 && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0) {
        std::perror(path.c_str());
        std::abort();
    }
}
