// What the terminal's files share, not for the shell: the terminal as this
// process has it open, the flags the signal handlers set, the session's
// state for giving the terminal back, and the hooks of presenting and of
// key reading that the start-up uses. Times in nanoseconds of CLOCK_MONOTONIC.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>

#include <poll.h>

#include "platform/terminal/ansi_encoder.h"
#include "platform/terminal/console_answers.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_setup.h"

constexpr int TTY_IN = 0;
constexpr int TTY_OUT = 1;
constexpr const char* TITLE = "tavrin - Alt+Enter please";
// The restore bytes wait this long at most for a terminal that does not read:
// briefly when quitting (signals, a gone terminal), longer after Esc or the end.
constexpr int64_t QUIT_RESTORE_WAIT_NS = 500000000;
constexpr int64_t RESTORE_WAIT_NS = 5000000000;
// Input is read in chunks. Past KEY_READ_MAX bytes in one turn it is a flood
// (a paste, a long reply): the frame's key poll goes on reading it for up
// to KEY_FLOOD_DRAIN_NS, so a paste is taken in about as fast as the
// terminal sends it and still cannot hold the picture up for long.
constexpr int KEY_READ_CHUNK = 65536;
constexpr int KEY_READ_MAX = 65536;
constexpr int64_t KEY_FLOOD_DRAIN_NS = 50000000;

// Set by signal handlers and by reads and writes, read by the frame loop.
extern volatile sig_atomic_t g_active;   // the terminal shows the show's screen
extern volatile sig_atomic_t g_quit;     // SIGINT, SIGTERM or SIGHUP arrived
extern volatile sig_atomic_t g_resized;  // size unknown: ask before the next frame
extern volatile sig_atomic_t g_resumed;  // continued after a stop since the last look
extern volatile sig_atomic_t g_gone;     // a read or write found the terminal gone
extern volatile sig_atomic_t g_sync;     // the terminal supports mode 2026
extern volatile sig_atomic_t g_torn;     // a frame is going out: a leave now cuts it
extern volatile sig_atomic_t g_left_whole;  // the terminal took all of the last leave bytes

// The terminal as this process alone has it open (non-blocking), or 0 and 1.
extern int g_in_fd;
extern int g_out_fd;

// The settings asked for, and what the start-up answers decided: among it
// what the session gives back at exit.
extern ConsoleSettings g_settings;
extern TerminalSetup g_setup;

// Session (terminal_session.cpp). Async-signal-safe where marked in the file.
int64_t tty_now_ns();
size_t tty_write_all(const char* bytes, size_t len, int64_t give_up_ns, int64_t stall_ns = 0);
size_t tty_write_now(const char* bytes, size_t len);
int tty_read_input(const pollfd& p, uint8_t* buffer, int room);
size_t tty_append(char* buffer, size_t used, size_t capacity, const char* text, size_t len);
size_t tty_append(char* buffer, size_t used, size_t capacity, const char* text);
// Checks for a terminal, switches it to raw input and the show's screen (no
// palette, no title yet) and installs the signal handlers. false with a message.
bool start_session(const int32_t palette6[16][3], int rows, int cols, std::string* error);
// Rebuilds the enter and leave bytes from the state above, with no signal handler running meanwhile.
void rebuild_terminal_bytes(const int32_t palette6[16][3], bool with_palette);

// Presenting (terminal_present.cpp).
void present_start();  // forgets what the terminal shows
// repeat_len, avoid_half: AnsiScreen's.
void present_use(const AnsiColours* colours, bool sync, int repeat_len, int avoid_half);
void present_cell_answer(int cell_w, int cell_h);  // the answer to CSI 16 t, 0: none
// Writes the rest of a frame still going out, waiting as tty_write_all does;
// true when it went out whole (or there was none): nothing is left cut.
bool present_finish(int64_t give_up_ns, int64_t stall_ns);

// Flow control (terminal_flow.cpp): the status question each frame carries
// and how long its answers take.
constexpr const char* STATUS_QUESTION = "\x1b[5n";
constexpr size_t STATUS_QUESTION_LEN = 4;
void flow_start(uint32_t answers_so_far);  // nothing in flight; the decoder's answer count now
void flow_forget();                        // the questions in flight are lost (input flushed)
bool flow_may_send(int64_t now_ns);        // false: the terminal is too far behind, skip the frame
// A frame of frame_bytes goes out now: true when it is to carry the question too.
bool flow_frame(int64_t now_ns, size_t frame_bytes);
void flow_answered(uint32_t answers, int64_t now_ns);  // the decoder's answer count, taken at now_ns
// An answer is on its way (an ESC may be its start): a question is in flight
// and the terminal has answered one, or answers_likely (it answered the
// start-up questions). flow_answer_expected: only the first.
bool flow_answer_due(bool answers_likely);
bool flow_answer_expected();

// Keys (terminal_keys.cpp).
void keys_start();
// Decodes bytes read at start-up: keys count for the first poll_keys, replies are noted.
void keys_take_early(const uint8_t* bytes, int n);
const TerminalReplies& keys_replies();
void keys_new_round();  // forgets the replies of an earlier round of questions
// The device attributes were just asked (after the other start-up questions):
// until they come, an ESC may begin a late answer.
void keys_asked_attributes();
void keys_answers_not_owed();  // the terminal answered no start-up question: none is late
// Takes what input is waiting (answers counted at once), its keys kept for the next poll_keys.
void keys_take_waiting();
// True while an ESC waits for the rest of a status answer that may have been cut after it.
bool keys_escape_waiting();
// Reads input until every status question is answered or give_up_ns, so no
// answer reaches the shell after the show; keys read meanwhile are dropped.
void keys_await_answers(int64_t give_up_ns);
