// Batch copying: destination names.
#include "rename/LVBatchCopy.hpp"

#include "rename/LVBatchRenameFileItem.hpp"

namespace fs = std::filesystem;

// With a pattern, the names come from the renamer's check over file items, each of which reads its
// photo's metadata when it is built. Without a pattern, each file keeps its own file name and
// duplicates are counted here. Either way each destination is folder / names[i], so names must
// hold one entry per file, in file order.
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
            // The count is raised before the test. A second "a.jpg" brings its count to 2 and
            // marks the whole set as not unique.
            if (++plan.check.counts[name] > 1) plan.check.namesUnique = false;
            plan.check.names.push_back(std::move(name));
        }
        // Faults are sized to the file count first, so every index has a slot before duplicates
        // are marked.
        plan.check.faults.assign(files.size(), LVBatchRenameFault::None);
        for (std::size_t i = 0; i < files.size(); ++i)
            if (plan.check.isDuplicate(i)) plan.check.faults[i] = LVBatchRenameFault::NotUniqueName;
    }
    for (std::size_t i = 0; i < files.size(); ++i)
        plan.items.push_back({files[i], folder / plan.check.names[i]});
    return plan;
}
