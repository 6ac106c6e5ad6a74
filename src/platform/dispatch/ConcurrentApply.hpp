// The one parallel helper: run n independent chunks on all cores and wait (concurrentApply), or
// cut a run of rows or units into ranges and run those (concurrentRanges). Every pixel routine
// splits its work through these two; none starts threads or picks band sizes of its own.
//
// Threads: concurrentApply may be called from any thread. The chunks run on a shared oneTBB pool
// at below-normal priority; the calling thread takes part. A call made from inside a chunk (or from
// a thread whose limit is 1) runs its chunks serially on the calling thread, so nested sweeps never
// oversubscribe the machine.
// Errors: an exception thrown by a chunk is rethrown to the caller after the other chunks stop;
// kernels are expected not to throw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace lvp {

// Calls fn(i) exactly once for every i in [0, n), concurrently, and returns when all calls have
// finished. n == 0 does nothing; n == 1 calls fn(0) on the calling thread.
void concurrentApply(std::size_t n, const std::function<void(std::size_t)>& fn);

// How concurrentRanges cuts [0, count) into ranges.
struct RangeSplit {
    // Every range but the last is a whole multiple of this many items (cache tiles, vector
    // units, strips), and no range is shorter unless the whole run is.
    std::uint64_t grain = 1;
    // Ranges per thread: 1 when every item costs the same; more let idle threads take over
    // ranges when items cost different amounts (clipped rows, colour transforms).
    std::uint64_t rangesPerThread = 1;
    // Work of one item in pixels (a row: its width). A run of less than kSerialRangeWork pixels
    // in all is one range on the calling thread: waking other threads would cost more.
    std::uint64_t workPerItem = 1;
};

inline constexpr std::uint64_t kSerialRangeWork = 1u << 15;

// Calls fn(begin, end) for disjoint ranges that cover [0, count) once, through concurrentApply
// (same pool, thread limit and nesting rule), and returns the number of ranges when all have
// finished. With n = min(⌈count / grain⌉, threads × rangesPerThread) ranges, each range but the
// last holds ⌈⌈count / grain⌉ / n⌉ × grain items. count == 0 calls nothing and returns 0.
std::size_t concurrentRanges(std::uint64_t count, const RangeSplit& split,
                             const std::function<void(std::uint64_t, std::uint64_t)>& fn);

// The most threads a sweep started on this thread may use (the calling thread included).
int concurrentApplyThreadLimit();

// The process-wide limit (default: the number of hardware threads). A batch that runs several
// jobs in parallel (the command line's --jobs) lowers it so that jobs × kernel threads fit the
// machine. 0 (or less) restores the default.
void setConcurrentApplyThreadLimit(int threads);

// Lowers the limit for sweeps started on the current thread while the object lives; nests, and
// restores the previous limit on destruction. Never raises the limit above the process-wide one.
class ConcurrentApplyThreadLimit {
  public:
    explicit ConcurrentApplyThreadLimit(int threads);
    ~ConcurrentApplyThreadLimit();
    ConcurrentApplyThreadLimit(const ConcurrentApplyThreadLimit&) = delete;
    ConcurrentApplyThreadLimit& operator=(const ConcurrentApplyThreadLimit&) = delete;

  private:
    int previous_;
};

}  // namespace lvp
