// The parallel sweep: coverage, nesting and thread limits on real threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/dispatch/ConcurrentApply.hpp"

namespace {

// Counts how many chunks run at the same time; each chunk lingers so that overlaps show.
struct OverlapProbe {
    // `running` counts the chunks inside enter() now, and `peak` is the largest value `running`
    // has reached.
    std::atomic<int> running{0};
    std::atomic<int> peak{0};
    void enter() {
        int now = ++running;
        int seen = peak.load();
        // Raises peak to `now` only when it is larger. A failed exchange reloads `seen` with the
        // current peak and retests, so a racing lower value never overwrites a higher one. The
        // weak form may fail spuriously, hence the loop.
        while (now > seen && !peak.compare_exchange_weak(seen, now)) {
        }
        // Holding each chunk for 2 ms gives overlapping chunks time to be counted.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        --running;
    }
};

}  // namespace

// Sizes include 0, 1 and 7 alongside larger ones. Each counter starts at zero and must end at
// exactly 1, and hits.at() throws on any index outside 0..n-1.
TEST(ConcurrentApply, CallsEveryIndexExactlyOnce) {
    for (std::size_t n : {0u, 1u, 2u, 7u, 64u, 1000u}) {
        std::vector<std::atomic<int>> hits(n);
        lvp::concurrentApply(n, [&](std::size_t i) { hits.at(i)++; });
        for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(hits[i].load(), 1) << "n=" << n << " i=" << i;
    }
}

// Had the call returned early, the 3 ms sleeps would leave finished below 16.
TEST(ConcurrentApply, ReturnsOnlyWhenAllChunksHaveFinished) {
    std::atomic<int> finished{0};
    lvp::concurrentApply(16, [&](std::size_t) {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        ++finished;
    });
    EXPECT_EQ(finished.load(), 16);
}

// Each inner sweep must run all 8 indexes on its outer chunk's thread, which gives 8 × 8 = 64
// calls.
TEST(ConcurrentApply, NestedSweepRunsSeriallyOnTheChunkThread) {
    std::atomic<int> mismatches{0};
    std::atomic<int> inner{0};
    lvp::concurrentApply(8, [&](std::size_t) {
        auto outer = std::this_thread::get_id();
        lvp::concurrentApply(8, [&](std::size_t) {
            if (std::this_thread::get_id() != outer) ++mismatches;
            ++inner;
        });
    });
    EXPECT_EQ(inner.load(), 64);
    EXPECT_EQ(mismatches.load(), 0);
}

// The scoped limit of 1 must run every index on the caller itself.
TEST(ConcurrentApply, ThreadLimitOfOneRunsOnTheCallingThread) {
    lvp::ConcurrentApplyThreadLimit limit(1);
    EXPECT_EQ(lvp::concurrentApplyThreadLimit(), 1);
    auto caller = std::this_thread::get_id();
    std::atomic<int> elsewhere{0};
    lvp::concurrentApply(32, [&](std::size_t) {
        if (std::this_thread::get_id() != caller) ++elsewhere;
    });
    EXPECT_EQ(elsewhere.load(), 0);
}

// A scoped limit can only lower the effective value, the minimum of all enclosing limits. So 64
// inside 2 stays 2, and each scope's end restores the value before it. On a one-core machine,
// min(original, 2) is 1.
TEST(ConcurrentApply, ScopedLimitNestsAndRestores) {
    int original = lvp::concurrentApplyThreadLimit();
    {
        lvp::ConcurrentApplyThreadLimit two(2);
        EXPECT_EQ(lvp::concurrentApplyThreadLimit(), std::min(original, 2));
        {
            lvp::ConcurrentApplyThreadLimit more(64);  // cannot raise an enclosing limit
            EXPECT_EQ(lvp::concurrentApplyThreadLimit(), std::min(original, 2));
        }
        EXPECT_EQ(lvp::concurrentApplyThreadLimit(), std::min(original, 2));
    }
    EXPECT_EQ(lvp::concurrentApplyThreadLimit(), original);
}

// The process-wide limit binds even a new thread that set no scoped limit. Setting 0 returns to
// hardware_concurrency, clamped to at least 1 because that call may report 0.
TEST(ConcurrentApply, ProcessLimitAppliesToEveryThread) {
    lvp::setConcurrentApplyThreadLimit(1);
    std::atomic<int> elsewhere{0};
    std::thread other([&] {
        auto caller = std::this_thread::get_id();
        lvp::concurrentApply(32, [&](std::size_t) {
            if (std::this_thread::get_id() != caller) ++elsewhere;
        });
    });
    other.join();
    lvp::setConcurrentApplyThreadLimit(0);
    EXPECT_EQ(elsewhere.load(), 0);
    EXPECT_EQ(lvp::concurrentApplyThreadLimit(),
              static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
}

// With two threads allowed, no more than two chunks overlap, and none remain inside once the call
// returns.
TEST(ConcurrentApply, ConcurrentChunksNeverExceedTheLimit) {
    lvp::ConcurrentApplyThreadLimit two(2);
    OverlapProbe probe;
    lvp::concurrentApply(40, [&](std::size_t) { probe.enter(); });
    EXPECT_LE(probe.peak.load(), 2);
    EXPECT_EQ(probe.running.load(), 0);
}

// Sixty-four sleeping chunks keep the sweep going long enough for a second thread to take part.
TEST(ConcurrentApply, UsesMoreThanOneThreadWhenAllowed) {
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one hardware thread";
    std::mutex m;
    std::set<std::thread::id> threads;
    lvp::concurrentApply(64, [&](std::size_t) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::lock_guard lock(m);
        threads.insert(std::this_thread::get_id());
    });
    EXPECT_GE(threads.size(), 2u);
}

// --- Ranges ---

TEST(ConcurrentRanges, CutsWholeGrainsPerThreadAndRunsSmallWorkAsOneRange) {
    // A process limit of 2 makes the expected ranges independent of the machine. It is reset to 0
    // at the end.
    lvp::setConcurrentApplyThreadLimit(2);
    using Ranges = std::set<std::pair<std::uint64_t, std::uint64_t>>;
    struct Case {
        std::uint64_t count;
        lvp::RangeSplit split;
        Ranges ranges;
    };
    const std::uint64_t big = lvp::kSerialRangeWork;  // one item is enough work to go parallel
    // With per-item work at the serial threshold, splits depend only on count, grain and threads.
    // For example, 100 items with grain 16 give 50 per thread rounded up to whole grains, so 64 +
    // 36. With 32 per item, 1023 × 32 = 32 736 stays serial while 1024 × 32 = 32 768 and 993 × 33
    // = 32 769 split.
    const Case cases[] = {
        {10, {.workPerItem = big}, {{0, 5}, {5, 10}}},
        {7, {.workPerItem = big}, {{0, 4}, {4, 7}}},
        {1, {.workPerItem = big}, {{0, 1}}},
        {100, {.grain = 16, .workPerItem = big}, {{0, 64}, {64, 100}}},  // whole grains
        {20, {.grain = 16, .workPerItem = big}, {{0, 16}, {16, 20}}},
        {12, {.grain = 16, .workPerItem = big}, {{0, 12}}},  // less than one grain
        {8, {.rangesPerThread = 2, .workPerItem = big}, {{0, 2}, {2, 4}, {4, 6}, {6, 8}}},
        {1023, {.workPerItem = 32}, {{0, 1023}}},  // 32 736 pixels: not worth a second thread
        {1024, {.workPerItem = 32}, {{0, 512}, {512, 1024}}},
        {993, {.workPerItem = 33}, {{0, 497}, {497, 993}}},
        {0, {}, {}},
    };
    for (const Case& c : cases) {
        std::mutex m;
        Ranges seen;
        const std::size_t n =
            lvp::concurrentRanges(c.count, c.split, [&](std::uint64_t b, std::uint64_t e) {
                std::lock_guard<std::mutex> lock(m);
                seen.insert({b, e});
            });
        // The returned count must equal the distinct ranges. Because the set drops duplicates, a
        // range run twice would raise n above seen.size().
        EXPECT_EQ(seen, c.ranges) << c.count << " items, grain " << c.split.grain;
        EXPECT_EQ(n, c.ranges.size()) << c.count << " items";
    }
    lvp::setConcurrentApplyThreadLimit(0);
}

// Each inner sweep must run on its outer range's thread and cover all 64 items, so the total is
// the number of outer ranges × 64.
TEST(ConcurrentRanges, NestedRangesRunOnTheThreadOfTheirOuterRange) {
    std::atomic<int> mismatches{0};
    std::atomic<std::uint64_t> covered{0};
    const std::size_t outerRanges = lvp::concurrentRanges(
        8, {.workPerItem = lvp::kSerialRangeWork}, [&](std::uint64_t, std::uint64_t) {
            const auto outer = std::this_thread::get_id();
            lvp::concurrentRanges(64, {.workPerItem = lvp::kSerialRangeWork},
                                  [&](std::uint64_t b, std::uint64_t e) {
                                      if (std::this_thread::get_id() != outer) ++mismatches;
                                      covered += e - b;
                                  });
        });
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(covered.load(), outerRanges * 64u);
}
