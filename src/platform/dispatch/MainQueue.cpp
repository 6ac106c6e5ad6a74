// The main queue: a locked FIFO of tasks pumped on the main thread.
#include "platform/dispatch/MainQueue.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/dispatch/HandOff.hpp"

namespace lvp {
namespace {

struct State {
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<MainQueue::Task> tasks;
    std::function<void()> wake;
};

State& state() {
    static State s;
    return s;
}

constexpr std::chrono::milliseconds kPoll{10};

// Static initialisation runs on the thread that starts the process.
const std::thread::id gMainThread = std::this_thread::get_id();

// Runs the first queued task, if any.
bool runOne() {
    State& s = state();
    MainQueue::Task task;
    {
        std::lock_guard lock(s.mutex);
        if (s.tasks.empty()) return false;
        task = std::move(s.tasks.front());
        s.tasks.pop_front();
    }
    task();
    return true;
}

}  // namespace

void MainQueue::async(Task task) {
    State& s = state();
    std::function<void()> wake;
    {
        std::lock_guard lock(s.mutex);
        s.tasks.push_back(std::move(task));
        wake = s.wake;
    }
    s.arrived.notify_all();
    if (wake) wake();
}

void MainQueue::sync(const Task& task) {
    if (isMainThread()) {
        task();
        return;
    }
    detail::runAndWait([](Task t) { async(std::move(t)); }, task);
}

bool MainQueue::isMainThread() {
    return std::this_thread::get_id() == gMainThread;
}

std::size_t MainQueue::runUntilIdle() {
    std::size_t count = 0;
    while (runOne()) ++count;
    return count;
}

bool MainQueue::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    State& s = state();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        runUntilIdle();
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // Short waits: `done` may also turn true through work that queues nothing here.
        std::unique_lock lock(s.mutex);
        auto until = std::min(deadline, std::chrono::steady_clock::now() + kPoll);
        s.arrived.wait_until(lock, until, [&] { return !s.tasks.empty(); });
    }
}

void MainQueue::setWakeHandler(std::function<void()> handler) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.wake = std::move(handler);
}

}  // namespace lvp
