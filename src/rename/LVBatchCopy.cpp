// Batch copying: destination names, and copies through temporary files that never overwrite.
#include "rename/LVBatchCopy.hpp"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/foundation/FileUtilities.hpp"
#include "rename/LVBatchRenameFileItem.hpp"
#include "util/Localization.hpp"

namespace fs = std::filesystem;

namespace {

LVError existsError(const fs::path& destination) {
    LVError e;
    LVError::fill(
        &e, LVErrorDomain, EEXIST,
        lv::formatText(lv::localized("“%@” already exists."), {destination.filename().string()}));
    return e;
}

LVError copyError(const fs::path& destination, const std::string& reason) {
    LVError e;
    LVError::fill(&e, LVErrorDomain, 1,
                  lv::formatText(lv::localized("“%@” could not be copied."),
                                 {destination.filename().string()}),
                  reason);
    return e;
}

fs::path numbered(const fs::path& destination, int k) {
    std::string name = destination.stem().string() + " " + std::to_string(k);
    if (destination.has_extension()) name += destination.extension().string();
    return destination.parent_path() / name;
}

}  // namespace

LVBatchCopyPlan LVBatchCopy::plan(const std::vector<fs::path>& files, const fs::path& folder,
                                  const LVBatchRenameSettings* pattern) {
    LVBatchCopyPlan plan;
    if (pattern) {
        std::vector<std::shared_ptr<const LVBatchRenameItem>> items;
        items.reserve(files.size());
        for (const fs::path& f : files) items.push_back(std::make_shared<LVBatchRenameFileItem>(f));
        plan.check = *LVBatchRenamer::checkNames(items, *pattern, nullptr);
    } else {
        for (const fs::path& f : files) {
            std::string name = f.filename().string();
            if (++plan.check.counts[name] > 1) plan.check.namesUnique = false;
            plan.check.names.push_back(std::move(name));
        }
        plan.check.faults.assign(files.size(), LVBatchRenameFault::None);
        for (std::size_t i = 0; i < files.size(); ++i)
            if (plan.check.isDuplicate(i)) plan.check.faults[i] = LVBatchRenameFault::NotUniqueName;
    }
    for (std::size_t i = 0; i < files.size(); ++i)
        plan.items.push_back({files[i], folder / plan.check.names[i]});
    return plan;
}

LVBatchResult LVBatchCopy::copyOne(const LVBatchItem& item, LVConflictPolicy policy) {
    LVBatchResult r;
    r.source = item.source;
    r.destination = item.destination;
    std::error_code ec;
    // Cheap early answers; the move below decides for good.
    if (fs::exists(fs::symlink_status(item.destination, ec))) {
        if (policy == LVConflictPolicy::Skip) {
            r.status = LVBatchResult::Status::Skipped;
            return r;
        }
        if (policy == LVConflictPolicy::Fail) {
            r.error = existsError(item.destination);
            return r;
        }
    }
    LVError error;
    std::optional<fs::path> temporary =
        lvp::copyToTemporaryFileBeside(item.source, item.destination, &error);
    if (!temporary) {
        r.error = copyError(item.destination,
                            error.failureReason.empty() ? error.description : error.failureReason);
        return r;
    }
    int err = 0;
    switch (policy) {
        case LVConflictPolicy::Replace:
            err = ::rename(temporary->c_str(), item.destination.c_str()) == 0 ? 0 : errno;
            break;
        case LVConflictPolicy::Fail:
        case LVConflictPolicy::Skip:
            err = lvp::moveFileWithoutReplacing(*temporary, item.destination);
            if (err == EEXIST && policy == LVConflictPolicy::Skip) {
                fs::remove(*temporary, ec);
                r.status = LVBatchResult::Status::Skipped;
                return r;
            }
            break;
        case LVConflictPolicy::KeepBoth: {
            fs::path target = item.destination;
            for (int k = 2;
                 (err = lvp::moveFileWithoutReplacing(*temporary, target)) == EEXIST && k < 100000;
                 ++k)
                target = numbered(item.destination, k);
            r.destination = target;
            break;
        }
    }
    if (err != 0) {
        fs::remove(*temporary, ec);
        r.error = err == EEXIST ? existsError(item.destination)
                                : copyError(item.destination, std::strerror(err));
        return r;
    }
    r.status = LVBatchResult::Status::Converted;
    return r;
}

std::vector<LVBatchResult> LVBatchCopy::run(const std::vector<LVBatchItem>& items,
                                            LVConflictPolicy policy, const Progress& progress) {
    std::vector<LVBatchResult> results;
    results.reserve(items.size());
    for (const LVBatchItem& item : items) {
        results.push_back(copyOne(item, policy));
        if (progress) progress(results.size(), items.size(), results.back());
    }
    return results;
}
