// LVBatchRenameToken: one token of a rename pattern — a kind (index, capture date, original
// name, camera field, …) and its settings — with its archive form and display texts.
//
// A plain value: copies are deep and independent. Kinds outside 0…16 are kept but show and
// produce nothing. Reading an archive never fails: missing or mistyped entries read as kind 0 and
// empty settings. Threads: concurrent reads are safe.
#pragma once

#include "platform/value/Value.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Token kinds, in the order of the token palette.
enum LVBatchRenameTokenKind : std::int32_t {
    LVBatchRenameTokenIndex = 0,
    LVBatchRenameTokenCaptureDate = 1,
    LVBatchRenameTokenCurrentDate = 2,
    LVBatchRenameTokenOriginalName = 3,
    LVBatchRenameTokenOriginalIndex = 4,
    LVBatchRenameTokenOriginalFolder = 5,
    LVBatchRenameTokenFindReplace = 6,
    LVBatchRenameTokenImageWidth = 7,
    LVBatchRenameTokenImageHeight = 8,
    LVBatchRenameTokenImageDPI = 9,
    LVBatchRenameTokenColorProfile = 10,
    LVBatchRenameTokenCameraMaker = 11,
    LVBatchRenameTokenCameraModel = 12,
    LVBatchRenameTokenLensModel = 13,
    LVBatchRenameTokenKeywords = 14,
    LVBatchRenameTokenCopyright = 15,
    LVBatchRenameTokenOwner = 16,
};
inline constexpr std::int32_t kLVBatchRenameTokenKindCount = 17;

// Settings keys (all optional; an absent number reads as 0, an absent string as absent).
inline constexpr std::string_view kLVRenameStartIndexKey = "RenameStartIndex";
inline constexpr std::string_view kLVRenameNumberOfDigitsKey = "RenameNumberOfDigits";
inline constexpr std::string_view kLVRenameDateFormatIDKey = "RenameDateFormatID";
inline constexpr std::string_view kLVRenameTimeFormatIDKey = "RenameTimeFormatID";
inline constexpr std::string_view kLVRenameFindStringKey = "RenameFindString";
inline constexpr std::string_view kLVRenameReplaceStringKey = "RenameReplaceString";
inline constexpr std::string_view kLVRenameCaseKindKey = "RenameCaseKind";
inline constexpr std::string_view kLVRenameFilenameTrimsIndexKey = "RenameFilenameTrimsIndex";

// Archive keys of a token dictionary.
inline constexpr std::string_view kLVBatchRenameTokenKindKey = "kind";
inline constexpr std::string_view kLVBatchRenameTokenSettingsKey = "settings";

// "RenameCaseKind" values.
enum LVRenameCaseKind : std::int32_t {
    LVRenameCaseUnchanged = 0,
    LVRenameCaseUpper = 1,
    LVRenameCaseLower = 2,
    LVRenameCaseCapitalized = 3,
};

// Which settings editor a token opens in the pattern field.
enum class LVBatchRenameTokenEditor { None, Index, Date, OriginalName, FindReplace, ChangeCase };

class LVBatchRenameToken {
  public:
    LVBatchRenameToken() = default;
    // Stores its own copy of `settings`; editing the token never changes the caller's dictionary.
    explicit LVBatchRenameToken(std::int32_t kind, lvp::Dictionary settings = {})
        : kind_(kind), settings_(std::move(settings)) {}

    // Reads a token dictionary: "kind" (missing or not a number → 0; out of 32-bit range →
    // clamped, so it never aliases a real kind) and "settings" (missing or not a dictionary →
    // empty).
    static LVBatchRenameToken tokenFromDictionary(const lvp::Dictionary& dictionary);
    // A token as the palette inserts it: the kind with its insertion settings.
    static LVBatchRenameToken tokenForInsertion(std::int32_t kind);

    // {"kind": integer, "settings": dictionary (possibly empty)}.
    lvp::Dictionary dictionaryRepresentation() const;

    std::int32_t kind() const { return kind_; }
    bool isKnownKind() const { return kind_ >= 0 && kind_ < kLVBatchRenameTokenKindCount; }

    const lvp::Dictionary& settings() const { return settings_; }
    lvp::Dictionary& settings() { return settings_; }
    void setSettings(lvp::Dictionary settings) { settings_ = std::move(settings); }
    bool hasSettings() const { return !settings_.empty(); }

    // Typed reading of one setting: absent or non-numeric → 0 / false; absent or non-string →
    // nullopt.
    std::int64_t integerSetting(std::string_view key) const;
    bool boolSetting(std::string_view key) const;
    std::optional<std::string> stringSetting(std::string_view key) const;

    // The text shown inside the token ("<Index:001>", "<Capture Date:MMM dd, yyyy>", …); "" for
    // unknown kinds. Localised.
    std::string displayTokenName() const;
    // The palette description ("Number sequence", …); "" for unknown kinds. Localised.
    std::string displayTokenDescription() const;
    LVBatchRenameTokenEditor editor() const;

    // The running number as the index token writes it: decimal, zero-padded on the left to at
    // least `numberOfDigits` digits (≤ 0: no padding; capped at 255, a file name's length).
    static std::string indexString(std::int64_t number, std::int64_t numberOfDigits);

    // The same token as the renamer sees it: exactly the settings its kind uses, each at the
    // value the renamer reads (an absent number as 0, an absent string as "", a case kind outside
    // 1…3 as 0, a number of digits clamped to 0…255, a date and time format by its first pair of
    // identifiers in the tables with the same pattern). Two tokens name every photo alike when
    // their normalised forms are equal. Unknown kinds are returned as they are.
    LVBatchRenameToken normalized() const;

    // Same kind and equal settings; numbers compare by value (2 == 2.0, true == 1), as the
    // archive may store either form.
    friend bool operator==(const LVBatchRenameToken& a, const LVBatchRenameToken& b);

  private:
    std::int32_t kind_ = LVBatchRenameTokenIndex;
    lvp::Dictionary settings_;
};
