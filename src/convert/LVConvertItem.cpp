// The dates a photo item takes from the file system: the path-only item's creation date, every
// item's modification date.
#include "convert/LVConvertItem.hpp"

#include "platform/foundation/FileUtilities.hpp"

namespace {

std::optional<lvp::Date> date(const std::optional<double>& seconds) {
    return seconds ? std::optional(lvp::Date::fromUnixSeconds(*seconds)) : std::nullopt;
}

}  // namespace

std::optional<lvp::Date> LVConvertFileItem::browserItemFileCreatedDate() const {
    // File systems that record no birth time give no creation date: the status-change and
    // modification times say when the file was last touched, and writing one of them as a
    // capture date would be wrong.
    return date(lvp::fileTimes(path_).birth);
}

std::optional<lvp::Date> LVConvertItem::browserItemFileModifiedDate() const {
    return date(lvp::fileTimes(filePath()).modification);
}
