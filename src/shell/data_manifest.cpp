// Checking the data against its manifest: each listed file read whole (at
// most 16 MiB) and hashed; about 2 MB for the whole show.
#include "shell/data_manifest.h"

#include <sstream>

#include "core/asset_path.h"
#include "core/sha256.h"
#include "platform/file_read.h"

namespace {

// Reads the manifest line by line, loads each listed file whole and compares its length and then
// its SHA-256, stopping at the first mismatch with a one-line reason. data_manifest_line writes
// the same three fields that check_data_manifest parses, so a change of format has to be made in
// both.
constexpr FileLimit MANIFEST_FILE = {"the data manifest", 1 * MIB};
constexpr FileLimit LISTED_FILE = {"a data file", 16 * MIB};

// A bare file name: the manifest names files in the data folder only.
bool plain_name(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

bool hex_digest(const std::string& text)
{
    // Digests are compared as text, so upper-case hex digits are refused as a malformed line.
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

}  // namespace

std::string data_manifest_line(const std::string& name, const std::vector<uint8_t>& bytes)
{
    return std::to_string(bytes.size()) + " " + sha256_hex(bytes.data(), bytes.size()) + " " + name;
}

bool check_data_manifest(std::string* error)
{
    const std::string manifest = data_path(DATA_MANIFEST);
    std::vector<uint8_t> text;
    std::string reason;
    if (!read_regular_file(manifest.c_str(), MANIFEST_FILE, &text, &reason)) {
        *error = manifest + ": " + reason + " (the data's sizes and SHA-256 sums; tavrin-assets writes it)";
        return false;
    }
    std::istringstream lines(std::string(text.begin(), text.end()));
    std::string line;
    int number = 0;
    int listed = 0;
    std::vector<uint8_t> bytes;
    while (std::getline(lines, line)) {
        // Blank and comment lines count too, so the number in an error matches the line in the
        // file.
        ++number;
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream words(line);
        std::string size_text, digest, name, extra;
        // Fields end at white space, so a name containing a space leaves a fourth word in extra
        // and the line is refused.
        words >> size_text >> digest >> name;
        // A field that is absent stays empty and fails its own test. At most 12 digits means
        // 999999999999 at the largest, which std::stoull converts without throwing.
        if (size_text.empty() || size_text.find_first_not_of("0123456789") != std::string::npos ||
            size_text.size() > 12 || !hex_digest(digest) || !plain_name(name) || (words >> extra)) {
            *error = manifest + ": line " + std::to_string(number) + " is not SIZE SHA256 NAME";
            return false;
        }
        ++listed;
        const std::string path = data_path(name);
        if (!read_regular_file(path.c_str(), LISTED_FILE, &bytes, &reason)) {
            *error = path + ": " + reason + " (listed in " + manifest + ")";
            return false;
        }
        const unsigned long long size = std::stoull(size_text);
        // Length goes before the hash, so a cut file is reported with its two sizes.
        if (bytes.size() != size) {
            *error = path + ": is " + std::to_string(bytes.size()) + " bytes, not " + size_text + " as " +
                     manifest + " says (cut or changed)";
            return false;
        }
        if (sha256_hex(bytes.data(), bytes.size()) != digest) {
            *error = path + ": changed (its SHA-256 is not the one " + manifest + " gives)";
            return false;
        }
    }
    // A manifest that is empty or all comments gets through the loop with nothing checked, so it
    // is refused here.
    if (listed == 0) {
        *error = manifest + ": lists no files";
        return false;
    }
    return true;
}
