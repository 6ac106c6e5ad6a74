// The monotonic clock as a 64-bit count, for identifiers that must grow and never repeat.
//
// Threads: safe from any thread. Units: nanoseconds since an unspecified start (boot on Linux).
#pragma once

#include <cstdint>

namespace lvp {

// Nanoseconds of CLOCK_MONOTONIC; never goes backwards, unaffected by changes of the wall clock.
std::uint64_t monotonicNanoseconds();

// A process-wide count that is strictly greater on every call, even when two calls fall within
// the clock's resolution: the monotonic time, bumped past the previous result when needed.
std::uint64_t uniqueMonotonicCount();

}  // namespace lvp
