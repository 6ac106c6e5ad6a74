// Regular expressions over ICU's RegexPattern, with a work limit on every match.
#include "platform/foundation/RegularExpression.hpp"

#include "platform/foundation/ErrorCodes.hpp"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace lvp {

namespace {

// Appends each code point as a UChar32, so ICU builds the UTF-16 form itself and turns code points
// above U+FFFF into surrogate pairs.
icu::UnicodeString fromCodePoints(const std::u32string& s) {
    icu::UnicodeString out;
    for (char32_t c : s) out.append(static_cast<UChar32>(c));
    return out;
}

// What is wrong, in words, for the commonest mistakes; ICU's own name for the rest.
std::string problemText(UErrorCode status) {
    // Any status not listed here, including one that is not a parse error at all, falls to
    // u_errorName, which gives ICU's symbolic name for it.
    switch (status) {
        case U_REGEX_MISSING_CLOSE_BRACKET:
            return "a “[” is not closed by “]”";
        case U_REGEX_MISMATCHED_PAREN:
            return "the parentheses do not pair up";
        case U_REGEX_RULE_SYNTAX:
            return "a character stands where it cannot (write “\\” before it to mean itself)";
        case U_REGEX_BAD_ESCAPE_SEQUENCE:
            return "a “\\” escape is not known";
        case U_REGEX_BAD_INTERVAL:
        case U_REGEX_MAX_LT_MIN:
            return "a “{…}” repetition is not valid";
        case U_REGEX_INVALID_RANGE:
            return "a range in “[…]” runs backwards";
        case U_REGEX_PROPERTY_SYNTAX:
            return "a “\\p{…}” property is not valid";
        case U_REGEX_INVALID_BACK_REF:
            return "a back reference names no group";
        default:
            return u_errorName(status);
    }
}

// Enough for any sensible expression on a photo's texts; see uregex_setTimeLimit.
constexpr std::int32_t kWorkLimit = 200;
// 1 << 20 is 1,048,576 bytes of backtracking stack per matcher; a match needing more stops with an
// error status, which matches() reports as no match.
constexpr std::int32_t kStackLimit = 1 << 20;

}  // namespace

// Only the diacritics part of the options is kept, because case folding is already compiled into
// the pattern's flags.
struct RegularExpression::Impl {
    std::unique_ptr<icu::RegexPattern> pattern;
    TextCompareOptions options;
};

RegularExpression::RegularExpression(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
RegularExpression::~RegularExpression() = default;

std::shared_ptr<const RegularExpression> RegularExpression::create(std::string_view pattern,
                                                                   TextCompareOptions options,
                                                                   LVError* error) {
    // Accents are dropped from both sides; case is left to ICU's flag, which knows the
    // expression's own syntax (\S must not become \s).
    const TextCompareOptions diacritics =
        hasOption(options, TextCompareOptions::DiacriticInsensitive)
            ? TextCompareOptions::DiacriticInsensitive
            : TextCompareOptions::None;
    // The pattern is brought to the same comparison form that matches() gives each text, so an
    // accent-free expression is compared with accent-free text.
    const icu::UnicodeString source = fromCodePoints(textComparisonForm(pattern, diacritics));
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    const std::uint32_t flags =
        hasOption(options, TextCompareOptions::CaseInsensitive) ? UREGEX_CASE_INSENSITIVE : 0;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(source, flags, parseError, status));
    // parseError.offset can be negative when ICU gives no position, so it is clamped to 0 before
    // the +1 makes it a 1-based count; an offset of 4 is reported as character 5.
    if (U_FAILURE(status) || !compiled) {
        LVError::fill(error, LVErrorDomain, LVErrorCode::kGeneral,
                      "The regular expression “" + std::string(pattern) + "” is not valid.",
                      problemText(status) + ", at character " +
                          std::to_string(std::max(parseError.offset, 0) + 1));
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->pattern = std::move(compiled);
    impl->options = diacritics;
    // A plain new is used because make_shared cannot reach the private constructor.
    return std::shared_ptr<const RegularExpression>(new RegularExpression(std::move(impl)));
}

bool RegularExpression::matches(std::string_view text) const {
    // The text is folded with the options stored by create(), the same folding the pattern went
    // through.
    const icu::UnicodeString input = fromCodePoints(textComparisonForm(text, impl_->options));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(impl_->pattern->matcher(input, status));
    if (U_FAILURE(status) || !matcher) return false;
    // Both setters take status by reference; if either fails, ICU's matches() returns at once on
    // the failed status and the final check reports no match.
    matcher->setTimeLimit(kWorkLimit, status);
    matcher->setStackLimit(kStackLimit, status);
    const bool found = matcher->matches(status);
    // An error status, such as the work or stack limit being reached, counts as no match.
    return U_SUCCESS(status) && found;
}

}  // namespace lvp
