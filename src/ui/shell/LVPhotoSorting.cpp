#include "ui/shell/LVPhotoSorting.hpp"

#include <algorithm>

#include "operations/LVDefaults.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "util/Dates.hpp"
#include "util/Numbers.hpp"
#include "util/Strings.hpp"

LVPhotoSorting LVPhotoSorting::fromDefaults(const lvp::UserDefaults& defaults) {
    return {defaults.integer(LVDefaultsKey::kSortKind),
            defaults.integer(LVDefaultsKey::kSortDirection)};
}

void LVPhotoSorting::choose(lvp::UserDefaults& defaults, std::int64_t tag) {
    if (tag == kAscending || tag == kDescending)
        defaults.set(LVDefaultsKey::kSortDirection, lvp::Value(tag));
    else
        defaults.set(LVDefaultsKey::kSortKind, lvp::Value(tag));
}

int LVPhotoSorting::compare(const LVFile& a, const LVFile& b) const {
    auto byID = [&] { return lv::compareNumber(a.browserItemID(), b.browserItemID()); };
    int r = 0;
    switch (kind_) {
        case ByTitle:
            r = lv::compareString(a.browserItemTitle(), b.browserItemTitle());
            break;
        case BySize:
            r = lv::compareNumber(a.browserItemFileSize(), b.browserItemFileSize());
            break;
        case ByDate:
            r = lv::compareDate(a.browserItemDate(), b.browserItemDate());
            break;
        case ByImageSize: {
            auto [aw, ah] = a.browserItemImageSizeRotated();
            auto [bw, bh] = b.browserItemImageSizeRotated();
            r = lv::compareNumber(aw, bw);
            if (r == 0) r = lv::compareNumber(ah, bh);
            break;
        }
        default:
            return byID();
    }
    if (r == 0) r = byID();
    return direction_ == kDescending ? -r : r;
}

void LVPhotoSorting::sort(LVFileArray& files) const {
    std::stable_sort(files.begin(), files.end(), [this](const LVFileRef& a, const LVFileRef& b) {
        return compare(*a, *b) < 0;
    });
}
