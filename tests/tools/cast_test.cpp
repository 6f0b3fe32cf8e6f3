// The recorder's asciicast: its header (size, theme palette equal to the
// show's colours), its events (times increasing, every frame's bytes replayed
// on a model terminal equal to the recorder's cells for that frame), and the
// cast replayed by asciinema play in a tmux pane of its size, whose captured
// cells equal the recorder's at three moments.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/asset_path.h"
#include "core/globals.h"
#include "core/load_errors.h"
#include "platform/terminal/ansi_encoder.h"
#include "record/cast_writer.h"
#include "record/music_source.h"
#include "shell/frame_driver.h"
#include "shell/headless.h"
#include "shell/loading.h"
#include "shell/presenter.h"
#include "support/data_dir.h"
#include "support/process.h"
#include "textmode/shade_converter.h"

namespace {

constexpr int FPS = 30;
constexpr int COLS = FRAME_W;       // the default layout, 1x2: 80 x 25
constexpr int ROWS = FRAME_H / 2;
// The recorder's cast ends before order 8 (about 41 seconds: flare tunnel,
// tube, lens); the test itself runs a little more.
constexpr MusicPosition CAST_TO = {8, 0};
constexpr int CHECKED_FRAMES = 42 * FPS;

// A terminal screen as cells: character (code point) and console attribute,
// -1 where nothing was drawn with colours.
struct Screen {
    std::vector<int32_t> text = std::vector<int32_t>(COLS * ROWS, ' ');
    std::vector<int> attr = std::vector<int>(COLS * ROWS, -1);
};

// The recorder's cells of one frame as a viewer sees them: the clean cell
// (solid cells are spaces); a solid cell's foreground cannot be seen.
struct FrameCells {
    std::vector<Cell> cells;
    MusicPosition position;
};

bool before(MusicPosition a, MusicPosition b)
{
    return a.order != b.order ? a.order < b.order : a.row < b.row;
}

std::string position_text(MusicPosition p)
{
    return std::to_string(p.order) + ":" + std::to_string(p.row);
}

bool shows_cell(const Screen& s, int i, Cell c)
{
    const bool solid = (c >> 12) == ((c >> 8) & 15);
    return s.text[i] == CP437_TO_UNICODE[c & 0xFF] &&
           (solid ? s.attr[i] >= 0 && (s.attr[i] >> 4) == (c >> 12) : s.attr[i] == (c >> 8));
}

bool same_as_cells(const Screen& s, const FrameCells& f, std::string* where)
{
    for (int i = 0; i < COLS * ROWS; ++i) {
        const Cell c = f.cells[i];
        // A half block may be sent as the other half with its colours swapped: it looks the same.
        const bool ok = shows_cell(s, i, c) || shows_cell(s, i, ansi_swap_halves(c));
        if (!ok) {
            std::ostringstream o;
            o << "cell " << i % COLS << "," << i / COLS << ": shown U+" << std::hex << s.text[i] << " attr "
              << s.attr[i] << ", cell U+" << CP437_TO_UNICODE[c & 0xFF] << " attr " << (c >> 8);
            *where = o.str();
            return false;
        }
    }
    return true;
}

// The console colour behind an SGR colour number 0-15 (red and blue swap back).
int console_colour(int ansi)
{
    return console_to_ansi_colour(ansi);
}

// Applies SGR parameters to fg and bg (console colours, -1 default): 0,
// 30-37, 39, 40-47, 49, 90-97, 100-107, 38;5;N and 48;5;N. False for others.
bool apply_sgr(const std::vector<int>& p, int* fg, int* bg)
{
    for (size_t i = 0; i < p.size(); ++i) {
        const int v = p[i];
        if (v == 0) {
            *fg = *bg = -1;
        } else if (v >= 30 && v <= 37) {
            *fg = console_colour(v - 30);
        } else if (v >= 90 && v <= 97) {
            *fg = console_colour(v - 90) | 8;
        } else if (v >= 40 && v <= 47) {
            *bg = console_colour(v - 40);
        } else if (v >= 100 && v <= 107) {
            *bg = console_colour(v - 100) | 8;
        } else if (v == 39) {
            *fg = -1;
        } else if (v == 49) {
            *bg = -1;
        } else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5 && p[i + 2] < 16) {
            (v == 38 ? *fg : *bg) = console_colour(p[i + 2] & 7) | (p[i + 2] & 8);
            i += 2;
        } else {
            return false;
        }
    }
    return true;
}

// Next code point of UTF-8 text at *i; -1 when malformed.
int32_t next_code_point(const std::string& s, size_t* i)
{
    const auto b = static_cast<uint8_t>(s[*i]);
    const int len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 0;
    if (len == 0 || *i + len > s.size()) {
        ++*i;
        return -1;
    }
    int32_t u = len == 1 ? b : len == 2 ? (b & 0x1F) : (b & 0x0F);
    for (int k = 1; k < len; ++k) {
        u = u << 6 | (static_cast<uint8_t>(s[*i + k]) & 0x3F);
    }
    *i += static_cast<size_t>(len);
    return u;
}

// A terminal model for what the presenter sends: CUP, CUF, SGR, ED 2,
// private modes, UTF-8 text, no wrap at the right edge.
struct ModelTerminal {
    Screen screen;
    int x = 0, y = 0, fg = -1, bg = -1;
    std::string error;

    void feed(const std::string& bytes)
    {
        size_t i = 0;
        while (i < bytes.size() && error.empty()) {
            if (bytes[i] == '\r' || bytes[i] == '\n') {
                // CR: the row's first column; LF: the next row (the encoder never scrolls).
                x = bytes[i] == '\r' ? 0 : x;
                y += bytes[i] == '\n' ? 1 : 0;
                ++i;
                continue;
            }
            if (bytes[i] != '\x1b') {
                put(next_code_point(bytes, &i));
                continue;
            }
            if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
                error = "escape other than CSI";
                return;
            }
            size_t j = i + 2;
            const bool priv = j < bytes.size() && bytes[j] == '?';
            j += priv ? 1 : 0;
            std::vector<int> p(1, 0);
            bool any = false;
            while (j < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[j])) || bytes[j] == ';')) {
                if (bytes[j] == ';') {
                    p.push_back(0);
                } else {
                    p.back() = p.back() * 10 + (bytes[j] - '0');
                    any = true;
                }
                ++j;
            }
            if (j >= bytes.size()) {
                error = "cut escape sequence";
                return;
            }
            const char final = bytes[j];
            i = j + 1;
            if (priv) {
                continue;
            }
            if (final == 'H') {
                y = (p[0] > 0 ? p[0] : 1) - 1;
                x = (p.size() > 1 && p[1] > 0 ? p[1] : 1) - 1;
            } else if (final == 'C') {
                x += any ? p[0] : 1;
            } else if (final == 'J' && p[0] == 2) {
                for (int k = 0; k < COLS * ROWS; ++k) {
                    screen.text[k] = ' ';
                    screen.attr[k] = bg < 0 ? -1 : bg << 4 | (fg < 0 ? 7 : fg);
                }
            } else if (final != 'm' || !apply_sgr(p, &fg, &bg)) {
                error = std::string("unexpected sequence ending in ") + final;
            }
        }
    }

    void put(int32_t u)
    {
        if (x < 0 || x >= COLS || y < 0 || y >= ROWS || fg < 0 || bg < 0 || u < 0x20) {
            error = "character outside the screen, without colours, or a control";
            return;
        }
        screen.text[y * COLS + x] = u;
        screen.attr[y * COLS + x] = bg << 4 | fg;
        x += x < COLS - 1 ? 1 : 0;
    }
};

// The JSON string starting at s[*i] (a quote), unescaped; *i moves past it.
bool json_string(const std::string& s, size_t* i, std::string* out)
{
    if (*i >= s.size() || s[*i] != '"') {
        return false;
    }
    out->clear();
    for (size_t k = *i + 1; k < s.size(); ++k) {
        const char c = s[k];
        if (c == '"') {
            *i = k + 1;
            return true;
        }
        if (c != '\\') {
            out->push_back(c);
            continue;
        }
        if (++k >= s.size()) {
            return false;
        }
        const char e = s[k];
        if (e == 'u') {
            if (k + 4 >= s.size()) {
                return false;
            }
            const long u = std::strtol(s.substr(k + 1, 4).c_str(), nullptr, 16);
            if (u >= 0x80) {
                return false;  // the writer escapes only control bytes
            }
            out->push_back(static_cast<char>(u));
            k += 4;
        } else if (e == 'n') {
            out->push_back('\n');
        } else if (e == '"' || e == '\\' || e == '/') {
            out->push_back(e);
        } else {
            return false;
        }
    }
    return false;
}

// The value of "key" in a one-line JSON object, as text up to the next , or }.
std::string json_field(const std::string& line, const std::string& key)
{
    const size_t at = line.find("\"" + key + "\":");
    if (at == std::string::npos) {
        return "";
    }
    size_t v = at + key.size() + 3;
    while (v < line.size() && line[v] == ' ') {
        ++v;
    }
    if (line[v] == '"') {
        std::string text;
        return json_string(line, &v, &text) ? text : "";
    }
    return line.substr(v, line.find_first_of(",}", v) - v);
}

struct Event {
    double time;
    std::string bytes;
};

struct Cast {
    std::string header;
    std::vector<std::string> lines;  // the event lines as written
    std::vector<Event> events;
    std::string error;
};

Cast read_cast(const std::filesystem::path& path)
{
    Cast cast;
    std::ifstream in(path, std::ios::binary);
    std::getline(in, cast.header);
    std::string line;
    while (std::getline(in, line)) {
        // [time, "o", "bytes"]
        Event e{};
        char* end = nullptr;
        e.time = std::strtod(line.c_str() + 1, &end);
        size_t i = static_cast<size_t>(end - line.c_str());
        if (line[0] != '[' || line.compare(i, 7, ", \"o\", ") != 0) {
            cast.error = "bad event line: " + line.substr(0, 40);
            break;
        }
        i += 7;
        if (!json_string(line, &i, &e.bytes) || line.substr(i) != "]") {
            cast.error = "bad event data: " + line.substr(0, 40);
            break;
        }
        cast.lines.push_back(line);
        cast.events.push_back(std::move(e));
    }
    return cast;
}

// What a cell grid in tmux's capture (capture-pane -e: SGR and UTF-8 text,
// rows separated by newlines) shows.
bool parse_capture(const std::string& capture, Screen* s, std::string* error)
{
    std::istringstream in(capture);
    std::string line;
    int fg = -1, bg = -1;
    for (int y = 0; y < ROWS; ++y) {
        if (!std::getline(in, line)) {
            *error = "capture has " + std::to_string(y) + " rows";
            return false;
        }
        int x = 0;
        size_t i = 0;
        while (i < line.size()) {
            if (line[i] == '\x1b') {
                size_t j = line.find('m', i);
                std::vector<int> p(1, 0);
                for (size_t k = i + 2; k < j; ++k) {
                    if (line[k] == ';') {
                        p.push_back(0);
                    } else {
                        p.back() = p.back() * 10 + (line[k] - '0');
                    }
                }
                if (j == std::string::npos || !apply_sgr(p, &fg, &bg)) {
                    *error = "capture row " + std::to_string(y) + ": unknown SGR";
                    return false;
                }
                i = j + 1;
                continue;
            }
            const int32_t u = next_code_point(line, &i);
            if (x < COLS) {
                s->text[y * COLS + x] = u;
                s->attr[y * COLS + x] = bg < 0 || fg < 0 ? -1 : bg << 4 | fg;
            }
            ++x;
        }
    }
    return true;
}

class CastTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!std::filesystem::exists(repo_root() / "data" / "tavrin.mo3")) {
            return;
        }
        dir_ = std::filesystem::temp_directory_path() / ("tavrin-cast-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        // The real recorder, with its defaults (1x2, 30 frames a second).
        record_ = run_command("cd " + shell_quote(repo_root().string()) + " && " +
                              shell_quote((build_dir() / "tavrin-record").string()) + " --cast " +
                              shell_quote((dir_ / "show.cast").string()) + " --to " + position_text(CAST_TO) +
                              " 2>&1");
        cast_ = read_cast(dir_ / "show.cast");
        run_show_here();
    }

    static void TearDownTestSuite()
    {
        if (!dir_.empty()) {
            std::filesystem::remove_all(dir_);
        }
    }

    // The show's first CHECKED_FRAMES frames run here as the recorder runs
    // them: the same loaders, music rendering, frame clock and layout, with a
    // cast written alongside; keeps each frame's clean 1x2 cells.
    static void run_show_here()
    {
        load_all();
        if (!asset_errors().empty()) {
            here_error_ = asset_errors()[0];
            return;
        }
        std::string error;
        if (!music_source_open(data_path("tavrin.mo3"), FPS, &error)) {
            here_error_ = error;
            return;
        }
        use_headless_platform();
        CastWriter writer;
        if (!writer.open((dir_ / "here.cast").string(), LayoutChoice::L1X2, ColourMode::PALETTE, &error)) {
            here_error_ = error;
            return;
        }
        const LayoutPlan plan = choose_layout(COLS, ROWS, 0, 0, LayoutChoice::L1X2);
        std::vector<Cell> scratch(LAYOUT_MAX_CELLS);
        for (int frame = 0; frame < CHECKED_FRAMES; ++frame) {
            const MusicFrame mf = music_source_next_frame(nullptr);
            g_headless.position = mf.position;
            g_headless.syncs = mf.sync ? 1 : 0;
            g_headless.now_ms = static_cast<uint32_t>(frame * 1000 / FPS);
            if (run_frame()) {
                break;
            }
            writer.add_frame(g_frame, g_cells, static_cast<double>(frame) / FPS);
            const LayoutCells shown = layout_cells(plan, g_frame, g_cells, g_shade_converter, scratch.data());
            FrameCells f;
            f.position = mf.position;
            for (int y = 0; y < ROWS; ++y) {
                for (int x = 0; x < COLS; ++x) {
                    f.cells.push_back(ansi_clean_cell(shown.cells[y * shown.stride + x]));
                }
            }
            frames_.push_back(std::move(f));
        }
        music_source_close();
        if (!writer.close(static_cast<double>(frames_.size()) / FPS, &error)) {
            here_error_ = error;
        }
    }

    void SetUp() override
    {
        ASSERT_FALSE(dir_.empty()) << "data/ is generated by ./test.sh (build/tavrin-assets data)";
        ASSERT_EQ(record_.status, 0) << record_.output;
        ASSERT_EQ(here_error_, "");
        ASSERT_EQ(cast_.error, "");
        ASSERT_EQ(frames_.size(), static_cast<size_t>(CHECKED_FRAMES));
    }

    // The index of the frame an event at time t belongs to.
    static size_t frame_at(double t) { return static_cast<size_t>(t * FPS + 0.5); }

    static std::filesystem::path dir_;
    static CommandResult record_;
    static Cast cast_;
    static std::vector<FrameCells> frames_;
    static std::string here_error_;
};

std::filesystem::path CastTest::dir_;
CommandResult CastTest::record_;
Cast CastTest::cast_;
std::vector<FrameCells> CastTest::frames_;
std::string CastTest::here_error_;

}  // namespace

TEST_F(CastTest, HeaderHoldsTheSizeDurationAndTheShowsPalette)
{
    const std::string& h = cast_.header;
    // The palette the show sets with OSC 4, in ANSI order (red and blue swapped
    // from the console's), the dark grey as 21, 21, 21 in 6-bit levels.
    const std::string palette =
        "#000000:#aa0000:#00aa00:#aa5500:#0000aa:#aa00aa:#00aaaa:#aaaaaa:"
        "#555555:#ff5555:#55ff55:#ffff55:#5555ff:#ff55ff:#55ffff:#ffffff";
    const struct {
        const char* key;
        std::string value;
    } cases[] = {
        {"version", "2"},
        {"width", std::to_string(COLS)},
        {"height", std::to_string(ROWS)},
        {"title", "tavrin"},
        {"fg", "#aaaaaa"},
        {"bg", "#000000"},
        {"palette", palette},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(json_field(h, c.key), c.value) << h;
    }
    // Every palette entry from the show's own colour table: 6-bit levels scaled by 255/63, rounded.
    for (int ansi = 0; ansi < 16; ++ansi) {
        SCOPED_TRACE(ansi);
        const int console = console_to_ansi_colour(ansi);
        char want[8];
        const auto level = [&](int k) {
            const int v = CONSOLE_PALETTE[console][k];
            return ((v > 63 ? 21 : v) * 255 + 31) / 63;
        };
        std::snprintf(want, sizeof want, "#%02x%02x%02x", level(0), level(1), level(2));
        EXPECT_EQ(palette.substr(static_cast<size_t>(ansi) * 8, 7), want);
    }
    // The frames before --to, the last one's time included; the last event lies inside.
    int frames = 0;
    while (frames < CHECKED_FRAMES && before(frames_[frames].position, CAST_TO)) {
        ++frames;
    }
    ASSERT_LT(frames, CHECKED_FRAMES);
    const double duration = std::strtod(json_field(h, "duration").c_str(), nullptr);
    EXPECT_NEAR(duration, static_cast<double>(frames) / FPS, 1e-6);
    ASSERT_FALSE(cast_.events.empty());
    EXPECT_LT(cast_.events.back().time, duration);
}

TEST_F(CastTest, EventsIncreaseInTimeOnTheFrameClock)
{
    ASSERT_GT(cast_.events.size(), 1000u);
    EXPECT_EQ(cast_.events[0].time, 0.0);
    for (size_t i = 1; i < cast_.events.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_GT(cast_.events[i].time, cast_.events[i - 1].time);
        // On a frame boundary, to the microsecond the file keeps.
        const double frames = cast_.events[i].time * FPS;
        ASSERT_NEAR(frames, static_cast<double>(frame_at(cast_.events[i].time)), 1e-3);
    }
}

// The recorder's cast has the same bytes as the start of the cast written
// here from the same frames, and every frame's bytes, replayed in order, show
// exactly that frame's cells; a frame without an event changed nothing.
TEST_F(CastTest, EveryFrameReplaysToTheRecordersCells)
{
    const Cast here = read_cast(dir_ / "here.cast");
    ASSERT_EQ(here.error, "");
    ASSERT_GT(cast_.lines.size(), 100u);
    ASSERT_GE(here.lines.size(), cast_.lines.size());  // here runs past --to
    for (size_t i = 0; i < cast_.lines.size(); ++i) {
        ASSERT_EQ(cast_.lines[i], here.lines[i]) << "event " << i;
    }

    ModelTerminal term;
    size_t next = 0;
    for (size_t frame = 0; frame < frames_.size() && before(frames_[frame].position, CAST_TO); ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        while (next < cast_.events.size() && frame_at(cast_.events[next].time) == frame) {
            term.feed(cast_.events[next++].bytes);
            ASSERT_EQ(term.error, "");
        }
        std::string where;
        ASSERT_TRUE(same_as_cells(term.screen, frames_[frame], &where)) << where;
    }
    EXPECT_EQ(next, cast_.events.size()) << "events after the frames before --to";
}

// A stretch (--from, --to): its clock starts at 0 with the whole picture, and
// its frames are the whole show's frames there, trails and all.
TEST_F(CastTest, StretchStartsWithTheWholePictureOfThatFrame)
{
    const MusicPosition from = {2, 0};
    const MusicPosition to = {4, 0};
    const std::filesystem::path path = dir_ / "stretch.cast";
    CommandResult r = run_command("cd " + shell_quote(repo_root().string()) + " && " +
                                  shell_quote((build_dir() / "tavrin-record").string()) + " --cast " +
                                  shell_quote(path.string()) + " --from " + position_text(from) + " --to " +
                                  position_text(to) + " 2>&1");
    ASSERT_EQ(r.status, 0) << r.output;
    const Cast stretch = read_cast(path);
    ASSERT_EQ(stretch.error, "");
    ASSERT_FALSE(stretch.events.empty());
    size_t first = 0;
    while (first < frames_.size() && before(frames_[first].position, from)) {
        ++first;
    }
    size_t end = first;
    while (end < frames_.size() && before(frames_[end].position, to)) {
        ++end;
    }
    ASSERT_LT(end, frames_.size());
    EXPECT_NEAR(std::strtod(json_field(stretch.header, "duration").c_str(), nullptr),
                static_cast<double>(end - first) / FPS, 1e-6);
    EXPECT_EQ(stretch.events[0].time, 0.0);
    EXPECT_NE(stretch.events[0].bytes.find("\x1b[2J"), std::string::npos) << "the first event repaints all";

    ModelTerminal term;
    size_t next = 0;
    for (size_t frame = first; frame < end; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        while (next < stretch.events.size() && frame_at(stretch.events[next].time) == frame - first) {
            term.feed(stretch.events[next++].bytes);
            ASSERT_EQ(term.error, "");
        }
        std::string where;
        ASSERT_TRUE(same_as_cells(term.screen, frames_[frame], &where)) << where;
    }
    EXPECT_EQ(next, stretch.events.size());
}

// asciinema play in a tmux pane of the cast's size: the cast up to a moment
// (its first events, as written) played to its end leaves that moment's frame
// on the screen; it must equal the recorder's cells there, or a neighbour's.
TEST_F(CastTest, AsciinemaPlayShowsTheRecordersCells)
{
    if (run_command("tmux -V >/dev/null 2>&1 && asciinema --version >/dev/null 2>&1").status != 0) {
        GTEST_SKIP() << "tmux or asciinema is not installed";
    }
    const struct {
        const char* name;
        double seconds;
    } moments[] = {{"flare tunnel", 6.0}, {"tube", 21.5}, {"lens", 38.0}};
    for (const auto& m : moments) {
        SCOPED_TRACE(m.name);
        size_t last = 0;  // the last event at or before the moment
        while (last + 1 < cast_.events.size() && cast_.events[last + 1].time <= m.seconds) {
            ++last;
        }
        const std::filesystem::path part = dir_ / "part.cast";
        {
            std::ofstream out(part, std::ios::binary);
            out << cast_.header << "\n";
            for (size_t i = 0; i <= last; ++i) {
                out << cast_.lines[i] << "\n";
            }
        }
        const std::string sock = "tavrin-cast-" + std::to_string(getpid());
        const std::string tmux = "tmux -u -L " + sock + " -f /dev/null ";
        // -i caps every pause between events: the whole part plays in seconds.
        const std::string play = "LANG=C.UTF-8 asciinema play -i 0.005 " + shell_quote(part.string()) +
                                 "; " + tmux + "wait-for -S played; sleep 600";
        CommandResult started = run_command(tmux + "new-session -d -x " + std::to_string(COLS) + " -y " +
                                            std::to_string(ROWS) + " " + shell_quote(play) + " 2>&1");
        ASSERT_EQ(started.status, 0) << started.output;
        CommandResult played = run_command("timeout 120 " + tmux + "wait-for played 2>&1");
        CommandResult capture = run_command(tmux + "capture-pane -p -e -N 2>&1");
        run_command(tmux + "kill-server >/dev/null 2>&1");
        ASSERT_EQ(played.status, 0) << "asciinema play did not finish";
        ASSERT_EQ(capture.status, 0) << capture.output;

        Screen shown;
        std::string error;
        ASSERT_TRUE(parse_capture(capture.output, &shown, &error)) << error;
        const size_t frame = frame_at(cast_.events[last].time);
        bool matched = false;
        std::string where;
        for (size_t f = frame > 0 ? frame - 1 : 0; f <= frame + 1 && f < frames_.size() && !matched; ++f) {
            matched = same_as_cells(shown, frames_[f], &where);
        }
        EXPECT_TRUE(matched) << "frame " << frame << ": " << where;
        // Not a blank moment: the picture has several colours.
        std::vector<bool> seen(256);
        int colours = 0;
        for (Cell c : frames_[frame].cells) {
            colours += seen[c >> 8] ? 0 : 1;
            seen[c >> 8] = true;
        }
        EXPECT_GE(colours, 3);
    }
}

// A missing value is a one-line reason and status 2 before loading; a cast
// that cannot be written is one line and status 1, before the show runs.
TEST(CastOptions, MissingValuesAndUnwritablePaths)
{
    const struct {
        const char* args;
        int status;
        const char* reason;
    } cases[] = {
        {"--cast", 2, "--cast takes a file name"},
        {"--web-cast", 2, "--web-cast takes a folder"},
        {"--cast /nonexistent-tavrin-folder/show.cast", 1, "cannot write /nonexistent-tavrin-folder/show.cast"},
        {"--web-cast /proc/tavrin-site", 1, "cannot create /proc/tavrin-site"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        if (c.status == 1 && !std::filesystem::exists(repo_root() / "data" / "tavrin.mo3")) {
            GTEST_SKIP() << "data/ is generated by ./test.sh (build/tavrin-assets data)";
        }
        CommandResult r = run_command("cd " + shell_quote(repo_root().string()) + " && " +
                                      shell_quote((build_dir() / "tavrin-record").string()) + " " + c.args +
                                      " 2>&1 >/dev/null");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.output.rfind(std::string("tavrin-record: ") + c.reason, 0), 0u) << r.output;
    }
}

// --color sets how the cast's bytes carry colours, as the show's --color:
// console codes (the palette, or the terminal's own 16), 24-bit, or the 256
// colours; auto is the palette, as the show sends to xterm.
TEST(CastOptions, ColourModeSetsHowColoursAreSent)
{
    if (!std::filesystem::exists(repo_root() / "data" / "tavrin.mo3")) {
        GTEST_SKIP() << "data/ is generated by ./test.sh (build/tavrin-assets data)";
    }
    const struct {
        const char* mode;
        bool rgb;
        bool cube;
    } cases[] = {
        {"auto", false, false}, {"palette", false, false}, {"rgb", true, false}, {"256", false, true}, {"16", false, false},
    };
    std::string palette_cast;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        CommandResult r = run_command("cd " + shell_quote(repo_root().string()) + " && " +
                                      shell_quote((build_dir() / "tavrin-record").string()) +
                                      " --cast - --to 0:32 --color " + c.mode + " 2>/dev/null");
        ASSERT_EQ(r.status, 0);
        const bool rgb = r.output.find("[48;2;") != std::string::npos;
        const bool cube = r.output.find("[48;5;") != std::string::npos;
        EXPECT_EQ(rgb, c.rgb);
        EXPECT_EQ(cube, c.cube);
        EXPECT_EQ(r.output.find("[38;2;") != std::string::npos, c.rgb);
        if (std::string(c.mode) == "palette") {
            palette_cast = r.output;
        }
        if (!c.rgb && !c.cube) {
            EXPECT_NE(r.output.find("[4"), std::string::npos);  // console backgrounds
        }
    }
    // auto and 16 send the very bytes of the palette mode (the cast's
    // header holds the show's palette either way).
    CommandResult automatic = run_command("cd " + shell_quote(repo_root().string()) + " && " +
                                          shell_quote((build_dir() / "tavrin-record").string()) +
                                          " --cast - --to 0:32 2>/dev/null");
    EXPECT_EQ(automatic.output, palette_cast);
}
