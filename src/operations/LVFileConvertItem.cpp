// LVFile read through the converter's item interface.
#include "operations/LVFileConvertItem.hpp"

std::optional<lvp::Date> LVFileConvertItem::browserItemFileCreatedDate() const {
    // A record the photo list has not loaded yet reads its facts from the file now.
    if (auto date = file_->browserItemFileCreatedDate()) return date;
    return LVConvertFileItem(file_->filePath()).browserItemFileCreatedDate();
}
