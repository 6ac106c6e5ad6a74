// The parallel sweep shared by every per-pixel kernel: cut a run of work units into one chunk per
// processor and run the chunks concurrently through lvp::concurrentApply.
//
// Threads: the caller blocks until every chunk has finished; chunks run on the dispatch layer's
// low-priority pool (or serially on the caller when its thread limit is 1 or it is itself inside a
// sweep). Chunks must write disjoint memory; no locking is done.
// Errors: none; the work function must not throw.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/graphics/PixelBuffer.hpp"

namespace lvp {

// Work on the units [begin, end).
using SweepWork = std::function<void(std::uint64_t begin, std::uint64_t end)>;

// With n = the thread limit of the calling thread (the number of processors by default) and
// chunk = units / n, worker k handles [k × chunk, (k + 1) × chunk) and the last worker handles
// [(n − 1) × chunk, units). With fewer units than workers the whole run falls to the last worker.
// Returns the number of workers used (0 when units is 0).
std::uint64_t parallelSweep(std::uint64_t units, const SweepWork& work);

// The sweep over the memory of a plane (rowBytes × height bytes, row padding included) in units
// of 16 bytes, handed to the work as element ranges of T (16 / sizeof(T) elements per unit).
// Elements that do not fill a whole last unit go to the last worker, so every byte of the plane is
// covered exactly once.
template <class T>
void sweepPlaneElements(const PixelView& plane, const SweepWork& work) {
    constexpr std::uint64_t unitElements = 16 / sizeof(T);
    const std::uint64_t elements = plane.rowBytes * plane.height / sizeof(T);
    const std::uint64_t units = elements / unitElements;
    if (units == 0) {
        if (elements) work(0, elements);
        return;
    }
    parallelSweep(units, [&](std::uint64_t begin, std::uint64_t end) {
        work(begin * unitElements, end == units ? elements : end * unitElements);
    });
}

// The sweep over the rows of a plane (for kernels whose work depends on neighbouring pixels or
// must skip row padding).
inline void sweepRows(std::uint64_t height, const SweepWork& work) {
    parallelSweep(height, work);
}

}  // namespace lvp
