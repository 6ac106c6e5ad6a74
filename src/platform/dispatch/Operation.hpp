// A unit of cancellable background work, run once by an OperationQueue.
//
// Ownership: shared (std::shared_ptr); the queue keeps the operation alive while it is queued or
// running. Threads: cancel(), the state queries and waitUntilFinished() may be called from any
// thread; main() runs on a worker thread of the queue.
// Cancellation is cooperative: cancelling a queued operation finishes it at once and its main()
// never runs; a running main() sees isCancelled() and should return early.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace lvp {

class Operation : public std::enable_shared_from_this<Operation> {
  public:
    Operation() = default;
    virtual ~Operation() = default;
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    void cancel();
    bool isCancelled() const { return cancelled_.load(std::memory_order_acquire); }
    bool isExecuting() const;
    bool isFinished() const;
    // Blocks until the operation has run or was cancelled before running.
    void waitUntilFinished();

  protected:
    // The work; must not throw.
    virtual void main() = 0;

  private:
    friend class OperationQueue;
    enum class State { Pending, Executing, Finished };
    // Runs main() unless cancelled first; called once by the queue's worker.
    void start();

    std::atomic<bool> cancelled_{false};
    mutable std::mutex mutex_;
    std::condition_variable finished_;
    State state_ = State::Pending;
};

// An operation whose work is a function; the function receives the operation so that it can
// poll isCancelled().
class BlockOperation final : public Operation {
  public:
    explicit BlockOperation(std::function<void(Operation&)> body) : body_(std::move(body)) {}

  protected:
    void main() override;

  private:
    std::function<void(Operation&)> body_;
};

}  // namespace lvp
