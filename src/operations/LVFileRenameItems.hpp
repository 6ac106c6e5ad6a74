// LVFileRenameItems: photo-list records as the renamer reads them — LVBatchRenameFileItem over the
// values the record has read already, snapshotted when made, so that a name preview can read them
// on its own queue while the list changes.
#pragma once

#include <memory>
#include <vector>

#include "library/LVFile.hpp"
#include "rename/LVBatchRenameFileItem.hpp"

class LVFileRenameItems {
  public:
    static LVBatchRenameFileItem::Values values(const LVFile& file);
    static std::vector<std::shared_ptr<const LVBatchRenameItem>> items(const LVFileArray& files);

    LVFileRenameItems() = delete;
};
