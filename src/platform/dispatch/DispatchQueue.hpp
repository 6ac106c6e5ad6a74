// A serial queue: one thread of its own running submitted tasks one at a time, in order.
//
// Ownership: the queue owns its thread. Destroying the queue runs every task that is already due,
// drops delayed tasks that are not, and joins the thread; it must not be destroyed from one of its
// own tasks.
// Threads: all members may be called from any thread. Tasks must not throw.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace lvp {

class DispatchQueue {
  public:
    using Task = std::function<void()>;

    explicit DispatchQueue(std::string label);
    ~DispatchQueue();
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    const std::string& label() const { return label_; }

    // Queues `task` after every task queued before it.
    void async(Task task);
    // Queues `task` to run once `delay` has passed (after due tasks queued before it).
    void asyncAfter(std::chrono::steady_clock::duration delay, Task task);
    // Runs `task` on the queue and waits for it. Called from the queue's own thread the task runs
    // at once (waiting for itself would deadlock).
    void sync(const Task& task);

    // True on the queue's own thread, i.e. inside one of its tasks.
    bool isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }

  private:
    using Clock = std::chrono::steady_clock;
    void enqueue(Clock::time_point due, Task task);
    void run();

    const std::string label_;
    std::mutex mutex_;
    std::condition_variable wake_;
    // Ordered by due time, then by submission: plain async tasks keep FIFO order.
    std::map<std::pair<Clock::time_point, std::uint64_t>, Task> tasks_;
    std::uint64_t sequence_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace lvp
