/*
 * Turns a sort-menu tag into a stored setting, and orders photos by the stored kind and direction
 * by wrapping them in a throwaway group whose sortItems does the ordering.
 */
#include "ui/shell/LVPhotoSorting.hpp"

#include "library/LVGroup.hpp"
#include "operations/LVDefaults.hpp"
#include "platform/foundation/UserDefaults.hpp"

void LVPhotoSorting::choose(lvp::UserDefaults& defaults, std::int64_t tag) {
    // Only the two direction tags change the direction; any other tag replaces the kind and leaves
    // the direction as it was.
    if (tag == kLVSortAscending || tag == kLVSortDescending)
        defaults.set(LVDefaultsKey::kSortDirection, lvp::Value(tag));
    else
        defaults.set(LVDefaultsKey::kSortKind, lvp::Value(tag));
}

LVFileArray LVPhotoSorting::sorted(LVFileArray files, const lvp::UserDefaults& defaults) {
    LVGroupRef group = LVGroup::groupWithItems(std::move(files), {});
    group->sortItems(defaults.integer(LVDefaultsKey::kSortKind),
                     defaults.integer(LVDefaultsKey::kSortDirection));
    return group->groupItems();
}
