// The parallel sweep over a oneTBB arena per calling thread, with per-thread and process-wide
// limits, and the range splitting every pixel routine uses on top of it.
#include "platform/dispatch/ConcurrentApply.hpp"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/info.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/partitioner.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <memory>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace lvp {
namespace {

std::atomic<int> gProcessLimit{0};  // 0: not set yet, use the hardware

thread_local int tThreadLimit = 0;  // 0: no per-thread limit
thread_local bool tInsideSweep = false;

// One arena per calling thread, rebuilt only when the limit changes: creating an arena per call
// would cost more than small sweeps do.
thread_local std::unique_ptr<oneapi::tbb::task_arena> tArena;
thread_local int tArenaConcurrency = 0;

int hardwareThreads() {
    return std::max(1, oneapi::tbb::info::default_concurrency());
}

int processLimit() {
    int limit = gProcessLimit.load(std::memory_order_relaxed);
    return limit > 0 ? limit : hardwareThreads();
}

// oneTBB's library is not built with ThreadSanitizer, so the hand-over of chunks to workers and
// the wait for them are invisible to it; these annotations state the two edges the callers rely on.
#if defined(__SANITIZE_THREAD__)
inline void handOver(void* token) {
    __tsan_release(token);
}
inline void takeOver(void* token) {
    __tsan_acquire(token);
}
#else
inline void handOver(void*) {}
inline void takeOver(void*) {}
#endif

struct SweepMark {
    bool previous = tInsideSweep;
    SweepMark() { tInsideSweep = true; }
    ~SweepMark() { tInsideSweep = previous; }
};

}  // namespace

int concurrentApplyThreadLimit() {
    int limit = processLimit();
    if (tThreadLimit > 0) limit = std::min(limit, tThreadLimit);
    return limit;
}

void setConcurrentApplyThreadLimit(int threads) {
    gProcessLimit.store(std::max(0, threads), std::memory_order_relaxed);
}

ConcurrentApplyThreadLimit::ConcurrentApplyThreadLimit(int threads) : previous_(tThreadLimit) {
    int limit = std::max(1, threads);
    tThreadLimit = previous_ > 0 ? std::min(previous_, limit) : limit;
}

ConcurrentApplyThreadLimit::~ConcurrentApplyThreadLimit() {
    tThreadLimit = previous_;
}

void concurrentApply(std::size_t n, const std::function<void(std::size_t)>& fn) {
    if (n == 0) return;
    int limit = concurrentApplyThreadLimit();
    if (n == 1 || limit == 1 || tInsideSweep) {
        SweepMark mark;
        for (std::size_t i = 0; i < n; ++i) fn(i);
        return;
    }
    if (!tArena || tArenaConcurrency != limit) {
        tArena = std::make_unique<oneapi::tbb::task_arena>(limit, 1,
                                                           oneapi::tbb::task_arena::priority::low);
        tArenaConcurrency = limit;
    }
    int start = 0, done = 0;
    handOver(&start);
    tArena->execute([&] {
        // One task per chunk: callers already cut the work into chunks of useful size.
        oneapi::tbb::parallel_for(
            oneapi::tbb::blocked_range<std::size_t>(0, n, 1),
            [&](const oneapi::tbb::blocked_range<std::size_t>& range) {
                takeOver(&start);
                SweepMark mark;
                for (std::size_t i = range.begin(); i != range.end(); ++i) fn(i);
                handOver(&done);
            },
            oneapi::tbb::simple_partitioner());
    });
    takeOver(&done);
}

std::size_t concurrentRanges(std::uint64_t count, const RangeSplit& split,
                             const std::function<void(std::uint64_t, std::uint64_t)>& fn) {
    if (count == 0) return 0;
    const std::uint64_t grain = std::max<std::uint64_t>(1, split.grain);
    const std::uint64_t units = (count - 1) / grain + 1;
    const auto threads = static_cast<std::uint64_t>(concurrentApplyThreadLimit());
    std::uint64_t ranges =
        std::min(units, threads * std::max<std::uint64_t>(1, split.rangesPerThread));
    const std::uint64_t work = std::max<std::uint64_t>(1, split.workPerItem);
    if (count < kSerialRangeWork / work + (kSerialRangeWork % work != 0)) ranges = 1;
    const std::uint64_t perRange = ((units - 1) / ranges + 1) * grain;
    ranges = (count - 1) / perRange + 1;
    concurrentApply(static_cast<std::size_t>(ranges), [&](std::size_t k) {
        const std::uint64_t begin = k * perRange;
        fn(begin, std::min(count, begin + perRange));
    });
    return static_cast<std::size_t>(ranges);
}

}  // namespace lvp
