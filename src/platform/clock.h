// Monotonic clock for the frame step and the frame pacing.
#pragma once

#include <cstdint>

// Milliseconds since an arbitrary start, wrapping at 2^32.
uint32_t monotonic_ms();

// Nanoseconds on the same clock (CLOCK_MONOTONIC), from an arbitrary start.
uint64_t monotonic_ns();

// Sleeps until monotonic_ns() reaches deadline_ns (at once when it already
// has). Returns false when a signal cut the sleep short.
bool sleep_until_ns(uint64_t deadline_ns);
