// LVPredicateRowTemplate: how each kind of filter row turns what its controls hold into a
// predicate (LVPredicate). The filter bar of the app and `lumivorant list --where` build rows the
// same way; which property uses which template is the table of LVFilterProperty.
//
// A row has a property (a filter key), an operator, and a value whose form depends on the
// template: a text, a menu tag, a unit, a date. Rules shared by all templates:
//   - an empty text (or empty chosen constant, or white space alone) gives constant true, so a
//     half-filled row never hides photos;
//   - a text that is no number where the row wants one ("abc" in a number field or as the count
//     of "in the last … days") gives a refused predicate (LVPredicate::refused) whose problem()
//     says so: the faces mark or refuse the row instead of comparing with 0;
//   - a menu tag the template does not know gives no predicate (nullopt): the row is left out of
//     the combination;
//   - the row's modifier and text options are passed through unchanged.
//
// Dates are computed in the current time zone (TZ, else /etc/localtime) from `now`. Whole-day and
// whole-period ranges are half-open, [start of the period, start of the next), so a photo taken
// exactly at the next midnight belongs to the next day, and days that daylight saving makes 23 or
// 25 hours long are whole.
// Threads: every function is pure and thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "library/LVPredicate.hpp"

enum class LVRowTemplateKind {
    AvoidEmptyString,  // text field: key ⟨op⟩ text
    ParentFolder,      // text field: filteredParentFolderName ⟨op⟩ text, inside an "or"
    Keywords,          // text field: ANY filteredKeywords ⟨op⟩ text; != is NOT ANY … == text
    Number,            // text field: key ⟨op⟩ numberFromText(text)
    FileSize,          // text field + unit menu (tags 1 KB, 2 MB, 3 GB; ≤ 0 bytes): decimal units
    ConstantNumber,    // menu of constant texts: key ⟨op⟩ the constant's decimal value
    MenuTag,           // menu: key ⟨op⟩ the chosen item's integer tag
    ColorMode,  // menu tags 0 "RGB", 1 "Gray", 2 "CMYK": filteredImageColorMode ⟨op⟩ text
    FileType,  // menu tags (LVFileTypeRowTag): a per-format key ⟨op⟩ true, or the type ⟨op⟩ it
    Date,      // date kind menu (LVDateRowKind) + its controls
};

// File-type row tags.
enum LVFileTypeRowTag : std::int64_t {
    kLVFileTypeRowJPEG = 0,
    kLVFileTypeRowRAW = 1,
    kLVFileTypeRowJPEGOrRAW = 2,  // both comparisons: "and" under !=, "or" otherwise
    kLVFileTypeRowBMP = 3,
    kLVFileTypeRowGIF = 4,
    kLVFileTypeRowJPEG2000 = 5,
    kLVFileTypeRowPDF = 6,
    kLVFileTypeRowPNG = 7,
    kLVFileTypeRowTIFF = 8,
    // The other formats of the output-format table: this plus the format's number
    // (lvp::OutputFormatNumber), matched by type identifier.
    kLVFileTypeRowOutputFormatBase = 100,
};
constexpr std::int64_t LVFileTypeRowForOutputFormat(std::int32_t format) {
    return kLVFileTypeRowOutputFormatBase + format;
}

// Date row kinds (the value menu of a date row).
enum LVDateRowKind : std::int64_t {
    kLVDateRowInLast = 0,     // number + unit (LVDateRowUnit): [now − n units, now]
    kLVDateRowOn = 1,         // the chosen date's whole day
    kLVDateRowBefore = 2,     // key < chosen date
    kLVDateRowAfter = 3,      // key > chosen date
    kLVDateRowToday = 4,      // today's whole day
    kLVDateRowYesterday = 5,  // yesterday's whole day
    kLVDateRowThisWeek = 6,   // from the last Sunday 00:00 for 7 days
    kLVDateRowThisMonth = 7,  // from the 1st 00:00 to the next month's 1st
    kLVDateRowThisYear = 8,   // from 1 January 00:00 to the next year's
};

// Units of kLVDateRowInLast: a week is 7 days; months and years are calendar months and years.
enum LVDateRowUnit : std::int64_t {
    kLVDateRowDays = 0,
    kLVDateRowWeeks = 1,
    kLVDateRowMonths = 2,
    kLVDateRowYears = 3,
};

// What one row's controls hold.
struct LVFilterRowValues {
    std::string key;  // the property menu's filter key ("filteredFileSize")
    std::int32_t operatorType = kLVEqualToPredicateOperator;
    LVComparisonModifier modifier = LVComparisonModifier::Direct;
    LVTextOptions options = LVTextOptions::None;
    std::string text;       // text field, chosen constant, or the number of kLVDateRowInLast
    std::int64_t tag = 0;   // value menu: menu tag, colour mode, file type, date kind
    std::int64_t unit = 0;  // file-size unit tag or LVDateRowUnit
    lvp::Date date;         // date menu of kLVDateRowOn / Before / After; a day chosen for
                            // "after" is passed as its last instant, so the day itself is not
                            // after it
};

class LVPredicateRowTemplate {
  public:
    // The row's predicate; nullopt when it gives none (unknown tag or kind).
    static std::optional<LVPredicate> predicate(LVRowTemplateKind kind,
                                                const LVFilterRowValues& row,
                                                lvp::Date now = lvp::Date::now());

    // Rows combined: "and" (all) or "or" (any) of the rows that give a predicate; constant true
    // when none does.
    static LVPredicate combine(std::span<const std::optional<LVPredicate>> rows, bool matchAll);

    // Number field text, the whole of it: a decimal number a, optionally "/" and a number b ≠ 0
    // giving a / b, white space around. "1/250" → 0.004, "2.8" → 2.8; "abc", "5/0", "2 MB" and ""
    // → nullopt.
    static std::optional<double> numberFromText(std::string_view text);
    // The count of an "in the last" row: a whole number ≥ 0, white space around; else nullopt.
    static std::optional<std::int64_t> countFromText(std::string_view text);

    LVPredicateRowTemplate() = delete;
};
