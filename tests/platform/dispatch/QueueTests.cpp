// Serial queues, the main queue and operation queues on real threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/dispatch/OperationQueue.hpp"

using namespace std::chrono_literals;
using lvp::DispatchQueue;
using lvp::MainQueue;
using lvp::Operation;
using lvp::OperationQueue;

namespace {

// A gate that operations wait at until the test opens it.
class Gate {
  public:
    // Sets the flag under the mutex before notifying, so a waiter that has just found the flag
    // false cannot miss the wake-up.
    void open() {
        std::lock_guard lock(m_);
        open_ = true;
        cv_.notify_all();
    }
    // The predicate form returns at once if the gate was opened before the call, and it goes back
    // to waiting on spurious wake-ups.
    void wait() {
        std::unique_lock lock(m_);
        cv_.wait(lock, [&] { return open_; });
    }

  private:
    std::mutex m_;
    std::condition_variable cv_;
    // Nothing resets the flag, so a Gate opens once and stays open.
    bool open_ = false;
};

}  // namespace

// ---- DispatchQueue ----------------------------------------------------------------------------

TEST(DispatchQueue, RunsTasksInSubmissionOrderOnItsOwnThread) {
    // Only tasks on the queue's thread touch this vector, and the test reads it afterwards inside
    // sync or after the queue is gone, so it has no lock.
    std::vector<int> order;
    std::atomic<int> offQueue{0};
    {
        DispatchQueue queue("test.fifo");
        // The test thread is not the queue's thread, so isCurrent must be false here.
        EXPECT_FALSE(queue.isCurrent());
        for (int i = 0; i < 1000; ++i)
            queue.async([&, i] {
                // Counts any task that finds itself off the queue's own thread; the test expects 0
                // at the end.
                if (!queue.isCurrent()) ++offQueue;
                order.push_back(i);
            });
        std::size_t seen = 0;
        queue.sync([&] { seen = order.size(); });  // sync waits behind everything queued before
        EXPECT_EQ(seen, 1000u);
    }
    // The queue was destroyed at the closing brace, and the test expects all 1000 tasks to have
    // run by then.
    ASSERT_EQ(order.size(), 1000u);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(order[i], i);
    EXPECT_EQ(offQueue.load(), 0);
}

TEST(DispatchQueue, SyncFromItsOwnTaskRunsInline) {
    DispatchQueue queue("test.reentrant");
    int value = 0;
    // The inner sync is called from a task already running on the queue. The test expects it to
    // run inline; waiting behind the outer task would never return.
    queue.sync([&] { queue.sync([&] { value = 7; }); });
    EXPECT_EQ(value, 7);
}

TEST(DispatchQueue, DelayedTaskWaitsItsTurn) {
    DispatchQueue queue("test.after");
    std::vector<std::string> order;
    auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration delayedAt{};
    std::promise<void> done;
    // The delayed task is submitted first, but it must still run after the immediate one queued
    // next.
    queue.asyncAfter(50ms, [&] {
        delayedAt = std::chrono::steady_clock::now() - start;
        order.push_back("delayed");
        done.set_value();
    });
    queue.async([&] { order.push_back("immediate"); });
    // The delayed task pushes before it sets the promise, so once the future is ready both entries
    // are in the vector.
    done.get_future().wait();
    EXPECT_EQ(order, (std::vector<std::string>{"immediate", "delayed"}));
    // The elapsed time counts from before asyncAfter, so it must be at least the 50 ms delay.
    EXPECT_GE(delayedAt, 50ms);
}

TEST(DispatchQueue, DestructionRunsQueuedTasksAndDropsFutureOnes) {
    std::atomic<int> ran{0};
    bool delayedRan = false;
    {
        DispatchQueue queue("test.drain");
        // This task is still an hour from due when the queue is destroyed, and the test expects it
        // to be dropped rather than waited for.
        queue.asyncAfter(1h, [&] { delayedRan = true; });
        for (int i = 0; i < 50; ++i)
            queue.async([&] {
                // Fifty 100 µs sleeps take about 5 ms, so tasks are still queued when destruction
                // starts; all 50 must run before it finishes.
                std::this_thread::sleep_for(100us);
                ++ran;
            });
    }
    EXPECT_EQ(ran.load(), 50);
    EXPECT_FALSE(delayedRan);
}

// ---- MainQueue --------------------------------------------------------------------------------

TEST(MainQueue, TasksRunOnlyWhenPumpedOnTheMainThreadInOrder) {
    // The thread that runs the tests counts as the main thread.
    ASSERT_TRUE(MainQueue::isMainThread());
    // Drains tasks left by earlier tests so that the counts below start from zero.
    MainQueue::runUntilIdle();
    std::vector<int> order;
    std::atomic<int> offMain{0};
    std::thread producer([&] {
        EXPECT_FALSE(MainQueue::isMainThread());
        for (int i = 0; i < 10; ++i)
            MainQueue::async([&, i] {
                if (!MainQueue::isMainThread()) ++offMain;
                order.push_back(i);
                if (i == 9) MainQueue::async([&] { order.push_back(100); });  // queued by a task
            });
    });
    producer.join();
    // Every task is queued after the join, but none has run, because only pumping on the main
    // thread runs them.
    EXPECT_TRUE(order.empty());
    // 11 is the ten tasks plus the one that task 9 queued during this same pump, so runUntilIdle
    // keeps running until the queue is empty and returns how many tasks it ran.
    EXPECT_EQ(MainQueue::runUntilIdle(), 11u);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 100}));
    EXPECT_EQ(offMain.load(), 0);
    // A second pump finds nothing left and runs 0.
    EXPECT_EQ(MainQueue::runUntilIdle(), 0u);
}

TEST(MainQueue, SyncFromAWorkerWaitsForThePump) {
    std::atomic<bool> returned{false};
    int value = 0;
    std::thread worker([&] {
        // The worker blocks here until the main thread pumps and runs the block.
        MainQueue::sync([&] { value = 5; });
        returned = true;
    });
    // Pumps until the predicate holds or 5 s pass, and returns true only if the predicate held.
    // returned is set only after sync came back.
    EXPECT_TRUE(MainQueue::runUntil([&] { return returned.load(); }, 5s));
    worker.join();
    EXPECT_EQ(value, 5);
}

TEST(MainQueue, WakeHandlerHearsOfEveryTaskAndRunUntilTimesOut) {
    std::atomic<int> wakes{0};
    // While a handler is set, it is called once for each async.
    MainQueue::setWakeHandler([&] { ++wakes; });
    MainQueue::async([] {});
    MainQueue::async([] {});
    // Clearing the handler with nullptr means the third async calls nobody, which gives the count
    // of 2 below.
    MainQueue::setWakeHandler(nullptr);
    MainQueue::async([] {});
    EXPECT_EQ(wakes.load(), 2);
    // The handler only hears of the tasks; all three are still queued until this pump runs them.
    EXPECT_EQ(MainQueue::runUntilIdle(), 3u);
    // The predicate never holds, so runUntil returns false once 30 ms have passed.
    EXPECT_FALSE(MainQueue::runUntil([] { return false; }, 30ms));
}

// ---- OperationQueue ---------------------------------------------------------------------------

TEST(OperationQueue, SerialQueueRunsOneOperationAtATimeInOrder) {
    // A limit of 1 makes the queue serial.
    OperationQueue queue("test.serial", 1);
    std::mutex m;
    std::vector<int> order;
    std::atomic<int> running{0}, overlaps{0};
    for (int i = 0; i < 20; ++i)
        queue.addOperation([&, i](Operation&) {
            // running goes above 1 only if two operations overlap.
            if (++running > 1) ++overlaps;
            std::this_thread::sleep_for(1ms);
            {
                // The test does not assume which thread runs each operation, so order is locked.
                std::lock_guard lock(m);
                order.push_back(i);
            }
            --running;
        });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(overlaps.load(), 0);
    ASSERT_EQ(order.size(), 20u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(order[i], i);
    // Finished operations no longer count.
    EXPECT_EQ(queue.operationCount(), 0u);
}

TEST(OperationQueue, CancellingAQueuedOperationKeepsItFromRunning) {
    OperationQueue queue("test.cancel", 1);
    Gate gate;
    std::atomic<bool> secondRan{false};
    // first holds the only slot until the gate opens, so second and third are still queued when
    // second is cancelled.
    auto first = queue.addOperation([&](Operation&) { gate.wait(); });
    auto second = queue.addOperation([&](Operation&) { secondRan = true; });
    auto third = queue.addOperation([&](Operation&) {});
    second->cancel();
    EXPECT_TRUE(second->isCancelled());
    second->waitUntilFinished();  // returns although the first still blocks the queue
    EXPECT_TRUE(second->isFinished());
    // first is still blocked at the gate, which shows that second finished by being cancelled, not
    // by running.
    EXPECT_FALSE(first->isFinished());
    gate.open();
    queue.waitUntilAllOperationsAreFinished();
    // The cancelled operation's body never ran.
    EXPECT_FALSE(secondRan.load());
    EXPECT_TRUE(third->isFinished());
    // Cancelling second leaves third untouched: it runs and is not flagged.
    EXPECT_FALSE(third->isCancelled());
}

TEST(OperationQueue, RunningOperationSeesCancellation) {
    OperationQueue queue("test.running", 1);
    std::atomic<bool> started{false}, sawCancel{false};
    auto operation = queue.addOperation([&](Operation& self) {
        started = true;
        // The 5 s cap ends the loop even if cancellation is never seen; sawCancel would then be
        // false and the test fails.
        auto giveUp = std::chrono::steady_clock::now() + 5s;
        while (!self.isCancelled() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(1ms);
        sawCancel = self.isCancelled();
    });
    while (!started) std::this_thread::yield();
    // The body has set started, so the operation is executing at this point.
    EXPECT_TRUE(operation->isExecuting());
    operation->cancel();
    // The body polls isCancelled, sees the flag and returns, which lets waitUntilFinished come
    // back.
    operation->waitUntilFinished();
    EXPECT_TRUE(sawCancel.load());
    EXPECT_FALSE(operation->isExecuting());
}

TEST(OperationQueue, CancelAllDropsQueuedOperationsAndFlagsTheRunningOne) {
    OperationQueue queue("test.cancelall", 1);
    Gate gate;
    std::atomic<int> ran{0};
    auto running = queue.addOperation([&](Operation&) {
        gate.wait();
        ++ran;
    });
    // Five operations wait behind the one blocked at the gate.
    for (int i = 0; i < 5; ++i) queue.addOperation([&](Operation&) { ++ran; });
    while (!running->isExecuting()) std::this_thread::yield();
    // Waits until the first operation is running, so cancelAllOperations meets both a running
    // operation and queued ones.
    queue.cancelAllOperations();
    EXPECT_EQ(queue.operationCount(), 1u);  // only the running one is left
    EXPECT_TRUE(running->isCancelled());
    gate.open();
    queue.waitUntilAllOperationsAreFinished();
    // The running operation ignores its cancel flag and still increments; none of the five dropped
    // ones ran, so the total is 1.
    EXPECT_EQ(ran.load(), 1);
}

TEST(OperationQueue, RespectsMaxConcurrentOperationCount) {
    OperationQueue queue("test.wide", 3);
    std::atomic<int> running{0}, peak{0};
    for (int i = 0; i < 12; ++i)
        queue.addOperation([&](Operation&) {
            int now = ++running;
            int seen = peak.load();
            // Raises peak to now only if now is larger. On failure compare_exchange_weak reloads
            // seen: with peak 2 and now 3 it stores 3, but if another thread stored 3 first, seen
            // becomes 3 and the loop stops.
            while (now > seen && !peak.compare_exchange_weak(seen, now)) {
            }
            // The 20 ms sleep keeps operations running long enough to overlap.
            std::this_thread::sleep_for(20ms);
            --running;
        });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_LE(peak.load(), 3);
    EXPECT_GE(peak.load(), 2);  // sleeping operations overlap even on one core
}

TEST(OperationQueue, OperationsMayQueueMoreAndDestructionWaitsForThem) {
    std::atomic<int> ran{0};
    {
        OperationQueue queue("test.chain", 1);
        queue.addOperation([&](Operation&) {
            ++ran;
            // An operation adds another to its own queue from inside its body.
            queue.addOperation([&](Operation&) {
                std::this_thread::sleep_for(5ms);
                ++ran;
            });
        });
    }
    // The queue was destroyed at the brace, and the test expects it to have waited for the chained
    // operation and its 5 ms sleep as well.
    EXPECT_EQ(ran.load(), 2);
}
