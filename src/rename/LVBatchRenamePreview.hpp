// LVBatchRenamePreview: the name preview of a pattern editor or of the convert view — names and
// warnings of a list computed on the editor's own background queue, one computation at a time.
//
// update() cancels the computation in progress, waits until it has stopped, and starts a new one
// over the given copies; each item is checked for cancellation, so typing stays responsive with
// thousands of photos. A computation that ends without being cancelled or overtaken delivers its
// result on the main queue (lvp::MainQueue); a result overtaken by a later update() is dropped.
// Ownership: the preview owns its queue; destroying it cancels and waits.
// Threads: call update() and cancel() from the main thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "platform/dispatch/OperationQueue.hpp"
#include "rename/LVBatchRenamer.hpp"

class LVBatchRenamePreview {
  public:
    using Completion = std::function<void(const LVBatchRenameCheck&)>;

    LVBatchRenamePreview();
    ~LVBatchRenamePreview();
    LVBatchRenamePreview(const LVBatchRenamePreview&) = delete;
    LVBatchRenamePreview& operator=(const LVBatchRenamePreview&) = delete;

    // `converter` (may be null) must not be edited while the computation runs: pass a copy.
    void update(std::vector<std::shared_ptr<const LVBatchRenameItem>> items,
                LVBatchRenameSettings settings, std::shared_ptr<const LVBitmapConverter> converter,
                Completion completion);
    void cancel();

  private:
    lvp::OperationQueue queue_;
    std::shared_ptr<lvp::Operation> current_;
    std::shared_ptr<std::atomic<std::uint64_t>> generation_;
};
