// Monotonic clock from CLOCK_MONOTONIC; absolute sleeps with clock_nanosleep.
#include "platform/clock.h"

#include <cerrno>
#include <ctime>

uint32_t monotonic_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

uint64_t monotonic_ns()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

bool sleep_until_ns(uint64_t deadline_ns)
{
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(deadline_ns / 1000000000u);
    ts.tv_nsec = static_cast<long>(deadline_ns % 1000000000u);
    // Absolute time: no drift however often the sleep is entered.
    return clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != EINTR;
}
