// Operation states: pending, executing, finished, with cancellation before or during main().
#include "platform/dispatch/Operation.hpp"

namespace lvp {

void Operation::cancel() {
    cancelled_.store(true, std::memory_order_release);
    std::lock_guard lock(mutex_);
    if (state_ == State::Pending) {
        // Never started: nothing more will happen, so waiters may go on now.
        state_ = State::Finished;
        finished_.notify_all();
    }
}

bool Operation::isExecuting() const {
    std::lock_guard lock(mutex_);
    return state_ == State::Executing;
}

bool Operation::isFinished() const {
    std::lock_guard lock(mutex_);
    return state_ == State::Finished;
}

void Operation::waitUntilFinished() {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return state_ == State::Finished; });
}

void Operation::start() {
    {
        std::lock_guard lock(mutex_);
        if (state_ != State::Pending) return;  // cancelled while queued
        state_ = State::Executing;
    }
    main();
    std::lock_guard lock(mutex_);
    state_ = State::Finished;
    finished_.notify_all();
}

void BlockOperation::main() {
    if (body_) body_(*this);
    body_ = nullptr;  // captured state goes with the work, not with the finished operation
}

}  // namespace lvp
