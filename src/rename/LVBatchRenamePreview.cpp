// The background name preview: one cancellable computation at a time, results on the main queue.
#include "rename/LVBatchRenamePreview.hpp"

#include "convert/LVBitmapConverter.hpp"
#include "platform/dispatch/MainQueue.hpp"

LVBatchRenamePreview::LVBatchRenamePreview()
    : queue_("LVBatchRenamePreview", 1),
      generation_(std::make_shared<std::atomic<std::uint64_t>>(0)) {}

LVBatchRenamePreview::~LVBatchRenamePreview() {
    cancel();
}

void LVBatchRenamePreview::cancel() {
    // The generation is bumped before waiting, so a result the old operation has already posted to
    // the main queue finds a different number and is dropped.
    ++*generation_;
    if (current_) {
        current_->cancel();
        // Waiting here means no two computations ever run at once, and current_ is free to be
        // replaced.
        current_->waitUntilFinished();
        current_.reset();
    }
}

void LVBatchRenamePreview::update(std::vector<std::shared_ptr<const LVBatchRenameItem>> items,
                                  LVBatchRenameSettings settings,
                                  std::shared_ptr<const LVBitmapConverter> converter,
                                  Completion completion) {
    cancel();
    // This is the snapshot taken after cancel(), i.e. this operation's own number. Copying the
    // shared_ptr keeps the counter alive for the lambda and the main-queue block, even if the
    // preview is destroyed before they run.
    const std::uint64_t generation = *generation_;
    auto generations = generation_;
    current_ = queue_.addOperation(
        [items = std::move(items), settings = std::move(settings), converter = std::move(converter),
         completion = std::move(completion), generation, generations](lvp::Operation& operation) {
            std::optional<LVBatchRenameCheck> check = LVBatchRenamer::checkNames(
                items, settings, converter.get(), [&] { return operation.isCancelled(); });
            // A nullopt from checkNames, or a cancellation noticed after it returns, delivers
            // nothing.
            if (!check || operation.isCancelled()) return;
            lvp::MainQueue::async([check = std::move(*check), completion, generation, generations] {
                // This is checked again on the main thread, where update() and cancel() run, so a
                // later update() is always seen.
                if (*generations == generation) completion(check);
            });
        });
}
