// The operation queue: a FIFO of operations served by up to maxConcurrentOperationCount workers.
#include "platform/dispatch/OperationQueue.hpp"

#include <pthread.h>

#include <algorithm>

namespace lvp {

OperationQueue::OperationQueue(std::string name, int maxConcurrentOperationCount)
    : name_(std::move(name)), maxConcurrent_(std::max(1, maxConcurrentOperationCount)) {}

OperationQueue::~OperationQueue() {
    waitUntilAllOperationsAreFinished();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : workers_) t.join();
}

int OperationQueue::maxConcurrentOperationCount() const {
    std::lock_guard lock(mutex_);
    return maxConcurrent_;
}

void OperationQueue::addOperation(std::shared_ptr<Operation> operation) {
    if (!operation || operation->isFinished()) return;
    {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(operation));
        startWorkersLocked();
    }
    changed_.notify_all();
}

std::shared_ptr<Operation> OperationQueue::addOperation(std::function<void(Operation&)> body) {
    auto operation = std::make_shared<BlockOperation>(std::move(body));
    addOperation(operation);
    return operation;
}

std::vector<std::shared_ptr<Operation>> OperationQueue::operations() const {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<Operation>> all(running_);
    all.insert(all.end(), pending_.begin(), pending_.end());
    return all;
}

std::size_t OperationQueue::operationCount() const {
    std::lock_guard lock(mutex_);
    return running_.size() + pending_.size();
}

void OperationQueue::cancelAllOperations() {
    // `all` keeps the dropped operations alive until the lock is released.
    const auto all = operations();
    for (const auto& operation : all) operation->cancel();
    {
        // Cancelled operations that never started are finished; drop them now rather than when a
        // worker comes by, so that they no longer count as queued.
        std::lock_guard lock(mutex_);
        std::erase_if(pending_, [](const auto& operation) { return operation->isFinished(); });
    }
    changed_.notify_all();
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return pending_.empty() && running_.empty(); });
}

// Workers are started on demand and kept: at most one per allowed concurrent operation.
void OperationQueue::startWorkersLocked() {
    std::size_t wanted =
        std::min(static_cast<std::size_t>(maxConcurrent_), pending_.size() + running_.size());
    while (workers_.size() < wanted && idleWorkers_ < pending_.size()) {
        workers_.emplace_back([this] { work(); });
        pthread_setname_np(workers_.back().native_handle(), name_.substr(0, 15).c_str());
        ++idleWorkers_;  // counted as idle until it takes an operation
    }
}

void OperationQueue::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] {
            return stopping_ || (!pending_.empty() &&
                                 running_.size() < static_cast<std::size_t>(maxConcurrent_));
        });
        if (stopping_) return;
        std::shared_ptr<Operation> operation = std::move(pending_.front());
        pending_.pop_front();
        running_.push_back(operation);
        --idleWorkers_;
        lock.unlock();
        operation->start();
        lock.lock();
        running_.erase(std::find(running_.begin(), running_.end(), operation));
        ++idleWorkers_;
        lock.unlock();
        operation.reset();  // the operation's captures are released outside the lock
        lock.lock();
        changed_.notify_all();
    }
}

}  // namespace lvp
