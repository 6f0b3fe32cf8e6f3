// Lock-free single-producer single-consumer ring of row changes: the audio
// thread pushes, the main thread peeks and pops. Frames are sample frames
// at AUDIO_RATE counted from the start of playback.
#pragma once

#include <atomic>
#include <cstdint>

struct RowEvent {
    uint64_t frame;  // first sample frame of the sub-chunk in which the row showed
    int32_t order;
    int32_t row;
    bool sync;       // the row holds a sync effect
};

constexpr uint32_t ROW_RING_SIZE = 1024;  // >= 5 s of rows even at one row per tick
constexpr uint32_t ROW_RING_MASK = ROW_RING_SIZE - 1;
static_assert((ROW_RING_SIZE & ROW_RING_MASK) == 0);

struct RowEventRing {
    RowEvent slots[ROW_RING_SIZE];
    std::atomic<uint32_t> read{0};   // advanced by the consumer only
    std::atomic<uint32_t> write{0};  // advanced by the producer only
};

// Producer. False when the ring is full (the event is dropped).
inline bool ring_push(RowEventRing& ring, const RowEvent& event)
{
    uint32_t w = ring.write.load(std::memory_order_relaxed);
    uint32_t r = ring.read.load(std::memory_order_acquire);
    if (w - r == ROW_RING_SIZE) {
        return false;
    }
    ring.slots[w & ROW_RING_MASK] = event;
    ring.write.store(w + 1, std::memory_order_release);
    return true;
}

// Consumer: copies the oldest event without removing it; false when empty.
inline bool ring_peek(const RowEventRing& ring, RowEvent* event)
{
    uint32_t r = ring.read.load(std::memory_order_relaxed);
    uint32_t w = ring.write.load(std::memory_order_acquire);
    if (r == w) {
        return false;
    }
    *event = ring.slots[r & ROW_RING_MASK];
    return true;
}

// Consumer: removes the oldest event (only after a successful peek).
inline void ring_pop(RowEventRing& ring)
{
    uint32_t r = ring.read.load(std::memory_order_relaxed);
    ring.read.store(r + 1, std::memory_order_release);
}

// Either side, when the other is not running: empties the ring.
inline void ring_clear(RowEventRing& ring)
{
    ring.read.store(0, std::memory_order_relaxed);
    ring.write.store(0, std::memory_order_relaxed);
}
