// The parallel sweep: one chunk of work units per processor, run through concurrentApply.
#include "platform/kernels/Sweep.hpp"

#include <algorithm>

#include "platform/dispatch/ConcurrentApply.hpp"

namespace lvp {

std::uint64_t parallelSweep(std::uint64_t units, const SweepWork& work) {
    if (units == 0) return 0;
    const std::uint64_t workers =
        static_cast<std::uint64_t>(std::max(1, concurrentApplyThreadLimit()));
    const std::uint64_t chunk = units / workers;
    concurrentApply(static_cast<std::size_t>(workers), [&](std::size_t k) {
        const std::uint64_t begin = k * chunk;
        const std::uint64_t end = (k + 1 == workers) ? units : begin + chunk;
        if (begin < end) work(begin, end);
    });
    return workers;
}

}  // namespace lvp
