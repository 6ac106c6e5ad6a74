/*
 * Copies every value the batch renamer reads out of an LVFile when the item is made, turning
 * missing or out-of-range values into fixed defaults.
 */
#include "ui/shell/LVFileRenameItem.hpp"

#include <cmath>

LVFileRenameItem::LVFileRenameItem(const LVFile& file)
    : path_(file.filePath()), date_(file.browserItemDate()), created_(file.fileCreationDate()) {
    std::int64_t orientation = file.browserItemImageOrientation().value_or(1);
    // A missing orientation, or one outside 1 to 8 such as 0 or 9, becomes 1.
    orientation_ = orientation >= 1 && orientation <= 8 ? std::uint32_t(orientation) : 1;
    width_ = double(file.browserItemImageWidth().value_or(0));
    height_ = double(file.browserItemImageHeight().value_or(0));
    double dpi = file.browserItemImageResolution().value_or(0);
    // Resolution is rounded to whole dots per inch (71.6 gives 72); a missing, zero or negative
    // value gives 0.
    resolution_ = dpi > 0 ? std::uint64_t(std::llround(dpi)) : 0;
    profile_ = file.browserItemImageColorProfileName().value_or("");
    colorModel_ = file.browserItemImageColorModel().value_or("");
    // Missing text fields become empty strings and missing keywords an empty list, so the renamer
    // sees no optionals here.
    auto values = file.fileInfo().values();
    maker_ = values->cameraMaker.value_or("");
    model_ = values->cameraModel.value_or("");
    lens_ = values->cameraLensModel.value_or("");
    keywords_ = values->keywords.value_or(std::vector<std::string>{});
    copyright_ = values->copyright.value_or("");
    owner_ = values->owner.value_or("");
}

std::vector<std::shared_ptr<const LVBatchRenameItem>> LVFileRenameItem::items(
    const LVFileArray& files) {
    std::vector<std::shared_ptr<const LVBatchRenameItem>> out;
    out.reserve(files.size());
    // One snapshot per file, in the array's order.
    for (const LVFileRef& f : files) out.push_back(std::make_shared<LVFileRenameItem>(*f));
    return out;
}
