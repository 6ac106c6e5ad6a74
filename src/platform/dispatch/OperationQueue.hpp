// A queue that runs Operations on worker threads of its own, at most
// maxConcurrentOperationCount at a time, in the order they were added.
//
// Ownership: the queue holds its operations until they finish; callers may keep their own
// shared_ptr to watch or cancel one. Destroying the queue waits for every queued operation (call
// cancelAllOperations() first to cut that short) and joins the workers; never destroy a queue
// from one of its own operations.
// Threads: every member may be called from any thread, including from inside an operation
// (except waitUntilAllOperationsAreFinished(), which would wait for itself).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/Operation.hpp"

namespace lvp {

class OperationQueue {
  public:
    // maxConcurrentOperationCount 1 makes a serial queue.
    explicit OperationQueue(std::string name, int maxConcurrentOperationCount = 1);
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    const std::string& name() const { return name_; }
    int maxConcurrentOperationCount() const;

    // Adding an operation that is already finished (e.g. cancelled) is allowed and does nothing.
    void addOperation(std::shared_ptr<Operation> operation);
    std::shared_ptr<Operation> addOperation(std::function<void(Operation&)> body);

    // Operations queued or running, in the order they were added.
    std::vector<std::shared_ptr<Operation>> operations() const;
    std::size_t operationCount() const;

    void cancelAllOperations();
    void waitUntilAllOperationsAreFinished();

  private:
    void startWorkersLocked();
    void work();

    const std::string name_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<Operation>> pending_;
    std::vector<std::shared_ptr<Operation>> running_;
    std::vector<std::thread> workers_;
    std::size_t idleWorkers_ = 0;
    int maxConcurrent_;
    bool stopping_ = false;
};

}  // namespace lvp
