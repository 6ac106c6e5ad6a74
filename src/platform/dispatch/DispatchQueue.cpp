// The serial queue: a thread that runs tasks in due-time then submission order.
#include "platform/dispatch/DispatchQueue.hpp"

#include <pthread.h>

#include "platform/dispatch/HandOff.hpp"

namespace lvp {

DispatchQueue::DispatchQueue(std::string label) : label_(std::move(label)) {
    thread_ = std::thread([this] { run(); });
    // Visible in debuggers and `top -H`; the kernel keeps at most 15 characters.
    pthread_setname_np(thread_.native_handle(), label_.substr(0, 15).c_str());
}

DispatchQueue::~DispatchQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void DispatchQueue::enqueue(Clock::time_point due, Task task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.emplace(std::pair{due, sequence_++}, std::move(task));
    }
    wake_.notify_all();
}

void DispatchQueue::async(Task task) {
    enqueue(Clock::now(), std::move(task));
}

void DispatchQueue::asyncAfter(Clock::duration delay, Task task) {
    enqueue(Clock::now() + delay, std::move(task));
}

void DispatchQueue::sync(const Task& task) {
    if (isCurrent()) {
        task();
        return;
    }
    detail::runAndWait([this](Task t) { async(std::move(t)); }, task);
}

void DispatchQueue::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (tasks_.empty()) {
            if (stopping_) return;
            wake_.wait(lock);
            continue;
        }
        auto first = tasks_.begin();
        if (first->first.first > Clock::now()) {
            if (stopping_) return;  // delayed tasks do not outlive the queue
            wake_.wait_until(lock, first->first.first);
            continue;
        }
        Task task = std::move(first->second);
        tasks_.erase(first);
        lock.unlock();
        task();
        task = nullptr;  // release captures outside the lock
        lock.lock();
    }
}

}  // namespace lvp
