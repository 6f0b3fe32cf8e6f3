// Flow control and key timing on a pseudo-terminal whose test terminal
// answers the status question (CSI 5 n) late, or cut in pieces with pauses
// between them, as a network delivers it: answers never end the show, Esc and
// q still do, frames wait while answers are overdue, and a terminal that
// never answers gets every frame as before.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <algorithm>
#include <deque>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/globals.h"
#include "platform/terminal/terminal.h"
#include "support/data_dir.h"
#include "support/process.h"
#include "support/pty.h"
#include "textmode/shade_converter.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string STATUS_QUESTION = "\x1b[5n";
const std::string STATUS_ANSWER = "\x1b[0n";
const std::string ATTRIBUTES_QUERY = "\x1b[c";
const std::string FRAME_MARK = "\x1b[?25l";  // every frame hides the cursor again

// How the test terminal answers the status question.
struct AnswerPlan {
    bool answers = true;           // false: it never does
    int delay_ms = 0;              // before the first byte of an answer (the start-up ones too): a round trip
    int per_answer_ms = 0;         // each answer this long after the one before: a slow terminal
    std::vector<size_t> cuts;      // the answer is cut before these byte offsets
    int pause_ms = 0;              // between the pieces
    // The start-up answers (the colours as set, the device attributes) are
    // cut after their ESC too, with the same pause.
    bool start_up_cut = false;
    int stop_after_ms = -1;        // >= 0: no status answer to a question asked after this
};

// A key typed at at_ms after the start, behind whatever the terminal sends before it.
struct Typed {
    int at_ms;
    std::string bytes;
};

struct FlowRun {
    int status = -1;        // the child's exit status
    std::string out;        // all it wrote
    double typed_to_exit_ms = -1;  // from the last typed key written to the child's end
    double typed_to_leave_ms = -1;  // ... to the leave bytes' arrival (the screen given back)
    size_t frames = 0;      // frames sent after the start-up
    size_t questions = 0;
    // Each read: where its bytes end in out, and when it came (ms from the start).
    std::vector<std::pair<size_t, double>> reads;

    // Frames (or status questions, with what = STATUS_QUESTION) that came between from_ms and to_ms.
    size_t count_between(double from_ms, double to_ms, const std::string& what = "\x1b[?25l") const
    {
        size_t begin = 0;
        size_t end = 0;
        for (const auto& [at, ms] : reads) {
            if (ms < from_ms) {
                begin = at;
            }
            if (ms <= to_ms) {
                end = at;
            }
        }
        size_t n = 0;
        for (size_t i = out.find(what, begin); i != std::string::npos && i + what.size() <= end; i = out.find(what, i + 1)) {
            ++n;
        }
        return n;
    }
};

// Turn t writes the letter 'A' + t % 26 into every 20th cell of the top row,
// from cell t % 20: cells far enough apart that the encoder moves the cursor
// over the rest, so a frame sent after skipped ones is right only when what
// the encoder takes as shown is what was sent.
void top_row_turn(Cell* cells, int turn)
{
    for (int i = 0; i < FRAME_W; ++i) {
        if (i % 20 == turn % 20) {
            cells[i] = static_cast<Cell>(0x1F41 + turn % 26);
        }
    }
}

// The top row as text after turns 0..last.
std::string top_row_after(int last)
{
    Cell cells[FRAME_W];
    for (Cell& c : cells) {
        c = 0x1F2E;
    }
    for (int turn = 0; turn <= last; ++turn) {
        top_row_turn(cells, turn);
    }
    std::string row;
    for (Cell c : cells) {
        row += static_cast<char>(c & 0xFF);
    }
    return row;
}

// The child: the console opened, then `frames` turns of a top row that
// changes every turn (the rest '.'), present_cells and poll_keys, 16 ms
// apart. Exits 1 when a key ends the show, 0 after all turns.
int flow_child(int frames)
{
    std::string error;
    if (!open_console(CONSOLE_PALETTE, &error)) {
        return 3;
    }
    for (Cell& c : g_cells) {
        c = 0x1F2E;  // '.', white on blue
    }
    for (int turn = 0; turn < frames; ++turn) {
        top_row_turn(g_cells, turn);
        present_cells(g_cells, FRAME_W, FRAME_H, FRAME_W, 0, 0);
        bool stop = false;
        poll_keys(&stop);
        if (stop || console_quit_requested()) {
            close_console();
            return stop ? 1 : 4;
        }
        usleep(16000);
    }
    close_console();
    return 0;
}

size_t count(const std::string& s, const std::string& what, size_t from = 0)
{
    size_t n = 0;
    for (size_t at = s.find(what, from); at != std::string::npos; at = s.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// Runs flow_child(frames) on an 80 x 50 pseudo-terminal and plays the
// terminal: the start-up device attributes answered at once, each status
// question as plan says (answers in order, each after the one before), and
// the typed keys.
FlowRun run_flow(int frames, const AnswerPlan& plan, const std::vector<Typed>& typed)
{
    FlowRun run;
    int master = -1;
    pid_t pid = fork_on_pty(FRAME_W, FRAME_H, &master);
    if (pid == 0) {
        setenv("TERM", "xterm-256color", 1);  // without the palette: the 256 colours
        unsetenv("COLORTERM");
        _exit(flow_child(frames));
    }
    if (pid < 0) {
        return run;
    }
    const Clock::time_point start = Clock::now();
    std::deque<std::pair<Clock::time_point, std::string>> sends;  // in order, each due at its time
    Clock::time_point last_due = start;
    auto send_at = [&](Clock::time_point due, const std::string& bytes) {
        last_due = due > last_due ? due : last_due;
        sends.emplace_back(last_due, bytes);
    };
    size_t next_typed = 0;
    size_t scanned_questions = 0;
    size_t scanned_attributes = 0;
    size_t start_up_end = std::string::npos;  // frames counted from the first status question
    Clock::time_point last_typed_at = start;
    Clock::time_point left_at = start;
    char buffer[65536];
    for (;;) {
        const Clock::time_point now = Clock::now();
        while (next_typed < typed.size() && now >= start + std::chrono::milliseconds(typed[next_typed].at_ms)) {
            // The terminal sends the key when it is typed: behind the answer
            // on its way, ahead of those to come (each piece queued starts
            // with ESC where an answer starts).
            auto at = sends.begin();
            while (at != sends.end() && !(at->second[0] == '\x1b' && at->first >= now)) {
                ++at;
            }
            const Clock::time_point due = at == sends.begin() ? now : std::max(now, std::prev(at)->first);
            sends.insert(at, {due, '\0' + typed[next_typed].bytes});  // '\0' marks a typed key (stripped when written)
            last_due = std::max(last_due, due);
            ++next_typed;
        }
        while (!sends.empty() && sends.front().first <= now) {
            std::string bytes = sends.front().second;
            if (!bytes.empty() && bytes[0] == '\0') {
                bytes.erase(0, 1);
                last_typed_at = Clock::now();
            }
            ssize_t w = write(master, bytes.data(), bytes.size());
            (void)w;
            sends.pop_front();
        }
        int wait_ms = 5;
        pollfd p = {master, POLLIN, 0};
        if (poll(&p, 1, wait_ms) <= 0) {
            continue;
        }
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;  // EIO: the child is gone
        }
        run.out.append(buffer, static_cast<size_t>(n));
        const Clock::time_point got = Clock::now();
        run.reads.emplace_back(run.out.size(), std::chrono::duration<double, std::milli>(got - start).count());
        if (left_at == start && run.out.find("\x1b[?1049l") != std::string::npos) {
            left_at = got;
        }
        for (size_t at = run.out.find(ATTRIBUTES_QUERY, scanned_attributes); at != std::string::npos;
             at = run.out.find(ATTRIBUTES_QUERY, scanned_attributes)) {
            // The colours asked since the last round, each answered as the show set it.
            std::vector<std::string> answers;
            for (size_t q = run.out.find("\x1b]4;", scanned_attributes); q < at; q = run.out.find("\x1b]4;", q + 1)) {
                const size_t semi = run.out.find(';', q + 4);
                if (run.out.compare(semi + 1, 1, "?") != 0) {
                    continue;  // a colour being set
                }
                const std::string entry = run.out.substr(q + 4, semi - q - 4);
                const std::string set = "\x1b]4;" + entry + ";rgb:";
                const size_t s = run.out.rfind(set, q);
                const std::string colour = s == std::string::npos ? "00/00/00" : run.out.substr(s + set.size(), 8);
                answers.push_back("\x1b]4;" + entry + ";rgb:" + colour + "\x07");
            }
            answers.push_back("\x1b[?62;22c");
            scanned_attributes = at + ATTRIBUTES_QUERY.size();
            for (const std::string& answer : answers) {
                send_at(got + std::chrono::milliseconds(plan.delay_ms), answer.substr(0, plan.start_up_cut ? 1 : answer.size()));
                if (plan.start_up_cut) {
                    send_at(last_due + std::chrono::milliseconds(plan.pause_ms), answer.substr(1));
                }
            }
        }
        for (size_t at = run.out.find(STATUS_QUESTION, scanned_questions); at != std::string::npos;
             at = run.out.find(STATUS_QUESTION, scanned_questions)) {
            scanned_questions = at + STATUS_QUESTION.size();
            if (start_up_end == std::string::npos) {
                start_up_end = at;
            }
            if (!plan.answers || (plan.stop_after_ms >= 0 && got - start > std::chrono::milliseconds(plan.stop_after_ms))) {
                continue;
            }
            Clock::time_point due = got + std::chrono::milliseconds(plan.delay_ms);
            const Clock::time_point after_last = last_due + std::chrono::milliseconds(plan.per_answer_ms);
            due = due > after_last ? due : after_last;
            size_t from = 0;
            for (size_t cut : plan.cuts) {
                send_at(due, STATUS_ANSWER.substr(from, cut - from));
                due = last_due + std::chrono::milliseconds(plan.pause_ms);
                from = cut;
            }
            send_at(due, STATUS_ANSWER.substr(from));
        }
    }
    const Clock::time_point ended = Clock::now();
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.typed_to_exit_ms = std::chrono::duration<double, std::milli>(ended - last_typed_at).count();
    run.typed_to_leave_ms = std::chrono::duration<double, std::milli>(left_at - last_typed_at).count();
    if (start_up_end != std::string::npos) {
        // The first frame began before its question; count from the clear that opens it.
        size_t first = run.out.rfind("\x1b[2J", start_up_end);
        run.frames = count(run.out, FRAME_MARK, first == std::string::npos ? start_up_end : first);
    }
    run.questions = count(run.out, STATUS_QUESTION);
    return run;
}

// The text tmux shows after it is sent bytes (at 80 x 50, its answers not
// echoed); empty without tmux.
std::string screen_after(const std::string& bytes)
{
    ScopedDataDir dir;
    const std::filesystem::path file = dir.root() / "bytes";
    std::ofstream(file, std::ios::binary) << bytes;
    const std::string tmux = "tmux -L tavrin-flow-" + std::to_string(getpid()) + " -f /dev/null ";
    run_command(tmux + "new-session -d -x 80 -y 50 " + shell_quote("stty -echo; cat " + file.string() + "; sleep 30") +
                " 2>/dev/null");
    std::string text;
    for (int tries = 0; tries < 50; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        text = run_command(tmux + "capture-pane -p -t 0 2>/dev/null").output;
        if (text.find('.') != std::string::npos) {
            break;
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    text = run_command(tmux + "capture-pane -p -t 0 2>/dev/null").output;
    run_command(tmux + "kill-server 2>/dev/null");
    return text;
}

}  // namespace

// However an answer is cut, with pauses up to 250 ms between its pieces, it
// is never read as Esc, and the show runs all its turns.
TEST(TerminalFlow, AnswersCutWithPausesNeverEndTheShow)
{
    struct Case {
        const char* name;
        std::vector<size_t> cuts;
        bool start_up;
    } cases[] = {
        {"after the ESC", {1}, false},
        {"after ESC [", {2}, false},
        {"before the final byte", {3}, false},
        {"between every byte", {1, 2, 3}, false},
        // The colour answers and the device attributes at start-up too, late
        // for the start-up wait: their ESCs come while the show runs.
        {"start-up answers too, after the ESC", {1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnswerPlan plan;
        plan.cuts = c.cuts;
        plan.pause_ms = 250;
        plan.start_up_cut = c.start_up;
        FlowRun run = run_flow(60, plan, {});
        EXPECT_EQ(run.status, 0) << "the show ended early";
        EXPECT_GT(run.questions, 0u);
        EXPECT_GT(run.frames, 0u);
    }
}

// Esc typed while answers come cut after their ESC, or byte by byte 0.3 s
// apart, still ends the show (once the next answer shows it was no answer's
// ESC, or 0.4 s after it); q at once.
TEST(TerminalFlow, EscAndQEndTheShowWhileAnswersAreCut)
{
    struct Case {
        const char* name;
        std::string key;
        std::vector<size_t> cuts;
        int pause_ms;
        double within_ms;
    } cases[] = {
        {"Esc", "\x1b", {1}, 250, 1000},
        {"q", "q", {1}, 250, 300},
        {"Esc, answers byte by byte 0.3 s apart", "\x1b", {1, 2, 3}, 300, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnswerPlan plan;
        plan.cuts = c.cuts;
        plan.pause_ms = c.pause_ms;
        FlowRun run = run_flow(400, plan, {{1500, c.key}});
        EXPECT_EQ(run.status, 1);
        EXPECT_LT(run.typed_to_leave_ms, c.within_ms) << "the screen given back late";
        // Then the answers on their way are waited for (1 s at most), so none reaches the shell.
        EXPECT_LT(run.typed_to_exit_ms, c.within_ms + 1000);
    }
    // A terminal that never answers is no longer waited for after 2 s.
    AnswerPlan none;
    none.answers = false;
    FlowRun run = run_flow(400, none, {{2600, "\x1b"}});
    EXPECT_EQ(run.status, 1);
    EXPECT_LT(run.typed_to_exit_ms, 300) << "a terminal that never answered is waited for";
}

// A terminal that takes 100 ms a frame: frames are skipped (the budget is
// 0.2 s), so far fewer go out than turns run; one that never answers, or
// answers at once, gets every frame.
TEST(TerminalFlow, FramesWaitForLateAnswersNotForSilence)
{
    AnswerPlan late;
    late.per_answer_ms = 100;
    FlowRun slow = run_flow(120, late, {});
    EXPECT_EQ(slow.status, 0);
    EXPECT_GT(slow.frames, 3u);
    EXPECT_LT(slow.frames, 60u) << "frames were not held back";
    // What tmux shows after the last frame sent is that frame's top row: the
    // frames skipped before it did not confuse what the encoder thought was shown.
    const size_t last_question = slow.out.rfind(STATUS_QUESTION);
    ASSERT_NE(last_question, std::string::npos);
    const std::string shown = screen_after(slow.out.substr(0, last_question));
    const std::string row = shown.substr(0, shown.find('\n'));
    bool matches = false;
    for (int turn = 0; turn < 120 && !matches; ++turn) {
        matches = row == top_row_after(turn);
    }
    EXPECT_TRUE(matches) << "the terminal shows a top row no turn made: " << row;

    AnswerPlan silent;
    silent.answers = false;
    FlowRun quiet = run_flow(120, silent, {});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_GE(quiet.frames, 115u) << "frames were held back for a terminal that never answers";

    AnswerPlan prompt;
    FlowRun fast = run_flow(120, prompt, {});
    EXPECT_EQ(fast.status, 0);
    EXPECT_GE(fast.frames, 115u) << "frames were held back for a terminal that answers at once";

    // One that answers at once for 2 s and then no more, still reading: from
    // 2 s after its last answer the frames go out as while it answered, and
    // it is asked again now and then.
    AnswerPlan stops;
    stops.stop_after_ms = 2000;
    FlowRun stopped = run_flow(450, stops, {});
    EXPECT_EQ(stopped.status, 0);
    ASSERT_FALSE(stopped.reads.empty());
    const double end_ms = stopped.reads.back().second - 200;  // before the leave
    const double answering = stopped.count_between(500, 2000) / 1.5;
    const double after = stopped.count_between(4500, end_ms) / ((end_ms - 4500) / 1000);
    EXPECT_GT(after, 0.7 * answering) << "frames a second: " << answering << " answering, " << after << " after";
    const size_t asked = stopped.count_between(4500, end_ms, STATUS_QUESTION);
    EXPECT_GE(asked, 1u) << "never asked again";
    EXPECT_LE(asked, 3u) << "asked with every frame";
}

// A long link: the start-up answers come a round trip late, up to 0.5 s,
// and the palette is still found set (the frames' white on blue in its
// codes, not the 256 colours' fallback); Esc still ends the show quickly.
TEST(TerminalFlow, LongRoundTripStillGetsThePalette)
{
    const std::string palette_sgr = "\x1b[97;44m";
    for (int round_trip_ms : {0, 300, 500}) {
        SCOPED_TRACE("round trip " + std::to_string(round_trip_ms) + " ms");
        AnswerPlan plan;
        plan.delay_ms = round_trip_ms;
        FlowRun run = run_flow(400, plan, {{2500, "\x1b"}});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.out.find(palette_sgr), std::string::npos) << "not the palette";
        EXPECT_EQ(run.out.find("\x1b[38;5;"), std::string::npos) << "the 256 colours";
        EXPECT_LT(run.typed_to_leave_ms, 500 + round_trip_ms / 2.0) << "the screen given back late";
    }
}
