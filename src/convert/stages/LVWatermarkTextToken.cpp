// Watermark text tokens: archive form, display names and case changes.
#include "convert/stages/LVWatermarkTextToken.hpp"

#include "platform/foundation/UnicodeText.hpp"
#include "util/Dates.hpp"
#include "util/Localization.hpp"

// The value must be a dictionary with a numeric "kind". That kind is narrowed to int32 but not
// range-checked, so unknown kinds survive here and are dropped later by format. Settings that are
// missing or not a dictionary become empty.
std::optional<LVWatermarkTextToken> LVWatermarkTextToken::fromValue(const lvp::Value& value) {
    const lvp::Value* kind = value.find("kind");
    if (!value.isDictionary() || !kind || !kind->isNumber()) return std::nullopt;
    const lvp::Value* settings = value.find("settings");
    return LVWatermarkTextToken(
        static_cast<std::int32_t>(kind->integerOr(0)),
        settings && settings->isDictionary() ? *settings->dictionary() : lvp::Dictionary{});
}

lvp::Value LVWatermarkTextToken::dictionaryRepresentation() const {
    return lvp::Value(
        lvp::Dictionary{{"kind", lvp::Value(kind_)}, {"settings", lvp::Value(settings_)}});
}

// Reads an integer entry directly; otherwise it falls back to the entry read as a boolean, true as
// 1 and false as 0. A missing key gives 0, so "FilenameTrimsIndex": true reads as 1.
std::int64_t LVWatermarkTextToken::setting(std::string_view key) const {
    const lvp::Value* v = settings_.find(key);
    return v ? v->integerOr(v->boolOr(false) ? 1 : 0) : 0;
}

std::string LVWatermarkTextToken::displayTokenName() const {
    static constexpr std::string_view kNames[] = {
        "",
        "<Capture Date>",
        "<Current Date>",
        "<Image Width>",
        "<Image Height>",
        "<Image DPI>",
        "<Color Profile>",
        "<Camera Maker>",
        "<Camera Model>",
        "<Lens Model>",
        "<Keywords>",
        "<Copyright>",
        "<Owner>",
        "<File Name>",
        "<Original Name>",
        "<Original Folder>",
        "<IPTC Title>",
    };
    // The range check keeps the index within kNames; entry 0 is never reached.
    if (kind_ < 1 || kind_ > kIPTCTitle) return {};
    // Any settings at all switch a date token to the form with its pattern. Tokens built by parse
    // always have settings, so they always show the pattern.
    if ((kind_ == kCaptureDate || kind_ == kCurrentDate) && hasSettings()) {
        const std::string pattern =
            lv::stringFromDateFormat(setting("DateFormatID"), setting("TimeFormatID"));
        return lv::formatText(
            lv::localized(kind_ == kCaptureDate ? "<Capture Date:%@>" : "<Current Date:%@>"),
            {pattern});
    }
    return lv::localized(kNames[kind_]);
}

// Every kind not listed here, including unknown kinds, reports true.
bool LVWatermarkTextToken::changesCase() const {
    switch (kind_) {
        case kImageWidth:
        case kImageHeight:
        case kImageDPI:
        case kFileName:
        case kOriginalName:
        case kOriginalFolder:
            return false;
        default:
            return true;
    }
}

// This does not check changesCase itself. A CaseKind of 0, or any value outside 1..3, returns the
// text unchanged.
std::string LVWatermarkTextToken::changeCaseIfNeed(const std::string& text) const {
    switch (setting("CaseKind")) {
        case 1:
            return lvp::upperCase(text);
        case 2:
            return lvp::lowerCase(text);
        case 3:
            return lvp::capitalized(text);
        default:
            return text;
    }
}
