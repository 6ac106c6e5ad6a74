// Rename items read straight from photo files through their image properties.
#include "rename/LVBatchRenameFileItem.hpp"

#include <cmath>

#include "platform/foundation/FileUtilities.hpp"
#include "platform/graphics/Orientation.hpp"
#include "platform/imageio/ImageSource.hpp"
#include "platform/imageio/PropertyKeys.hpp"
#include "platform/imageio/XmpSidecar.hpp"
#include "util/CaptureDate.hpp"
#include "util/PhotoFacts.hpp"

namespace prop = lvp::prop;

// File dates are read first so they exist even when decoding fails. Properties come only from the
// first image, and only when the source is complete and holds at least one image. Sidecars are
// applied to that dictionary before read() sees it.
LVBatchRenameFileItem::LVBatchRenameFileItem(std::filesystem::path path) : path_(std::move(path)) {
    readFileDates();
    if (auto source = lvp::ImageSource::createWithPath(path_))
        if (source->status() == lvp::ImageSource::Status::Complete && source->count() > 0)
            if (auto properties =
                    source->properties(0, nullptr, lvp::ImageSource::SourceBlocks::Skip)) {
                lvp::applyXmpSidecars(path_, *properties);
                read(*properties);
            }
}

// The given properties are used as they are; no sidecars are applied here.
LVBatchRenameFileItem::LVBatchRenameFileItem(std::filesystem::path path,
                                             const lvp::Dictionary& properties)
    : path_(std::move(path)) {
    readFileDates();
    read(properties);
}

// A missing birth or modification time leaves that date as nullopt.
void LVBatchRenameFileItem::readFileDates() {
    const lvp::FileTimes times = lvp::fileTimes(path_);
    if (times.birth) created_ = lvp::Date::fromUnixSeconds(*times.birth);
    if (times.modification) modified_ = lvp::Date::fromUnixSeconds(*times.modification);
}

// lv::photoDate picks which of the three dates is used; only its date is kept here.
std::optional<lvp::Date> LVBatchRenameFileItem::browserItemDate() const {
    const auto date = lv::photoDate(captureDate_, created_, modified_);
    return date ? std::optional<lvp::Date>(date->date) : std::nullopt;
}

std::shared_ptr<const LVBatchRenameFileItem> LVBatchRenameFileItem::itemWithValues(
    std::filesystem::path path, Values values) {
    return std::make_shared<LVBatchRenameFileItem>(ValuesKey{}, std::move(path), std::move(values));
}

// The orientation goes through the same fromExif/exif round trip as read(), so every constructor
// stores it in the same form.
LVBatchRenameFileItem::LVBatchRenameFileItem(ValuesKey, std::filesystem::path path, Values values)
    : path_(std::move(path)),
      captureDate_(values.captureDate),
      created_(values.created),
      modified_(values.modified),
      orientation_(
          static_cast<std::uint32_t>(lvp::Orientation::fromExif(values.orientation).exif())),
      width_(values.width),
      height_(values.height),
      resolution_(values.resolution),
      profileName_(std::move(values.profileName)),
      colorModel_(std::move(values.colorModel)),
      maker_(std::move(values.maker)),
      model_(std::move(values.model)),
      lens_(std::move(values.lens)),
      copyright_(std::move(values.copyright)),
      owner_(std::move(values.owner)),
      keywords_(std::move(values.keywords)) {}

// The number helper turns a missing, non-numeric, non-finite, zero or negative value into 0.
// realOr also converts bools and integers, so true reads as 1.
void LVBatchRenameFileItem::read(const lvp::Dictionary& p) {
    auto number = [&](prop::Key key) {
        const lvp::Value* v = p.find(key);
        double d = v ? v->realOr(0) : 0;
        return std::isfinite(d) && d > 0 ? d : 0.0;
    };
    width_ = number(prop::kPixelWidth);
    height_ = number(prop::kPixelHeight);
    const double dpi = number(prop::kDPIWidth);
    // The DPI is rounded to the nearest whole number, so 299.6 gives 300. Values of 1e9 or more
    // are treated as unknown (0), which also keeps llround within range.
    resolution_ = dpi < 1e9 ? static_cast<std::uint64_t>(std::llround(dpi)) : 0;
    // The orientation changes only when the key is present. A non-numeric value counts as 1.
    if (const lvp::Value* v = p.find(prop::kOrientation)) {
        orientation_ =
            static_cast<std::uint32_t>(lvp::Orientation::fromExif(v->integerOr(1)).exif());
    }
    // Profile name and color model are taken only when they are strings; other types leave them
    // empty.
    if (const lvp::Value* v = p.find(prop::kProfileName); v && v->string())
        profileName_ = *v->string();
    if (const lvp::Value* v = p.find(prop::kColorModel); v && v->string())
        colorModel_ = *v->string();

    // Missing facts overwrite the fields with empty strings or an empty keyword list. The capture
    // date is assigned only when one is found.
    lv::PhotoFacts facts = lv::photoFacts(p);
    if (facts.captureDate) captureDate_ = facts.captureDate->date;
    maker_ = facts.cameraMaker.value_or("");
    model_ = facts.cameraModel.value_or("");
    lens_ = facts.lens.value_or("");
    copyright_ = facts.copyright.value_or("");
    owner_ = facts.owner.value_or("");
    keywords_ = std::move(facts.keywords).value_or(std::vector<std::string>{});
}
