// The minimum-size and type rules that screen loaded records.
#include "library/LVImportScreen.hpp"

#include <cmath>
#include <cstdio>

#include "platform/foundation/UserDefaults.hpp"
#include "platform/imageio/TypeIdentifiers.hpp"
#include "util/Localization.hpp"

// Builds acceptance rules from the settings and applies them to loaded records. The constructor
// turns the raw settings into a pixel threshold and a byte threshold once; isImageSizeFit,
// isFileSizeFit, isTypeFit, judge and screen then only compare each record's values with them, and
// registeredDefaults gives values that leave both thresholds off.
lvp::Dictionary LVImportScreen::registeredDefaults() {
    return lvp::Dictionary{{std::string(kLVMinImageSizeKey), 0.0},
                           {std::string(kLVMinFileSizeKey), 0.0},
                           {std::string(kLVMinFileSizeUnitKey), 1}};
}

LVImportScreen LVImportScreen::fromDefaults(const lvp::UserDefaults& defaults,
                                            std::set<std::string> importTypes) {
    return LVImportScreen(defaults.real(kLVMinImageSizeKey), defaults.real(kLVMinFileSizeKey),
                          defaults.value(kLVMinFileSizeUnitKey).integerOr(1),
                          std::move(importTypes));
}

LVImportScreen::LVImportScreen(double m, double s, std::int64_t unit,
                               std::set<std::string> importTypes)
    : importTypes_(std::move(importTypes)) {
    // Example: m = 0.5 gives 0.25 × 10000 × 0.0625 = 156.25, ceil makes it 157, so T = 2512;
    // because ceil runs before the multiplication, T is always a multiple of 16.
    if (std::isfinite(m) && m > 0) minimumPixels_ = 16 * std::ceil(m * m * 10000 * 0.0625);
    if (std::isfinite(s) && s > 0 && unit >= 0 && unit <= 4) {
        // Unit 0 rounds s itself; the other units round s in thousandths of the unit. For example,
        // s = 1.5 with unit 2 gives round(1500) × 1000 = 1,500,000 bytes.
        double bytes = unit == 0 ? std::round(s) : std::round(s * 1000) * std::pow(1000, unit - 1);
        // Beyond 2^64 no file can pass; keep the largest threshold rather than wrapping to 0.
        minimumBytes_ = bytes >= 1.8e19 ? UINT64_MAX : static_cast<std::uint64_t>(bytes);
    }
}

bool LVImportScreen::isImageSizeFit(const LVFile& file) const {
    // A threshold of 0 or less passes every record; otherwise a missing width or height counts as
    // 0 and fails.
    if (minimumPixels_ <= 0) return true;
    const auto v = file.fileInfo().values();
    return static_cast<double>(v->width.value_or(0)) >= minimumPixels_ &&
           static_cast<double>(v->height.value_or(0)) >= minimumPixels_;
}

bool LVImportScreen::isFileSizeFit(const LVFile& file) const {
    // A record with no known size counts as 0 bytes and fails any nonzero threshold.
    return minimumBytes_ == 0 || file.fileSize().value_or(0) >= minimumBytes_;
}

bool LVImportScreen::isTypeFit(const LVFile& file) const {
    const auto type = file.fileType();
    return type && importTypes_.contains(*type);
}

LVImportScreen::Judgement LVImportScreen::judge(const LVFile& file) const {
    const auto type = file.fileType();
    const auto problem = file.readProblem();
    // With no type read, a read problem marks the file as unreadable rather than as no image.
    if (!type) {
        if (problem) return {Verdict::Unreadable, *problem};
        return {Verdict::NotAnImage, {}};
    }
    // The type is checked before read problems and sizes, so a damaged file of a switched-off type
    // is left out instead of being kept as unreadable.
    if (!importTypes_.contains(*type)) return {Verdict::SwitchedOff, lvp::typeDescription(*type)};
    if (problem) return {Verdict::Unreadable, *problem};
    if (!isImageSizeFit(file) || !isFileSizeFit(file)) return {Verdict::TooSmall, {}};
    return {Verdict::Photo, {}};
}

// accepts checks only the type and the sizes, not read problems, so screen can keep a record that
// judge would call Unreadable.
LVFileArray LVImportScreen::screen(const LVFileArray& files) const {
    LVFileArray out;
    out.reserve(files.size());
    for (const auto& f : files)
        if (accepts(*f)) out.push_back(f);
    return out;
}

std::string LVImportScreen::minimumImageSizeText() const {
    if (minimumPixels_ <= 0) return lv::localized("Any Size");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", minimumPixels_);
    return lv::formatText(lv::localized("%@+ pixels"), {buf});
}
