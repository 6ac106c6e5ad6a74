// LVFilterProperty: the filter rows on offer — one per filter key of LVFile — with the template
// each row uses, the operators it offers, the constants of its value menu and its text options.
// The app's filter bar builds its menus from this table and `lumivorant list --where` parses rows
// against it (LVFilterRowParser), so both offer the same rows.
//
// Names: `name` is the lower-case English name the command line accepts ("file size"); `title` is
// the English menu text, shown through lv::localized.
// Threads: the table is constant.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "library/LVPredicateRowTemplate.hpp"

struct LVFilterConstant {
    std::string_view name;   // command-line word ("raw", "portrait", "red")
    std::string_view title;  // menu text ("RAW", "Portrait", "Red")
    std::int64_t tag;        // menu tag (or the constant's value for ConstantNumber rows)
};

struct LVFilterProperty {
    std::string_view name;
    std::string_view title;
    std::string_view key;  // the filter key ("filteredFileSize")
    LVRowTemplateKind templateKind;
    std::span<const std::int32_t> operators;  // in menu order
    std::span<const LVFilterConstant> constants;
    LVTextOptions options = LVTextOptions::None;
    LVComparisonModifier modifier = LVComparisonModifier::Direct;
    // What the number of a number row is, for messages: "a number of seconds" ("“1/0” is not a
    // number of seconds"); empty: "a number".
    std::string_view numberMeaning = {};

    static std::span<const LVFilterProperty> all();
    static const LVFilterProperty* propertyForKey(std::string_view key);
};

// The words an operator is written with ("is", "is not", "<", "contains", …), first the one the
// command line prints; and the English menu text ("is", "is greater than", …).
std::span<const std::string_view> LVPredicateOperatorWords(std::int32_t operatorType);
std::string_view LVPredicateOperatorTitle(std::int32_t operatorType);
