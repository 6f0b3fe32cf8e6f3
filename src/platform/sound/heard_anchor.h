// The heard-position clock's anchor, handed from the sound thread to the main
// thread without a lock: "frame F was being heard at time T (CLOCK_MONOTONIC
// ns), and the sound was (or was not) moving". A sequence number makes the
// reader retry while a writer is half-way; one writer at a time.
#pragma once

#include <atomic>
#include <cstdint>

struct HeardAnchor {
    std::atomic<uint32_t> seq{0};  // odd while a writer is half-way
    std::atomic<int64_t> frame{0};
    std::atomic<int64_t> time_ns{0};
    std::atomic<bool> running{false};
    std::atomic<bool> published{false};
};

struct HeardAnchorValue {
    int64_t frame;
    int64_t time_ns;
    bool running;  // false: the sound stands still at frame
};

inline void anchor_publish(HeardAnchor& anchor, int64_t frame, int64_t time_ns, bool running)
{
    const uint32_t seq = anchor.seq.load(std::memory_order_relaxed);
    anchor.seq.store(seq + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    anchor.frame.store(frame, std::memory_order_relaxed);
    anchor.time_ns.store(time_ns, std::memory_order_relaxed);
    anchor.running.store(running, std::memory_order_relaxed);
    anchor.seq.store(seq + 2, std::memory_order_release);
    anchor.published.store(true, std::memory_order_release);
}

// False before the first publish.
inline bool anchor_read(const HeardAnchor& anchor, HeardAnchorValue* out)
{
    if (!anchor.published.load(std::memory_order_acquire)) {
        return false;
    }
    for (;;) {
        const uint32_t before = anchor.seq.load(std::memory_order_acquire);
        out->frame = anchor.frame.load(std::memory_order_relaxed);
        out->time_ns = anchor.time_ns.load(std::memory_order_relaxed);
        out->running = anchor.running.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (before == anchor.seq.load(std::memory_order_relaxed) && (before & 1) == 0) {
            return true;
        }
    }
}

inline void anchor_clear(HeardAnchor& anchor)
{
    anchor.published.store(false, std::memory_order_release);
}
