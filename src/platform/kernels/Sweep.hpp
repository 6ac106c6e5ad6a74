// The sweep of per-pixel kernels over the memory of a plane, cut into ranges by the one parallel
// helper (lvp::concurrentRanges).
//
// Threads: the caller blocks until every range has finished; ranges run on the dispatch layer's
// low-priority pool (or serially on the caller when its thread limit is 1, it is itself inside a
// sweep, or the plane is small). Ranges write disjoint memory; no locking is done.
// Errors: none; the work function must not throw.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/dispatch/ConcurrentApply.hpp"
#include "platform/graphics/PixelBuffer.hpp"

namespace lvp {

// Work on the elements [begin, end).
using SweepWork = std::function<void(std::uint64_t begin, std::uint64_t end)>;

// The sweep over the memory of a plane (rowBytes × height bytes, row padding included) as
// elements of T, in ranges of whole 16-byte units (16 / sizeof(T) elements) so that vector loops
// never share a unit; elements that do not fill a last unit go to the last range. Every byte of
// the plane is covered exactly once.
template <class T>
void sweepPlaneElements(const PixelView& plane, const SweepWork& work) {
    const std::uint64_t elements = plane.rowBytes * plane.height / sizeof(T);
    concurrentRanges(elements, {.grain = 16 / sizeof(T), .workPerItem = 1}, work);
}

// The sweep over the rows of a plane (for kernels whose work depends on neighbouring pixels or
// must skip row padding).
inline void sweepRows(const PixelView& plane, const SweepWork& work) {
    concurrentRanges(plane.height, {.workPerItem = plane.width}, work);
}

}  // namespace lvp
