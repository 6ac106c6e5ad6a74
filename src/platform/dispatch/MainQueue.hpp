// The main queue: tasks that must run on the main thread (views, the photo list, completion
// handlers of background work), pumped by whoever owns the main thread.
//
// The Qt app installs a wake handler that posts an event to its loop, whose handler calls
// runUntilIdle(); the command line and the tests pump by hand with runUntilIdle() or runUntil().
// Threads: async() and sync() may be called from any thread; the run functions only on the main
// thread (the thread that started the process). Tasks must not throw.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

namespace lvp {

class MainQueue {
  public:
    using Task = std::function<void()>;

    // Queues `task` for the main thread, after every task queued before it.
    static void async(Task task);
    // Runs `task` on the main thread and waits for it; on the main thread it runs at once. Someone
    // must pump the main queue meanwhile, or this waits for ever.
    static void sync(const Task& task);

    static bool isMainThread();

    // Runs queued tasks, including the ones they queue, until none is left; returns how many ran.
    static std::size_t runUntilIdle();
    // Runs tasks as they arrive until `done()` is true or `timeout` has passed; returns done().
    static bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

    // Called (on the queuing thread) after each task is queued; the app uses it to schedule a call
    // of runUntilIdle() on its event loop. An empty handler removes it.
    static void setWakeHandler(std::function<void()> handler);

    MainQueue() = delete;
};

}  // namespace lvp
