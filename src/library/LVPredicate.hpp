// LVPredicate: the filter's small predicate model, evaluated against the filter keys of LVFile
// (LVFile::filterKeys(), never null).
//
// A predicate is one of
//   - constant true;
//   - a comparison: filter key ⟨operator⟩ constant, with a modifier and text options;
//   - and / or over sub-predicates (an empty "and" is true, an empty "or" false), not.
//
// Comparison rules:
//   - Numbers (integers, reals, booleans) compare by value across their kinds; dates by instant.
//   - Strings: < <= > >= = != by Unicode code point after the options (case-insensitive folds
//     case, diacritic-insensitive drops accents); begins with, ends with, contains on the same
//     forms; like matches the whole text against a pattern where * is any run, ? any one
//     character and \ makes the next character literal; matches is a full-text ICU regular
//     expression (the options apply as the expression's flags). A constant that is no valid
//     expression or like pattern matches nothing, and problem() says why: the faces refuse such a
//     row instead of showing an empty result.
//   - Values of different kinds, and string operators on non-strings, are false for every
//     operator except != (true).
//   - A photo that lacks the key's value (LVFile::FilterKey::present) matches no comparison but
//     != : "exposure time < 1/1000" leaves out photos without an exposure time, "camera maker is
//     not Canon" keeps them.
//   - Modifier Any: true when some element of an array-valued key satisfies the comparison (false
//     for an empty array); All: when every element does (true for an empty array); Direct
//     compares the value itself (an array then only with = and !=).
//
// A predicate is an immutable value; copies share their nodes. Key names are resolved once, when
// the predicate is made; an unknown key evaluates as a null value (false except !=).
// Threads: evaluation is thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/UnicodeText.hpp"
#include "platform/value/Value.hpp"

class LVFile;
class LVBrowserItem;

// Operator codes (what operator menu items carry).
enum LVPredicateOperator : std::int32_t {
    kLVLessThanPredicateOperator = 0,
    kLVLessThanOrEqualToPredicateOperator = 1,
    kLVGreaterThanPredicateOperator = 2,
    kLVGreaterThanOrEqualToPredicateOperator = 3,
    kLVEqualToPredicateOperator = 4,
    kLVNotEqualToPredicateOperator = 5,
    kLVMatchesPredicateOperator = 6,
    kLVLikePredicateOperator = 7,
    kLVBeginsWithPredicateOperator = 8,
    kLVEndsWithPredicateOperator = 9,
    kLVContainsPredicateOperator = 10,
};

enum class LVComparisonModifier : std::int32_t { Direct = 0, All = 1, Any = 2 };

using LVTextOptions = lvp::TextCompareOptions;

class LVPredicate {
  public:
    enum class Kind { True, Comparison, And, Or, Not };

    // Constant true.
    LVPredicate();
    static LVPredicate truePredicate() { return {}; }
    static LVPredicate comparison(std::string_view key, std::int32_t operatorType, lvp::Value value,
                                  LVComparisonModifier modifier = LVComparisonModifier::Direct,
                                  LVTextOptions options = LVTextOptions::None);
    static LVPredicate andPredicate(std::vector<LVPredicate> subpredicates);
    static LVPredicate orPredicate(std::vector<LVPredicate> subpredicates);
    static LVPredicate notPredicate(LVPredicate predicate);
    // A row that cannot work as written (a number field holding "abc"): matches nothing, and
    // problem() gives `reason`.
    static LVPredicate refused(std::string reason);

    Kind kind() const;
    // Comparison parts (empty / 0 / null for other kinds).
    const std::string& key() const;
    std::int32_t operatorType() const;
    const lvp::Value& value() const;
    LVComparisonModifier modifier() const;
    LVTextOptions options() const;
    // And / Or / Not parts.
    const std::vector<LVPredicate>& subpredicates() const;
    // Why the predicate cannot work as written (the first comparison whose constant is no valid
    // regular expression or like pattern: "The regular expression “[a” is not valid (…)", or a
    // refused row's reason); nullopt when it can.
    std::optional<std::string> problem() const;

    bool evaluate(const LVFile& file) const;
    // Forwards to the item's photo (false for an item without one).
    bool evaluate(const LVBrowserItem& item) const;

    // One line for logs and tests: filteredFileSize > 1500000, ANY filteredKeywords CONTAINS[cd]
    // "beach", (a AND b), TRUEPREDICATE.
    std::string description() const;

    // Same structure, keys, operators, values, modifiers and options.
    friend bool operator==(const LVPredicate& a, const LVPredicate& b);

    struct Node;

  private:
    explicit LVPredicate(std::shared_ptr<const Node> node) : node_(std::move(node)) {}
    std::shared_ptr<const Node> node_;
};
