// LVWatermarkTextToken: a metadata token inside a text watermark (capture date, image size,
// camera, keywords, names, …) with its settings.
//
// Archived as {"kind": integer, "settings": dictionary}; the watermark's "tokens" array holds
// such dictionaries between plain strings. Settings keys: "DateFormatID" and "TimeFormatID"
// (indexes into lv::dateFormats() / lv::timeFormats()), "CaseKind" (0 unchanged, 1 upper,
// 2 lower, 3 capitalized) and "FilenameTrimsIndex" (boolean). Plain value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/value/Value.hpp"

class LVWatermarkTextToken {
  public:
    enum Kind : std::int32_t {
        kCaptureDate = 1,
        kCurrentDate,
        kImageWidth,
        kImageHeight,
        kImageDPI,
        kColorProfile,
        kCameraMaker,
        kCameraModel,
        kLensModel,
        kKeywords,
        kCopyright,
        kOwner,
        kFileName,
        kOriginalName,
        kOriginalFolder,
        kIPTCTitle,
    };

    LVWatermarkTextToken(std::int32_t kind, lvp::Dictionary settings)
        : kind_(kind), settings_(std::move(settings)) {}
    // A token from its archive dictionary; nullopt when `value` is not one.
    static std::optional<LVWatermarkTextToken> fromValue(const lvp::Value& value);
    lvp::Value dictionaryRepresentation() const;

    std::int32_t kind() const { return kind_; }
    const lvp::Dictionary& settings() const { return settings_; }
    bool hasSettings() const { return !settings_.empty(); }
    std::int64_t setting(std::string_view key) const;
    // "<Capture Date>", "<Capture Date:yyyy-MM-dd>", …; "" for unknown kinds. Localised.
    std::string displayTokenName() const;
    // Whether "CaseKind" applies to the kind's text.
    bool changesCase() const;
    // The text with "CaseKind" applied (for kinds that change case).
    std::string changeCaseIfNeed(const std::string& text) const;

    bool operator==(const LVWatermarkTextToken& o) const {
        return kind_ == o.kind_ && settings_ == o.settings_;
    }

  private:
    std::int32_t kind_;
    lvp::Dictionary settings_;
};
