// The monotonic clock and the strictly increasing count derived from it.
#include "platform/foundation/MonotonicClock.hpp"

#include <time.h>

#include <atomic>

namespace lvp {

std::uint64_t monotonicNanoseconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // For example, 2 s and 5 ns become 2000000005.
    return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000'000u +
           static_cast<std::uint64_t>(ts.tv_nsec);
}

std::uint64_t uniqueMonotonicCount() {
    static std::atomic<std::uint64_t> last{0};
    std::uint64_t now = monotonicNanoseconds();
    std::uint64_t previous = last.load(std::memory_order_relaxed);
    std::uint64_t next;
    do {
        // If the clock has not passed the last result, the count is previous + 1. A failed
        // exchange reloads previous and recomputes, so concurrent callers get distinct values.
        next = now > previous ? now : previous + 1;
    } while (!last.compare_exchange_weak(previous, next, std::memory_order_relaxed));
    return next;
}

}  // namespace lvp
