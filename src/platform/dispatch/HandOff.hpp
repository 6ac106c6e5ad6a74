// Waiting for a task handed to another thread: how DispatchQueue::sync and MainQueue::sync block
// until their task has run.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

namespace lvp::detail {

// Hands `task` to `post` (which runs it later on another thread) and returns once it has run.
template <class Post>
void runAndWait(Post&& post, const std::function<void()>& task) {
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool done = false;
    post([&] {
        task();
        std::lock_guard lock(doneMutex);
        done = true;
        doneSignal.notify_all();
    });
    std::unique_lock lock(doneMutex);
    doneSignal.wait(lock, [&] { return done; });
}

}  // namespace lvp::detail
