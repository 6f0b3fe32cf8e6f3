// Parsing of the recorder's options: one table row per option, read by the
// show's own rules (shell/arg_parse.h), every value checked before loading.
#include "record/options.h"

#include <algorithm>
#include <cstdio>

#include "core/asset_path.h"
#include "platform/file_read.h"
#include "platform/sound/audio.h"
#include "shell/arg_parse.h"

namespace {

// The upper bound of 100000 is shared by the options that call this. A row with a tighter limit
// compares the stored value itself: --ffmpeg-timeout 5000 passes here and is then refused against
// 3600.
bool parse_positive(const char* text, int* out)
{
    return parse_whole_number(text, 1, 100000, out);
}

// "A<sep>B", each a whole number from low to high.
bool parse_pair(const std::string& text, char sep, int low, int high, int* a, int* b)
{
    // Splits at the first separator, so with ':' the text "1:2:3" is read as "1" and "2:3".
    const size_t at = text.find(sep);
    if (at == std::string::npos) {
        return false;
    }
    // The first half is stored before the second is read, so a false return can still leave *a
    // changed.
    return parse_whole_number(text.substr(0, at).c_str(), low, high, a) &&
           parse_whole_number(text.substr(at + 1).c_str(), low, high, b);
}

// "ORDER:ROW", each a whole number from 0 to 65535.
bool parse_position(const std::string& item, MusicPosition* out)
{
    // Parsed into locals so that *out changes only when both halves are good.
    int order = 0;
    int row = 0;
    if (!parse_pair(item, ':', 0, 65535, &order, &row)) {
        return false;
    }
    *out = {order, row};
    return true;
}

// Appends to *out instead of replacing it, then sorts the whole list, so positions from an earlier
// call stay and are sorted in with the new ones. Duplicates are kept. When an item is bad, the
// good ones before it have already been added, and the list is left unsorted.
bool parse_positions(const std::string& text, std::vector<MusicPosition>* out)
{
    size_t start = 0;
    for (;;) {
        // For "3:0,1:16" the first comma is at 3, giving "3:0"; start becomes 4, no further comma
        // is found, and the rest, "1:16", is the last item. After the sort the list is 1:16, 3:0.
        size_t comma = text.find(',', start);
        MusicPosition p;
        if (!parse_position(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), &p)) {
            return false;
        }
        out->push_back(p);
        if (comma == std::string::npos) {
            break;
        }
        // After a trailing comma start equals the text's length. substr allows that and returns an
        // empty item, which has no colon and is refused.
        start = comma + 1;
    }
    std::sort(out->begin(), out->end(), position_before);
    return true;
}

// Compares with the names layout_name gives, so the spelling is not repeated here. A new layout
// has to be added to this array before the option accepts it.
bool parse_layout(const std::string& text, LayoutChoice* out)
{
    const LayoutChoice layouts[] = {LayoutChoice::L1X1, LayoutChoice::L2X1, LayoutChoice::L1X2,
                                    LayoutChoice::L2X2};
    for (LayoutChoice layout : layouts) {
        if (text == layout_name(layout)) {
            *out = layout;
            return true;
        }
    }
    return false;
}

// The show's --color names; auto is the palette, as the show sends to xterm.
bool parse_colour(const std::string& text, ColourMode* out)
{
    // Names are compared exactly, case included, so "RGB" is refused. On a refusal *out keeps the
    // value it had.
    const struct {
        const char* name;
        ColourMode mode;
    } modes[] = {{"auto", ColourMode::PALETTE}, {"palette", ColourMode::PALETTE}, {"rgb", ColourMode::RGB},
                 {"256", ColourMode::CUBE256},  {"16", ColourMode::ANSI16}};
    for (const auto& m : modes) {
        if (text == m.name) {
            *out = m.mode;
            return true;
        }
    }
    return false;
}

// "WxH", each 1..64 pixels.
bool parse_cell(const std::string& text, int* w, int* h)
{
    // Only a lowercase x separates the two: "8x12" gives width 8 and height 12, while "8X12" is
    // refused.
    return parse_pair(text, 'x', 1, 64, w, h);
}

// An empty value is refused because an empty string in RecordOptions means that the output was not
// asked for. Accepting it would make the option silently do nothing.
bool take_text(const char* v, std::string* out)
{
    if (v == nullptr || *v == '\0') {
        return false;
    }
    *out = v;
    return true;
}

// One option: its name, whether a value follows, what a bad value is told,
// and how it lands in the options (false: a bad value).
struct OptionRow {
    OptionSpec spec;  // the name, whether a value follows, whether it may be given once only
    // Null only in rows that take no value. Their apply returns the true it has just assigned, so
    // this text is never copied into a std::string, which must not be built from null. A row whose
    // apply can fail needs a text.
    const char* bad_value;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    bool (*apply)(RecordOptions* o, const char* value);
};

// parse_record_options copies the specs in this order and uses the index it gets back to find the
// row, so a new option needs just one row here, besides its field and its usage text. Note the
// targets of the two web options: --web fills live_dir and --web-cast fills web_dir.
const OptionRow OPTIONS[] = {
    {{"--fps", true, false}, "--fps takes a whole number from 1 to 1000",
     [](RecordOptions* o, const char* v) { return parse_positive(v, &o->fps) && o->fps <= MAX_FPS; }},
    {{"--at", true, false}, "--at takes ORDER:ROW[,ORDER:ROW...]",
     [](RecordOptions* o, const char* v) { return parse_positions(v, &o->at); }},
    {{"--every", true, false}, "--every takes a positive whole number",
     [](RecordOptions* o, const char* v) { return parse_positive(v, &o->every); }},
    {{"--from", true, false}, "--from takes ORDER:ROW",
     [](RecordOptions* o, const char* v) { return parse_position(v, &o->from); }},
    {{"--to", true, false}, "--to takes ORDER:ROW",
     [](RecordOptions* o, const char* v) { return parse_position(v, &o->to); }},
    {{"--png", true, true}, "--png takes a folder",
     [](RecordOptions* o, const char* v) { return take_text(v, &o->png_dir); }},
    {{"--pixels", false, false}, nullptr, [](RecordOptions* o, const char*) { return o->pixels = true; }},
    {{"--as-sent", false, false}, nullptr, [](RecordOptions* o, const char*) { return o->as_sent = true; }},
    {{"--layout", true, false}, "--layout takes 1x1, 2x1, 1x2 or 2x2",
     [](RecordOptions* o, const char* v) { return parse_layout(v, &o->layout); }},
    {{"--color", true, false}, "--color takes auto, palette, rgb, 256 or 16",
     [](RecordOptions* o, const char* v) { return parse_colour(v, &o->colour); }},
    {{"--cell", true, false}, "--cell takes WxH in pixels, each 1 to 64 (8x12, 8x16)",
     [](RecordOptions* o, const char* v) { return parse_cell(v, &o->cell_w, &o->cell_h); }},
    {{"--video", true, true}, "--video takes a file name",
     [](RecordOptions* o, const char* v) { return take_text(v, &o->video); }},
    {{"--wav", true, true}, "--wav takes a file name",
     [](RecordOptions* o, const char* v) { return take_text(v, &o->wav); }},
    {{"--cast", true, true}, "--cast takes a file name",
     [](RecordOptions* o, const char* v) { return take_text(v, &o->cast); }},
    {{"--web", true, true}, "--web takes a folder",
     [](RecordOptions* o, const char* v) { return take_text(v, &o->live_dir); }},
    {{"--web-cast", true, true}, "--web-cast takes a folder",
     [](RecordOptions* o, const char* v) { return take_text(v, &o->web_dir); }},
    {{"--ffmpeg-timeout", true, false}, "--ffmpeg-timeout takes a whole number of seconds from 1 to 3600",
     [](RecordOptions* o, const char* v) { return parse_positive(v, &o->ffmpeg_timeout) && o->ffmpeg_timeout <= 3600; }},
    {{"--bench", false, false}, nullptr, [](RecordOptions* o, const char*) { return o->bench = true; }},
    {{"--summary", false, false}, nullptr, [](RecordOptions* o, const char*) { return o->summary = true; }},
    {{"--help", false, false}, nullptr, [](RecordOptions* o, const char*) { return o->help = true; }},
    {{"-h", false, false}, nullptr, [](RecordOptions* o, const char*) { return o->help = true; }},
    {{"--version", false, false}, nullptr, [](RecordOptions* o, const char*) { return o->version = true; }},
};

// Writes the same ORDER:ROW form that parse_position reads, so a position in a message can be
// typed back as it stands.
std::string position_text(MusicPosition p)
{
    return std::to_string(p.order) + ":" + std::to_string(p.row);
}

// The checks between options, once all are read.
bool check_together(const RecordOptions& o, bool range_given, std::string* error)
{
    const MusicPosition end = {END_ORDER, END_ROW};
    const std::string ends = " is past the end of the show, which ends at " + position_text(end);
    // The end itself is refused too: with the end at 37:122, 37:121 is the last position accepted.
    for (MusicPosition p : o.at) {
        if (!position_before(p, end)) {
            *error = "--at " + position_text(p) + ends;
            return false;
        }
    }
    if (!position_before(o.from, end)) {
        *error = "--from " + position_text(o.from) + ends;
        return false;
    }
    // The arguments are swapped compared with the checks above, so --to may equal the end. It is
    // exclusive, and its default is exactly that position.
    if (position_before(end, o.to)) {
        *error = "--to " + position_text(o.to) + ends;
        return false;
    }
    // Equal positions are refused as well, since the range [from, to) would then hold no frame.
    if (!position_before(o.from, o.to)) {
        *error = "--to " + position_text(o.to) + " is not after --from " + position_text(o.from);
        return false;
    }
    // Uses whether the options were given, not their values, so an explicit --from 0:0 counts
    // although it equals the default.
    if (range_given && o.video.empty() && o.wav.empty() && o.every == 0 && o.cast.empty() &&
        o.web_dir.empty()) {
        *error = "--from and --to go with --video, --wav, --every, --cast or --web-cast";
        return false;
    }
    // --pixels draws the picture before conversion and --as-sent the cells after encoding, so one
    // still cannot be both.
    if (o.as_sent && (o.png_dir.empty() || o.pixels)) {
        *error = "--as-sent goes with --png, not with --pixels";
        return false;
    }
    if (o.video == "-") {
        *error = "--video - is refused: an MP4 video needs a regular file (ffmpeg goes back into it to finish it)";
        return false;
    }
    // When both are "-", the message names --web.
    if (o.live_dir == "-" || o.web_dir == "-") {
        *error = std::string(o.live_dir == "-" ? "--web" : "--web-cast") +
                 " - is refused: the web page is a folder of files, not one stream";
        return false;
    }
    // Two outputs on one stream would mix their bytes. The pair --wav and --cast is caught here,
    // so the next check only has to compare --cast with the two tables.
    if (o.wav == "-" && (o.cast == "-" || o.summary || o.bench)) {
        *error = "--wav - writes to standard output, which --cast -, --summary and --bench write to too";
        return false;
    }
    if (o.cast == "-" && (o.summary || o.bench)) {
        *error = "--cast - writes to standard output, which --summary and --bench write to too";
        return false;
    }
    if (o.pixels && o.png_dir.empty()) {
        *error = "--pixels goes with --png";
        return false;
    }
    // The range check accepts --every without asking for a folder, so "--from 1:0 --every 10"
    // without --png passes there and is stopped here.
    if ((o.every > 0 || !o.at.empty()) && o.png_dir.empty()) {
        *error = "--at and --every go with --png";
        return false;
    }
    return true;
}

}  // namespace

// The literals join into one static string, so the caller has nothing to free. Defaults and limits
// are written out by hand, such as 60 frames per second, 8x12 cells and the end 37:122, and must
// be changed together with RecordOptions, the checks and the end constants.
const char* record_usage()
{
    return "usage: tavrin-record [ascii] [--fps N] [--from ORDER:ROW] [--to ORDER:ROW]\n"
           "                     [--png DIR [--at ORDER:ROW[,...]] [--every N] [--pixels|--as-sent]\n"
           "                      [--layout 1x1|2x1|1x2|2x2] [--cell WxH]]\n"
           "                     [--video FILE.mp4] [--wav FILE] [--cast FILE.cast] [--web DIR]\n"
           "                     [--web-cast DIR]\n"
           "                     [--ffmpeg-timeout SECONDS]\n"
           "                     [--color auto|palette|rgb|256|16] [--bench] [--summary]\n"
           "                     [--help] [--version]\n"
           "\n"
           "Runs the tavrin show offline at a fixed frame rate, deterministically, with\n"
           "the music rendered along, and writes what the options ask for.\n"
           "\n"
           "  ascii             grey printable characters instead of colour shade cells\n"
           "  --fps N           frames per second of show time (1-1000, default 60)\n"
           "  --from ORDER:ROW  --video, --wav, --every, --cast and --web start at this\n"
           "                    music position\n"
           "  --to ORDER:ROW    and stop before this one (default: the end, 37:122);\n"
           "                    the show still runs from its start, so every frame is\n"
           "                    as in the whole show\n"
           "  --png DIR         write stills as PNG files into DIR (created):\n"
           "    --at P[,P...]   when the music first reaches each position\n"
           "    --every N       every N-th frame\n"
           "    --pixels        the 80 x 50 picture before conversion, 8 x 8 per pixel\n"
           "    --as-sent       the cells as the live show leaves them on screen (it\n"
           "                    keeps cells that are nearly as good)\n"
           "    --layout L      the cells as a terminal shows layout L (default 1x1)\n"
           "    --cell WxH      each cell W x H pixels, 1-64 each (default 8x12)\n"
           "  --video FILE.mp4  video with sound (H.264 + AAC) through ffmpeg\n"
           "  --wav FILE        the sound alone\n"
           "  --cast FILE.cast  asciicast of the frames as the show sends them to a\n"
           "                    terminal (default --layout 1x2, --fps 30); - for\n"
           "                    standard output\n"
           "  --web DIR         the live page: the show itself in the browser, with its\n"
           "                    music, from any static web server\n"
           "  --web-cast DIR    a web page playing that cast with the music (the player\n"
           "                    from npm asciinema-player, the music as Ogg Opus)\n"
           "  --ffmpeg-timeout SECONDS\n"
           "                    stop ffmpeg when it takes no input and writes nothing\n"
           "                    for this long while the recorder waits (default 30)\n"
           "  --color C         how colours are sent in --cast, --web-cast, --as-sent and\n"
           "                    --bench, as the show's --color: palette (also auto),\n"
           "                    rgb (24-bit), 256 or 16 (default palette)\n"
           "  --bench           the cost table of the whole show\n"
           "  --summary         end, frame count, checksums and memory, for tests\n"
           "  -h, --help        this text\n"
           "  --version         the version\n"
           "\n"
           "Every file is written under a temporary name beside its own and renamed\n"
           "when complete; after an error or INT, TERM or HUP no unfinished file is\n"
           "left and an existing one keeps its content. Only the requested output goes\n"
           "to standard output; loading and progress go to standard error. Exit status:\n"
           "0 when everything asked for was written; 1 for a missing or bad data file,\n"
           "a file that could not be written or a failed ffmpeg; 2 for a bad option or\n"
           "a position the show never reaches.\n";
}

// The row decides only within the same order: 2:50 comes before 3:0. Equal positions give false
// both ways, which std::sort needs and which the range checks use to tell "at" from "after".
bool position_before(MusicPosition a, MusicPosition b)
{
    return a.order != b.order ? a.order < b.order : a.row < b.row;
}

// Works in three stages: split the arguments, apply them one by one, then fill in defaults and
// check the options against each other. The first error ends it, and *o then keeps whatever was
// already applied.
bool parse_record_options(int argc, char** argv, RecordOptions* o, std::string* error)
{
    // Built from OPTIONS in table order, so that item.option below is an index into the table.
    std::vector<OptionSpec> specs;
    for (const OptionRow& r : OPTIONS) {
        specs.push_back(r.spec);
    }
    std::vector<ArgItem> items;
    if (!split_args(argc, argv, specs.data(), specs.size(), &items, error)) {
        return false;
    }
    bool range_given = false;
    bool fps_given = false;
    bool layout_given = false;
    for (const ArgItem& item : items) {
        // A negative index marks an argument that belongs to no table row; "ascii" is the only one
        // accepted.
        if (item.option < 0) {
            if (std::string(item.value) == "ascii") {
                continue;  // read by ascii_requested (shell/options.h)
            }
            *error = "unknown argument: " + shown_value(item.value);
            return false;
        }
        const OptionRow& row = OPTIONS[item.option];
        // The null test comes first, so the apply of a row that takes a value is never handed
        // null.
        if ((row.spec.takes_value && item.value == nullptr) || !row.apply(o, item.value)) {
            *error = row.bad_value;  // what it takes also says what is missing
            return false;
        }
        const std::string name = row.spec.name;
        // Remembers that an option was given, because its value cannot show it: --cast with --fps
        // 60 must stay at 60, though 60 is also the initial value.
        range_given = range_given || name == "--from" || name == "--to";
        fps_given = fps_given || name == "--fps";
        layout_given = layout_given || name == "--layout";
    }
    // Done after the loop so that the order of the options does not matter. --cast with --layout
    // 2x2 and no --fps gives 30 frames per second and keeps 2x2, whether --layout comes before or
    // after.
    if (!o->cast.empty() || !o->web_dir.empty()) {
        o->fps = fps_given ? o->fps : CAST_DEFAULT_FPS;
        o->layout = layout_given ? o->layout : CAST_DEFAULT_LAYOUT;
    }
    // Help and version skip the checks between options, so "--help --pixels" still succeeds. A bad
    // value or an unknown argument has already failed above.
    if (o->help || o->version) {
        return true;
    }
    return check_together(*o, range_given, error);
}

bool positions_on_play_path(const RecordOptions& o, const std::string& module_path, std::string* error)
{
    std::vector<uint8_t> bytes;
    std::string reason;
    int code = 0;
    AudioModule* module = nullptr;
    // The module is opened only if the read succeeded, and past this condition it is not null.
    if (!read_regular_file(module_path.c_str(), MUSIC_FILE, &bytes, &reason) ||
        (module = audio_module_open_memory(bytes.data(), bytes.size(), &code)) == nullptr) {
        return true;
    }
    // Opening only showed that the bytes are a playable module. The test below works on the bytes
    // themselves, so they must stay alive until the loop ends.
    audio_module_close(module);
    const MusicPosition end = {END_ORDER, END_ROW};
    // Filled in the order --at (already sorted), --from, --to, which decides which position is
    // named when several are never reached.
    std::vector<std::pair<const char*, MusicPosition>> asked;
    for (MusicPosition p : o.at) {
        asked.push_back({"--at", p});
    }
    asked.push_back({"--from", o.from});
    // A --to at the end is left out: it is the default and only bounds the range, so the music
    // need not play it.
    if (position_before(o.to, end)) {
        asked.push_back({"--to", o.to});
    }
    for (const auto& [name, p] : asked) {
        // Accepted without asking the module, which also covers the default --from.
        const bool start = p.order == 0 && p.row == 0;  // where every play begins
        if (!start && !audio_module_reaches_row(bytes.data(), bytes.size(), p.order, p.row)) {
            *error = std::string(name) + " " + position_text(p) +
                     " is a position the music never plays (its order is shorter, or the play path skips it)";
            return false;
        }
    }
    return true;
}
