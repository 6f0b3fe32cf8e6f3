// Key reading: every frame takes all waiting input (a flood for a while) through
// the key decoder, which also notes the start-up replies and counts the
// answers to the status question wherever they are among keys. Owns the
// decoder and the keys typed before the first poll.
#include "platform/terminal/terminal_shared.h"

#include <cerrno>

#include <poll.h>

constexpr int ESCAPE_FOLLOW_MS = 10;                // an ESC that nothing follows this long is the Esc key
constexpr int64_t SEQUENCE_GIVE_UP_NS = 100000000;  // an unfinished sequence idle this long is dropped
// While a status answer is due, an ESC may be its first byte with the rest
// held up on the network: the ESC (and an unfinished sequence) waits this
// long for more, across frames. The Esc key itself is known sooner: the next
// answer comes in behind it (ESC ESC [ 0 n).
constexpr int64_t ANSWER_SPLIT_WAIT_NS = 400000000;

// The start-up questions end with the device attributes, which nearly every
// terminal answers, and last: until as many came as were asked, more
// answers are on their way, however late, unless the terminal has sent
// nothing for this long.
constexpr int64_t START_UP_ANSWERS_WAIT_NS = 2000000000;

static KeyDecoder g_decoder;
static uint32_t g_attributes_asked = 0;  // device attributes asked, in the decoder's count
static int64_t g_asked_ns = 0;           // when the last were asked
static int g_early_keys = 0;        // keys read before poll_keys (while loading, or presenting)
static bool g_early_stop = false;   // and whether one of them ends the show
static int64_t g_last_input_ns = 0;

static bool answer_due();

// Decodes input bytes: counts the keys into *keys, and *stop when one of them ends the show.
static void decode_input(const uint8_t* bytes, int n, int* keys, bool* stop)
{
    const bool due = answer_due();
    for (int i = 0; i < n; ++i) {
        if (bytes[i] == 0x1b && g_decoder.state == KeyState::ESCAPE && (due || i == 0)) {
            // ESC ESC while an answer may be on its way, or an ESC kept for
            // the rest of an answer and the next input starts with ESC: no
            // answer has two in a row, so the first was the Esc key (not
            // Alt with a cursor key, whose two ESCs come in one write).
            *keys += 1;
            *stop = *stop || is_stop_key(decode_key_end(&g_decoder));
        }
        int key = decode_key_byte(&g_decoder, bytes[i]);
        if (key != KEY_NONE) {
            *keys += 1;
            *stop = *stop || is_stop_key(key);
        }
    }
    g_last_input_ns = tty_now_ns();
    flow_answered(g_decoder.status_answers, g_last_input_ns);
}

void keys_start()
{
    g_decoder = KeyDecoder{};
    g_attributes_asked = 0;
    g_asked_ns = 0;
    g_early_keys = 0;
    g_early_stop = false;
    flow_start(g_decoder.status_answers);
}

void keys_take_early(const uint8_t* bytes, int n)
{
    decode_input(bytes, n, &g_early_keys, &g_early_stop);
}

// Reads and decodes the input waiting now, adding its keys to *keys and a
// stop to *stop; returns the bytes read, and *cut_short when input was left
// waiting. KEY_READ_MAX bytes at most, or with drain_ns (a flood: a paste)
// for up to drain_ns once that much came, reading as the terminal refills
// the input: a reader that only takes what waits each frame takes a paste at
// a few hundred KB a second, and an Esc typed after it waits its turn.
static int read_waiting(int* keys, bool* stop, int64_t drain_ns, bool* cut_short)
{
    uint8_t buffer[KEY_READ_CHUNK];
    int taken = 0;
    int64_t drain_until = 0;
    *cut_short = false;
    for (;;) {
        int wait_ms = 0;
        if (taken >= KEY_READ_MAX) {
            const int64_t now = tty_now_ns();
            if (drain_until == 0) {
                drain_until = now + drain_ns;
            }
            if (now >= drain_until) {
                pollfd p = {g_in_fd, POLLIN, 0};
                *cut_short = poll(&p, 1, 0) > 0;
                break;
            }
            wait_ms = 1;  // the terminal refills the input a chunk at a time
        }
        pollfd p = {g_in_fd, POLLIN, 0};
        if (poll(&p, 1, wait_ms) <= 0) {
            break;
        }
        const int n = tty_read_input(p, buffer, KEY_READ_CHUNK);
        if (n <= 0) {
            break;
        }
        taken += n;
        decode_input(buffer, n, keys, stop);
        if (*stop) {
            break;  // the show ends: the rest is dropped at the leave
        }
    }
    return taken;
}

void keys_take_waiting()
{
    bool cut_short = false;
    read_waiting(&g_early_keys, &g_early_stop, 0, &cut_short);
}

void keys_new_round()
{
    g_decoder.replies = TerminalReplies{};
}

const TerminalReplies& keys_replies()
{
    return g_decoder.replies;
}

void keys_asked_attributes()
{
    g_attributes_asked = g_decoder.attribute_answers + 1;
    g_asked_ns = tty_now_ns();
}

void keys_answers_not_owed()
{
    g_attributes_asked = g_decoder.attribute_answers;
}

// Start-up answers still on their way: see START_UP_ANSWERS_WAIT_NS.
static bool start_up_answers_due()
{
    if (static_cast<int32_t>(g_attributes_asked - g_decoder.attribute_answers) <= 0) {
        return false;
    }
    const int64_t last = g_last_input_ns > g_asked_ns ? g_last_input_ns : g_asked_ns;
    return tty_now_ns() - last < START_UP_ANSWERS_WAIT_NS;
}

// An ESC may begin an answer: one to the start-up questions is on its way,
// or to the status question (a terminal that answered the start-up
// questions answers that too).
static bool answer_due()
{
    return start_up_answers_due() || flow_answer_due(g_decoder.replies.device_attributes);
}

bool keys_escape_waiting()
{
    return key_decoder_escape_pending(g_decoder) && flow_answer_due(g_decoder.replies.device_attributes);
}

int poll_keys(bool* stop)
{
    int keys = g_early_keys;
    *stop = g_early_stop;
    g_early_keys = 0;
    g_early_stop = false;
    bool cut_short = false;
    const int taken = read_waiting(&keys, stop, KEY_FLOOD_DRAIN_NS, &cut_short);
    const bool due = answer_due();
    const int64_t idle = tty_now_ns() - g_last_input_ns;
    if (*stop) {
        return keys;
    }
    if (!cut_short && key_decoder_escape_pending(g_decoder)) {
        bool alone = false;
        if (due) {
            alone = idle > ANSWER_SPLIT_WAIT_NS;  // else the next frame looks again
        } else {
            // Sequences come in one write; an ESC still alone a moment later was typed.
            pollfd p = {g_in_fd, POLLIN, 0};
            alone = poll(&p, 1, ESCAPE_FOLLOW_MS) == 0;
        }
        if (alone && decode_key_end(&g_decoder) == KEY_ESCAPE) {
            keys += 1;
            *stop = true;
        }
    } else if (taken == 0 && key_decoder_in_sequence(g_decoder) &&
               idle > (due ? ANSWER_SPLIT_WAIT_NS : SEQUENCE_GIVE_UP_NS)) {
        // A garbled reply's rest never came: keys count again.
        if (key_decoder_drop_sequence(&g_decoder) == KEY_ESCAPE) {
            keys += 1;
            *stop = true;
        }
    }
    return keys;
}

void keys_await_answers(int64_t give_up_ns)
{
    uint8_t buffer[KEY_READ_CHUNK];
    int keys = 0;
    bool stop = false;
    while (flow_answer_expected() && !g_gone) {
        const int64_t left = give_up_ns - tty_now_ns();
        if (left <= 0) {
            return;
        }
        pollfd p = {g_in_fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left / 1000000) + 1);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        const int n = ready > 0 ? tty_read_input(p, buffer, KEY_READ_CHUNK) : 0;
        if (n <= 0) {
            return;
        }
        decode_input(buffer, n, &keys, &stop);  // keys do nothing now: the show is over
    }
}
