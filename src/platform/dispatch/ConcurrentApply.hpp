// The one parallel sweep for pixel kernels: run n independent chunks on all cores and wait.
//
// Threads: concurrentApply may be called from any thread. The chunks run on a shared oneTBB pool
// at below-normal priority; the calling thread takes part. A call made from inside a chunk (or from
// a thread whose limit is 1) runs its chunks serially on the calling thread, so nested sweeps never
// oversubscribe the machine.
// Errors: an exception thrown by a chunk is rethrown to the caller after the other chunks stop;
// kernels are expected not to throw.
#pragma once

#include <cstddef>
#include <functional>

namespace lvp {

// Calls fn(i) exactly once for every i in [0, n), concurrently, and returns when all calls have
// finished. n == 0 does nothing; n == 1 calls fn(0) on the calling thread.
void concurrentApply(std::size_t n, const std::function<void(std::size_t)>& fn);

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
