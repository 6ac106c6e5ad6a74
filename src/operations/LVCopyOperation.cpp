// Copy operation: the copy step and its question texts.
#include "operations/LVCopyOperation.hpp"

#include "operations/LVItemOperationImpl.hpp"
#include "util/Localization.hpp"

namespace {

std::string copyMessage(const LVFileRef& file, const std::filesystem::path& destination) {
    return lv::formatText(
        lv::localized("“%@” couldn’t be copied to “%@”."),
        {file ? file->fileName() : std::string(), destination.parent_path().filename().string()});
}

}  // namespace

std::string LVCopyOperation::messageTextForAlreadyExistsError(
    const LVError&, const LVFileRef& file, const std::filesystem::path& destination) const {
    return copyMessage(file, destination);
}

std::string LVCopyOperation::messageTextForUnhandledError(
    const LVError&, const LVFileRef& file, const std::filesystem::path& destination) const {
    return copyMessage(file, destination);
}

bool LVCopyOperation::processItem(LVFileOperationContext& context, std::size_t index,
                                  std::filesystem::path& destination, LVError* error) {
    return context.operationImpl->copyFile(context.sourceFiles[index], destination, error);
}
