// LVFilterRowParser: one filter row written as text — `property comparison value` — mapped onto
// exactly one row of LVFilterProperty and its template, as `lumivorant list --where` takes it:
//
//   file size > 2 MB            capture date in last 3 weeks      file type is RAW
//   rating >= 3                 keywords contains holiday         camera model begins with EOS
//   exposure time < 1/60        capture date on 2024-05-01        capture date is this month
//   label is red                canvas format is portrait         flash is yes
//
// Properties and comparisons are matched ignoring case, longest first; text comparisons ignore case
// and accents. A row that does not parse gives nullopt and a message that lists the properties
// (or the comparisons and values the property takes); so does a row whose value is no valid
// regular expression (matches) or like pattern, with the reason. A date without a time means its
// whole day: "after 2024-05-01" starts on 2 May, "before" ends on 30 April.
// Threads: pure, thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "library/LVFilterProperty.hpp"

class LVFilterRowParser {
  public:
    struct Row {
        const LVFilterProperty* property = nullptr;
        LVFilterRowValues values;
    };

    // nullopt with *message filled when the text is no row.
    static std::optional<Row> parse(std::string_view text, std::string* message = nullptr);
    // The row's predicate (LVPredicateRowTemplate::predicate with the row's template).
    static std::optional<LVPredicate> predicate(const Row& row, lvp::Date now = lvp::Date::now());

    // The help text: every property with its comparisons and values.
    static std::string help();

    LVFilterRowParser() = delete;

  private:
    static std::optional<Row> parseRow(std::string_view text, std::string* message);
};
