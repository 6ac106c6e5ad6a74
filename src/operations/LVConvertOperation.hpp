// LVConvertOperation: converts photo files to their destinations with one converter (the batch's
// representedObject, a std::shared_ptr<const LVBitmapConverter> that nobody edits meanwhile),
// asking "“a.jpg” couldn’t be converted to “Out”." when one fails.
//
// Parallel conversion: up to concurrentConversionCount() photos are converted at once, ahead of
// the item being placed, each into its own temporary file and with its share of the kernel
// threads; results are still placed, and failures resolved, one at a time in item order, so the
// resolver sees the same questions in the same order as with one job. At most a few conversions
// run ahead of the item being placed; cancelling stops the ones not yet started.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "operations/LVFileOperation.hpp"

class LVConvertOperation final : public LVFileOperation {
  public:
    using LVFileOperation::LVFileOperation;
    ~LVConvertOperation() override;

    // Photos converted at once; below 1 means one per thread a sweep may use. Default 1.
    int concurrentConversionCount() const { return jobs_; }
    void setConcurrentConversionCount(int jobs) { jobs_ = jobs; }

    // Where item i's additional outputs go (the converter's additionalOutputs(), in order), for
    // the batch given with setAllItems; items without an entry write the main output only.
    void setAdditionalDestinations(std::vector<std::vector<std::filesystem::path>> destinations) {
        further_ = std::move(destinations);
    }
    const std::vector<std::vector<std::filesystem::path>>& additionalDestinations() const {
        return further_;
    }

    // Threads each conversion's pixel kernels get when `jobs` photos run at once: the threads a
    // sweep may use (lvp::concurrentApplyThreadLimit()), shared out, at least one.
    static int kernelThreadsPerJob(int jobs);

    std::string messageTextForAlreadyExistsError(
        const LVError& error, const LVFileRef& file,
        const std::filesystem::path& destination) const override;
    std::string messageTextForUnhandledError(
        const LVError& error, const LVFileRef& file,
        const std::filesystem::path& destination) const override;

  protected:
    bool processItem(LVFileOperationContext& context, std::size_t index,
                     std::filesystem::path& destination, LVError* error) override;
    void willProcessContext(LVFileOperationContext& context) override;
    void didProcessContext(LVFileOperationContext& context) override;
    bool isItemUnderWay(LVFileOperationContext& context, std::size_t index) const override;

  private:
    struct Pipeline;
    // The additional destinations of item `index`.
    const std::vector<std::filesystem::path>& furtherFor(std::size_t index) const;
    int jobs_ = 1;
    std::vector<std::vector<std::filesystem::path>> further_;
    std::shared_ptr<Pipeline>
        pipeline_;  // shared: the inherited constructors need no complete type
};
