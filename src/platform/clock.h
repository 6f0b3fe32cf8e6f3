// Monotonic millisecond clock for the frame step.
#pragma once

#include <cstdint>

// Milliseconds since an arbitrary start, wrapping at 2^32.
uint32_t monotonic_ms();
