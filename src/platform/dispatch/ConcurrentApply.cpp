// The parallel sweep over a oneTBB arena per calling thread, with per-thread and process-wide
// limits.
#include "platform/dispatch/ConcurrentApply.hpp"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/info.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/partitioner.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <memory>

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
    tArena->execute([&] {
        // One task per chunk: callers already cut the work into chunks of useful size.
        oneapi::tbb::parallel_for(
            oneapi::tbb::blocked_range<std::size_t>(0, n, 1),
            [&](const oneapi::tbb::blocked_range<std::size_t>& range) {
                SweepMark mark;
                for (std::size_t i = range.begin(); i != range.end(); ++i) fn(i);
            },
            oneapi::tbb::simple_partitioner());
    });
}

}  // namespace lvp
