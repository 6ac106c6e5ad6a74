/*
 * Turns photo records into rename items. values() copies one file's capture, creation and
 * modification dates, its image size, orientation, resolution and colour data, and its camera,
 * keyword and ownership metadata into a snapshot, turning missing values into 0 or empty text.
 * items() pairs each file's path with such a snapshot, in list order.
 */
#include "operations/LVFileRenameItems.hpp"

#include <cmath>

#include "platform/graphics/Orientation.hpp"

LVBatchRenameFileItem::Values LVFileRenameItems::values(const LVFile& file) {
    LVBatchRenameFileItem::Values v;
    v.captureDate = file.fileInfo().values()->dateTimeOriginal;
    v.created = file.fileCreationDate();
    v.modified = file.fileModificationDate();
    // A missing orientation is taken as 1, and the stored number is what lvp::Orientation gives
    // back for it.
    const std::int64_t orientation = file.browserItemImageOrientation().value_or(1);
    v.orientation = static_cast<std::uint32_t>(lvp::Orientation::fromExif(orientation).exif());
    v.width = double(file.browserItemImageWidth().value_or(0));
    v.height = double(file.browserItemImageHeight().value_or(0));
    const double dpi = file.browserItemImageResolution().value_or(0);
    // The resolution is kept only when it is finite and between 0 and 1e9, which also keeps
    // llround in range; 299.6 becomes 300, while NaN or -72 becomes 0.
    v.resolution =
        std::isfinite(dpi) && dpi > 0 && dpi < 1e9 ? std::uint64_t(std::llround(dpi)) : 0;
    v.profileName = file.browserItemImageColorProfileName().value_or("");
    v.colorModel = file.browserItemImageColorModel().value_or("");
    const auto info = file.fileInfo().values();
    v.maker = info->cameraMaker.value_or("");
    v.model = info->cameraModel.value_or("");
    v.lens = info->cameraLensModel.value_or("");
    v.keywords = info->keywords.value_or(std::vector<std::string>{});
    v.copyright = info->copyright.value_or("");
    v.owner = info->owner.value_or("");
    return v;
}

std::vector<std::shared_ptr<const LVBatchRenameItem>> LVFileRenameItems::items(
    const LVFileArray& files) {
    std::vector<std::shared_ptr<const LVBatchRenameItem>> out;
    // One item per file, so the result is as long as `files` and in the same order.
    out.reserve(files.size());
    for (const LVFileRef& f : files)
        out.push_back(LVBatchRenameFileItem::itemWithValues(f->filePath(), values(*f)));
    return out;
}
