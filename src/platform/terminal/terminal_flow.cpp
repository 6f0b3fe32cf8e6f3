// Flow control: how far the terminal is behind the show. Every frame sent
// carries the device status question (CSI 5 n), which a terminal answers
// (CSI 0 n) only once it has taken in everything before it. Two limits hold
// frames back, so a slow link holds a few frames and not seconds of them:
// the oldest question unanswered for longer than a budget, and more bytes in
// flight than the link took in the quickest round trip plus FLOW_QUEUE_NS
// (the link's rate measured from the answers). Until the first answer
// nothing is held back, and a terminal that has not answered for
// FLOW_SILENT_NS (never, or no more) is no longer waited for: every frame
// goes out, and only one question every FLOW_RETRY_NS asks whether it
// answers again.
// Owns the questions in flight. Times in ns of CLOCK_MONOTONIC, bytes counted
// from the start.
#include "platform/terminal/terminal_shared.h"

// Questions in flight, oldest first; a frame sent while all are in flight asks nothing.
constexpr int FLOW_RING = 64;
static_assert((FLOW_RING & (FLOW_RING - 1)) == 0, "FLOW_RING is a power of two");
// The oldest question may wait this long; beyond it frames are skipped.
constexpr int64_t FLOW_BEHIND_MAX_NS = 200000000;
// Over the quickest answer seen, for round trips longer than the budget itself.
constexpr int64_t FLOW_SLACK_NS = 100000000;
// Bytes may queue on the link for this long at its measured rate.
constexpr int64_t FLOW_QUEUE_NS = 100000000;
// The rate is measured over the last answers, spanning this long at least.
constexpr int FLOW_RATE_ANSWERS = 16;
static_assert((FLOW_RATE_ANSWERS & (FLOW_RATE_ANSWERS - 1)) == 0, "a power of two");
constexpr int64_t FLOW_RATE_SPAN_NS = 100000000;
// A terminal that has not answered this long (after the first question, or
// after its last answer) is silent: it is asked again only after FLOW_RETRY_NS.
constexpr int64_t FLOW_SILENT_NS = 2000000000;
constexpr int64_t FLOW_RETRY_NS = 2000000000;
// An answer this overdue (and four budgets) is taken as lost (input flushed,
// a reply garbled): the questions in flight are forgotten, frames go out again.
constexpr int64_t FLOW_LOST_NS = 1500000000;

struct Question {
    int64_t asked_ns;
    uint64_t bytes;  // bytes sent up to and with the question
};

static Question g_questions[FLOW_RING];
static int g_oldest = 0;             // ring index of the oldest question in flight
static int g_in_flight = 0;
static uint32_t g_answers_seen = 0;  // the decoder's answer count as last taken
static bool g_answered = false;      // the terminal has answered at least once
static bool g_silent = false;        // it does not answer: frames go out unasked, but for a retry
static int64_t g_retry_ns = 0;       // when a silent terminal is asked again
static int64_t g_first_asked_ns = 0;
static int64_t g_last_answer_ns = 0;
static int64_t g_quickest_ns = 0;    // the shortest round trip seen, 0: none yet
static uint64_t g_sent_bytes = 0;    // every frame's bytes
static uint64_t g_taken_bytes = 0;   // the bytes the terminal has answered for
// The last answers: when, and the bytes taken by then (for the link's rate).
static int64_t g_answer_ns[FLOW_RATE_ANSWERS];
static uint64_t g_answer_bytes[FLOW_RATE_ANSWERS];
static int g_answers_kept = 0;       // entries filled, up to FLOW_RATE_ANSWERS
static int g_answer_next = 0;

static void forget_questions()
{
    g_oldest = 0;
    g_in_flight = 0;
    g_taken_bytes = g_sent_bytes;
    g_answers_kept = 0;
}

void flow_start(uint32_t answers_so_far)
{
    g_answers_seen = answers_so_far;
    g_answered = false;
    g_silent = false;
    g_retry_ns = 0;
    g_first_asked_ns = 0;
    g_last_answer_ns = 0;
    g_quickest_ns = 0;
    g_sent_bytes = 0;
    forget_questions();
}

void flow_forget()
{
    forget_questions();
}

// Bytes a second the terminal took over the last answers; 0 when not known yet.
static uint64_t taken_per_second()
{
    if (g_answers_kept < FLOW_RATE_ANSWERS) {
        return 0;
    }
    const int newest = (g_answer_next + FLOW_RATE_ANSWERS - 1) & (FLOW_RATE_ANSWERS - 1);
    const int oldest = g_answer_next;
    const int64_t span = g_answer_ns[newest] - g_answer_ns[oldest];
    if (span < FLOW_RATE_SPAN_NS) {
        return 0;
    }
    return (g_answer_bytes[newest] - g_answer_bytes[oldest]) * 1000000000u / static_cast<uint64_t>(span);
}

static void go_silent(int64_t now_ns)
{
    g_silent = true;
    g_retry_ns = now_ns + FLOW_RETRY_NS;
    forget_questions();
}

bool flow_may_send(int64_t now_ns)
{
    if (g_in_flight == 0 || g_silent) {
        return true;
    }
    const int64_t waited = now_ns - g_questions[g_oldest].asked_ns;
    if (!g_answered) {
        if (now_ns - g_first_asked_ns > FLOW_SILENT_NS) {
            go_silent(now_ns);
        }
        return true;
    }
    if (now_ns - g_last_answer_ns > FLOW_SILENT_NS && waited > FLOW_BEHIND_MAX_NS) {
        go_silent(now_ns);  // it answered, and stopped: as for one that never did
        return true;
    }
    int64_t budget = FLOW_BEHIND_MAX_NS;
    if (g_quickest_ns + FLOW_SLACK_NS > budget) {
        budget = g_quickest_ns + FLOW_SLACK_NS;
    }
    if (waited > FLOW_LOST_NS && waited > 4 * budget) {
        forget_questions();
        return true;
    }
    if (waited > budget) {
        return false;
    }
    const uint64_t rate = taken_per_second();
    const uint64_t in_flight = g_sent_bytes - g_taken_bytes;
    const uint64_t allowed = rate * static_cast<uint64_t>(g_quickest_ns + FLOW_QUEUE_NS) / 1000000000u;
    return rate == 0 || in_flight <= allowed;
}

bool flow_frame(int64_t now_ns, size_t frame_bytes)
{
    const bool retry = g_silent && now_ns >= g_retry_ns;
    if (retry) {
        forget_questions();  // the last retry, unanswered
        g_retry_ns = now_ns + FLOW_RETRY_NS;
    }
    const bool ask = retry || (!g_silent && g_in_flight < FLOW_RING);
    g_sent_bytes += frame_bytes + (ask ? STATUS_QUESTION_LEN : 0);
    if (!ask) {
        return false;
    }
    if (g_first_asked_ns == 0) {
        g_first_asked_ns = now_ns;
    }
    g_questions[(g_oldest + g_in_flight) & (FLOW_RING - 1)] = {now_ns, g_sent_bytes};
    g_in_flight += 1;
    return true;
}

void flow_answered(uint32_t answers, int64_t now_ns)
{
    uint32_t fresh = answers - g_answers_seen;  // unsigned: the count may wrap
    g_answers_seen = answers;
    for (; fresh > 0; --fresh) {
        g_answered = true;
        g_silent = false;  // it answers (again)
        g_last_answer_ns = now_ns;
        if (g_in_flight == 0) {
            continue;  // the answer to a question forgotten as lost
        }
        const Question& q = g_questions[g_oldest];
        const int64_t round_trip = now_ns - q.asked_ns;
        if (g_quickest_ns == 0 || round_trip < g_quickest_ns) {
            g_quickest_ns = round_trip > 0 ? round_trip : 1;
        }
        g_taken_bytes = q.bytes;
        g_answer_ns[g_answer_next] = now_ns;
        g_answer_bytes[g_answer_next] = q.bytes;
        g_answer_next = (g_answer_next + 1) & (FLOW_RATE_ANSWERS - 1);
        g_answers_kept += g_answers_kept < FLOW_RATE_ANSWERS ? 1 : 0;
        g_oldest = (g_oldest + 1) & (FLOW_RING - 1);
        g_in_flight -= 1;
    }
}

bool flow_answer_due(bool answers_likely)
{
    return g_in_flight > 0 && !g_silent && (g_answered || answers_likely);
}

bool flow_answer_expected()
{
    return g_in_flight > 0 && !g_silent && g_answered;
}
