// The shared option reader and its number and quoting rules.
#include "shell/arg_parse.h"

#include <cstring>

// Turns argv into a flat list of items in command-line order, checking names and repeats but not
// values. An option's item carries its index in specs, so the caller can switch on an enum kept in
// table order. Values are judged afterwards, numbers by parse_whole_number, and shown_value
// shortens the text an error quotes. When false comes back, items may already hold the arguments
// read before the bad one.
bool split_args(int argc, char** argv, const OptionSpec* specs, size_t spec_count, std::vector<ArgItem>* items,
                std::string* error)
{
    items->clear();
    std::vector<bool> seen(spec_count, false);
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (options_end || arg[0] != '-') {
            items->push_back({-1, arg});
            continue;
        }
        if (std::strcmp(arg, "--") == 0) {
            options_end = true;
            continue;
        }
        int found = -1;
        const char* value = nullptr;
        for (size_t s = 0; s < spec_count && found < 0; ++s) {
            const size_t len = std::strlen(specs[s].name);
            if (std::strncmp(arg, specs[s].name, len) != 0) {
                continue;
            }
            // A prefix match is not enough: "--fpsx" starts with "--fps", but its next character
            // is neither the end nor '=', so the search goes on.
            if (arg[len] == '\0') {
                found = static_cast<int>(s);
                // The next argument is taken whatever it looks like: "--fps --mute" gives --fps
                // the value "--mute". The ++i keeps the outer loop from reading it again.
                if (specs[s].takes_value && i + 1 < argc) {
                    value = argv[++i];
                }
            } else if (arg[len] == '=' && specs[s].takes_value) {
                found = static_cast<int>(s);
                value = arg + len + 1;
            }
        }
        if (found < 0) {
            *error = "unknown option " + shown_value(arg);
            return false;
        }
        if (specs[found].once && seen[static_cast<size_t>(found)]) {
            *error = std::string(specs[found].name) + " is given twice; each output is written once";
            return false;
        }
        seen[static_cast<size_t>(found)] = true;
        items->push_back({found, value});
    }
    return true;
}

bool parse_whole_number(const char* text, int low, int high, int* out)
{
    if (text == nullptr || *text == '\0') {
        return false;
    }
    long long v = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') {
            return false;
        }
        // With high 1000, "1001" runs 1, 10, 100, 1001 and stops there; "007" gives 7. *out stays
        // untouched on failure.
        v = v * 10 + (*p - '0');
        if (v > high) {
            return false;  // also keeps a long run of digits from overflowing
        }
    }
    if (v < low) {
        return false;
    }
    *out = static_cast<int>(v);
    return true;
}

std::string shown_value(const std::string& text)
{
    std::string out;
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        const bool continuation = (b & 0xC0) == 0x80;
        if (!continuation) {
            // Tested at the start of a character, so the 60th keeps its continuation bytes and a
            // text of exactly 60 characters gets no "...".
            if (chars == SHOWN_VALUE_MAX) {
                return out + "...";
            }
            ++chars;
        }
        out.push_back(b < 0x20 || b == 0x7f ? '?' : static_cast<char>(b));
    }
    return out;
}
