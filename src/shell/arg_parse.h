// The one command-line reader of the show and the recorder: GNU style, one
// set of rules for both. "--name VALUE" or "--name=VALUE"; "--" ends the
// options, every argument after it is a word; an argument that starts with
// '-' (a lone "-" too) and is no option is an error; an option marked once
// may not be given twice; a whole number is decimal digits alone (no sign,
// no space). Error texts quote at most SHOWN_VALUE_MAX characters of what was given.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Characters of a bad value an error line repeats; longer ones end in "...".
constexpr size_t SHOWN_VALUE_MAX = 60;

struct OptionSpec {
    const char* name;  // "--fps", "-h"
    bool takes_value;
    bool once;         // an output: given twice is an error
};

// One argument as read: an option (its index in the table) with its value,
// or a word (option -1, value the word).
struct ArgItem {
    int option;
    const char* value;  // an option's value; null for a flag, and for a value left out at the end
};

// Splits argv[1..argc) by the table. False with one line in *error (no
// program name, no newline) for an unknown option ("unknown option --bogus"),
// a flag given a value ("--mute=yes" is an unknown option) or an option
// marked once given twice ("--wav is given twice"). A missing value is no
// error here: the option's item has a null value, and its own check says
// what it takes.
bool split_args(int argc, char** argv, const OptionSpec* specs, size_t spec_count, std::vector<ArgItem>* items,
                std::string* error);

// A whole decimal number from low to high: digits only, at least one.
bool parse_whole_number(const char* text, int low, int high, int* out);

// text as an error line shows it: control characters as '?', at most
// SHOWN_VALUE_MAX characters (whole UTF-8 sequences), then "..." when cut.
std::string shown_value(const std::string& text);
