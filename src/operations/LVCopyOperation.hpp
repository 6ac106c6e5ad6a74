// LVCopyOperation: copies photo files to their destinations (one batch: sourceFiles and
// destinationURLs), asking "“a.jpg” couldn’t be copied to “Out”." when one fails.
#pragma once

#include "operations/LVFileOperation.hpp"

class LVCopyOperation final : public LVFileOperation {
  public:
    using LVFileOperation::LVFileOperation;

    std::string messageTextForAlreadyExistsError(
        const LVError& error, const LVFileRef& file,
        const std::filesystem::path& destination) const override;
    std::string messageTextForUnhandledError(
        const LVError& error, const LVFileRef& file,
        const std::filesystem::path& destination) const override;

  protected:
    bool processItem(LVFileOperationContext& context, std::size_t index,
                     std::filesystem::path& destination, LVError* error) override;
};
