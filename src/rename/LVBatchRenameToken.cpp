// Rename tokens: archive form, typed settings, display texts and equality.
#include "rename/LVBatchRenameToken.hpp"

#include "util/Dates.hpp"
#include "util/Localization.hpp"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <limits>
#include <tuple>

namespace {

// One row of display texts per kind. name is the plain label. nameWithSettings is a format whose
// %@ slots displayTokenName fills from the settings. description is the one-line help. Each string
// passes through lv::localized before it is shown.
struct KindText {
    const char* name;              // without settings (and for kinds whose name never changes)
    const char* nameWithSettings;  // nullptr: same as name
    const char* description;
};

// Indexed by kind.
constexpr std::array<KindText, kLVBatchRenameTokenKindCount> kKindTexts = {{
    {"<Index>", "<Index:%@>", "Number sequence"},
    {"<Capture Date>", "<Capture Date:%@>", "Shooting date"},
    {"<Current Date>", "<Current Date:%@>", "Today's date"},
    {"<Original Name>", nullptr, "Original file name"},
    {"<Original Index>", nullptr, "Index in original file"},
    {"<Original Folder>", nullptr, "Original folder name"},
    {"<Find & Replace>", "<Find & Replace:[%@]\u2192[%@]>", "Uses original file name"},
    {"<Image Width>", nullptr, "Image width in pixels"},
    {"<Image Height>", nullptr, "Image height in pixels"},
    {"<Image DPI>", nullptr, "Image resolution"},
    {"<Color Profile>", nullptr, "Color Profile name"},
    {"<Camera Maker>", nullptr, "EXIF: Camera Maker"},
    {"<Camera Model>", nullptr, "EXIF: Camera Model"},
    {"<Lens Model>", nullptr, "EXIF: Lens Model"},
    {"<Keywords>", nullptr, "IPTC: Keywords"},
    {"<Copyright>", nullptr, "IPTC: Copyright"},
    {"<Owner>", nullptr, "IPTC: Owner"},
}};

// Bools count as numeric, so a bool and a number are compared through toInteger or toReal rather
// than being unequal by type.
bool isNumeric(const lvp::Value& v) {
    return v.isNumber() || v.isBool();
}

bool equivalent(const lvp::Value& a, const lvp::Value& b);

// Equal when every key of x is in y with an equivalent value. Comparing sizes first means y cannot
// hold an extra key that the loop over x would miss.
bool equivalentDictionaries(const lvp::Dictionary& x, const lvp::Dictionary& y) {
    if (x.size() != y.size()) return false;
    for (const auto& [key, value] : x) {
        const lvp::Value* other = y.find(key);
        if (!other || !equivalent(value, *other)) return false;
    }
    return true;
}

// Property-list equality where numbers compare by value whatever their stored type.
bool equivalent(const lvp::Value& a, const lvp::Value& b) {
    // Two numeric values compare by value. If either is real, both go through toReal, so integer 2
    // equals real 2.0; otherwise both go through toInteger.
    if (isNumeric(a) && isNumeric(b)) {
        if (a.isReal() || b.isReal()) return *a.toReal() == *b.toReal();
        return *a.toInteger() == *b.toInteger();
    }
    // Past the numeric case a type mismatch is unequal. This also guarantees that b.array() and
    // b.dictionary() below are non-null when a's counterpart is.
    if (a.type() != b.type()) return false;
    if (const lvp::Array* x = a.array()) {
        const lvp::Array& y = *b.array();
        // Arrays and dictionaries recurse element by element, so nested numbers get the same
        // leniency; every other type uses the value's own equality.
        return x->size() == y.size() && std::equal(x->begin(), x->end(), y.begin(), equivalent);
    }
    if (const lvp::Dictionary* x = a.dictionary())
        return equivalentDictionaries(*x, *b.dictionary());
    return a == b;
}

}  // namespace

LVBatchRenameToken LVBatchRenameToken::tokenFromDictionary(const lvp::Dictionary& dictionary) {
    // A missing kind, or one toInteger cannot read, becomes 0.
    std::int64_t kind = 0;
    if (const lvp::Value* v = dictionary.find(kLVBatchRenameTokenKindKey))
        kind = v->toInteger().value_or(0);
    // The clamp keeps the narrowing cast well defined: an archived 5000000000 becomes 2147483647
    // instead of wrapping.
    kind = std::clamp<std::int64_t>(kind, std::numeric_limits<std::int32_t>::min(),
                                    std::numeric_limits<std::int32_t>::max());
    lvp::Dictionary settings;
    if (const lvp::Value* v = dictionary.find(kLVBatchRenameTokenSettingsKey))
        if (const lvp::Dictionary* d = v->dictionary()) settings = *d;
    return LVBatchRenameToken(static_cast<std::int32_t>(kind), std::move(settings));
}

// Gives a freshly inserted token explicit settings. Index: no padding, starting at 1. Both dates:
// date ID 2 and time ID 0, read by lv::stringFromDateFormat. Find & Replace: two empty strings.
// The text kinds: case 0. All other kinds get an empty dictionary.
LVBatchRenameToken LVBatchRenameToken::tokenForInsertion(std::int32_t kind) {
    lvp::Dictionary settings;
    switch (kind) {
        case LVBatchRenameTokenIndex:
            settings.set(kLVRenameNumberOfDigitsKey, 0);
            settings.set(kLVRenameStartIndexKey, 1);
            break;
        case LVBatchRenameTokenCaptureDate:
        case LVBatchRenameTokenCurrentDate:
            settings.set(kLVRenameDateFormatIDKey, 2);
            settings.set(kLVRenameTimeFormatIDKey, 0);
            break;
        case LVBatchRenameTokenFindReplace:
            settings.set(kLVRenameFindStringKey, "");
            settings.set(kLVRenameReplaceStringKey, "");
            break;
        case LVBatchRenameTokenOriginalName:
        case LVBatchRenameTokenOriginalFolder:
        case LVBatchRenameTokenColorProfile:
        case LVBatchRenameTokenCameraMaker:
        case LVBatchRenameTokenCameraModel:
        case LVBatchRenameTokenLensModel:
        case LVBatchRenameTokenKeywords:
        case LVBatchRenameTokenCopyright:
        case LVBatchRenameTokenOwner:
            settings.set(kLVRenameCaseKindKey, 0);
            break;
        default:
            break;
    }
    return LVBatchRenameToken(kind, std::move(settings));
}

lvp::Dictionary LVBatchRenameToken::dictionaryRepresentation() const {
    lvp::Dictionary out;
    out.set(kLVBatchRenameTokenKindKey, kind_);
    // Settings are written exactly as stored, not normalized, so keys this code does not read
    // survive a round trip through tokenFromDictionary.
    out.set(kLVBatchRenameTokenSettingsKey, settings_);
    return out;
}

// A missing key, or a value toInteger cannot convert, reads as 0. boolSetting does the same with
// false, and stringSetting returns nullopt for anything that is not a string.
std::int64_t LVBatchRenameToken::integerSetting(std::string_view key) const {
    const lvp::Value* v = settings_.find(key);
    return v ? v->toInteger().value_or(0) : 0;
}

bool LVBatchRenameToken::boolSetting(std::string_view key) const {
    const lvp::Value* v = settings_.find(key);
    return v ? v->toBool().value_or(false) : false;
}

std::optional<std::string> LVBatchRenameToken::stringSetting(std::string_view key) const {
    const lvp::Value* v = settings_.find(key);
    if (!v || !v->string()) return std::nullopt;
    return *v->string();
}

std::string LVBatchRenameToken::indexString(std::int64_t number, std::int64_t numberOfDigits) {
    // The width is clamped to 0…255, so padding plus sign and at most 19 digits always fit the
    // 300-byte buffer. For example, 7 with 3 digits gives "007" and with 0 digits gives "7". A
    // negative number's sign counts toward the width: -7 at width 3 gives "-07".
    const int width = static_cast<int>(std::clamp<std::int64_t>(numberOfDigits, 0, 255));
    char buffer[300];
    std::snprintf(buffer, sizeof buffer, "%0*" PRId64, width, number);
    return buffer;
}

std::string LVBatchRenameToken::displayTokenName() const {
    if (!isKnownKind()) return {};
    const KindText& text = kKindTexts[static_cast<std::size_t>(kind_)];
    // Unknown kinds show nothing. The format with settings is used only when the kind has one and
    // the token has settings; otherwise the plain label is shown.
    if (!text.nameWithSettings || !hasSettings()) return lv::localized(text.name);
    const std::string format = lv::localized(text.nameWithSettings);
    switch (kind_) {
        case LVBatchRenameTokenIndex:
            // Example with the English texts: start 1 and 3 digits show as "<Index:001>", the
            // first number the token produces.
            return lv::formatText(format,
                                  {indexString(integerSetting(kLVRenameStartIndexKey),
                                               integerSetting(kLVRenameNumberOfDigitsKey))});
        case LVBatchRenameTokenCaptureDate:
        case LVBatchRenameTokenCurrentDate:
            return lv::formatText(
                format, {lv::stringFromDateFormat(integerSetting(kLVRenameDateFormatIDKey),
                                                  integerSetting(kLVRenameTimeFormatIDKey))});
        case LVBatchRenameTokenFindReplace:
            // An absent string shows as empty rather than as a placeholder word.
            return lv::formatText(format, {stringSetting(kLVRenameFindStringKey).value_or(""),
                                           stringSetting(kLVRenameReplaceStringKey).value_or("")});
        // Fallback for a kind that has a format in the table but no case here; every such kind in
        // the table is handled above.
        default:
            return lv::localized(text.name);
    }
}

std::string LVBatchRenameToken::displayTokenDescription() const {
    if (!isKnownKind()) return {};
    return lv::localized(kKindTexts[static_cast<std::size_t>(kind_)].description);
}

LVBatchRenameTokenEditor LVBatchRenameToken::editor() const {
    // Kinds without settings (original index, width, height, DPI) and unknown kinds get None,
    // matching normalized(), which gives those four no settings at all.
    switch (kind_) {
        case LVBatchRenameTokenIndex:
            return LVBatchRenameTokenEditor::Index;
        case LVBatchRenameTokenCaptureDate:
        case LVBatchRenameTokenCurrentDate:
            return LVBatchRenameTokenEditor::Date;
        case LVBatchRenameTokenOriginalName:
            return LVBatchRenameTokenEditor::OriginalName;
        case LVBatchRenameTokenFindReplace:
            return LVBatchRenameTokenEditor::FindReplace;
        case LVBatchRenameTokenOriginalFolder:
        case LVBatchRenameTokenColorProfile:
        case LVBatchRenameTokenCameraMaker:
        case LVBatchRenameTokenCameraModel:
        case LVBatchRenameTokenLensModel:
        case LVBatchRenameTokenKeywords:
        case LVBatchRenameTokenCopyright:
        case LVBatchRenameTokenOwner:
            return LVBatchRenameTokenEditor::ChangeCase;
        default:
            return LVBatchRenameTokenEditor::None;
    }
}

// Rebuilds the settings from only the keys each known kind uses and maps out-of-range values to
// defaults, so stray keys or odd values no longer make otherwise identical tokens unequal. Unknown
// kinds are returned untouched.
LVBatchRenameToken LVBatchRenameToken::normalized() const {
    if (!isKnownKind()) return *this;
    lvp::Dictionary out;
    auto caseKind = [&] {
        const std::int64_t k = integerSetting(kLVRenameCaseKindKey);
        // A case value outside LVRenameCaseUpper…LVRenameCaseCapitalized is written as
        // LVRenameCaseUnchanged; a missing case reads as 0 and goes through the same test.
        out.set(kLVRenameCaseKindKey, k >= LVRenameCaseUpper && k <= LVRenameCaseCapitalized
                                          ? k
                                          : std::int64_t{LVRenameCaseUnchanged});
    };
    switch (kind_) {
        case LVBatchRenameTokenIndex:
            out.set(kLVRenameNumberOfDigitsKey,
                    std::clamp<std::int64_t>(integerSetting(kLVRenameNumberOfDigitsKey), 0, 255));
            out.set(kLVRenameStartIndexKey, integerSetting(kLVRenameStartIndexKey));
            break;
        case LVBatchRenameTokenCaptureDate:
        case LVBatchRenameTokenCurrentDate: {
            // The IDs are turned into their pattern and back. Pairs giving the same pattern end up
            // with the same IDs, and a pattern dateFormatIDs cannot read back becomes 0 and 0.
            const std::string pattern = lv::stringFromDateFormat(
                integerSetting(kLVRenameDateFormatIDKey), integerSetting(kLVRenameTimeFormatIDKey));
            std::int64_t date = 0, time = 0;
            if (const auto ids = lv::dateFormatIDs(pattern)) std::tie(date, time) = *ids;
            out.set(kLVRenameDateFormatIDKey, date);
            out.set(kLVRenameTimeFormatIDKey, time);
            caseKind();
            break;
        }
        case LVBatchRenameTokenOriginalName:
            // The trim flag is written explicitly, so a missing key and false compare equal after
            // normalizing.
            out.set(kLVRenameFilenameTrimsIndexKey, boolSetting(kLVRenameFilenameTrimsIndexKey));
            caseKind();
            break;
        case LVBatchRenameTokenFindReplace:
            // Absent strings become empty, as displayTokenName shows them.
            out.set(kLVRenameFindStringKey, stringSetting(kLVRenameFindStringKey).value_or(""));
            out.set(kLVRenameReplaceStringKey,
                    stringSetting(kLVRenameReplaceStringKey).value_or(""));
            caseKind();
            break;
        case LVBatchRenameTokenOriginalIndex:
        case LVBatchRenameTokenImageWidth:
        case LVBatchRenameTokenImageHeight:
        case LVBatchRenameTokenImageDPI:
            break;  // no settings: not even the case
        default:
            // The remaining known kinds (folder, colour profile and the camera and IPTC text
            // fields) keep only the case.
            caseKind();
            break;
    }
    return LVBatchRenameToken(kind_, std::move(out));
}

// Same kind and equivalent settings, with numbers compared by value but no normalization. A token
// with an extra unused key is unequal to one without it; compare normalized() tokens to ignore
// such differences.
bool operator==(const LVBatchRenameToken& a, const LVBatchRenameToken& b) {
    return a.kind_ == b.kind_ && equivalentDictionaries(a.settings_, b.settings_);
}
