// Regular expressions over ICU's RegexPattern, with a work limit on every match.
#include "platform/foundation/RegularExpression.hpp"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdint>

namespace lvp {

namespace {

icu::UnicodeString fromCodePoints(const std::u32string& s) {
    icu::UnicodeString out;
    for (char32_t c : s) out.append(static_cast<UChar32>(c));
    return out;
}

// Enough for any sensible expression on a photo's texts; see uregex_setTimeLimit.
constexpr std::int32_t kWorkLimit = 200;
constexpr std::int32_t kStackLimit = 1 << 20;

}  // namespace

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
    const icu::UnicodeString source = fromCodePoints(textComparisonForm(pattern, diacritics));
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    const std::uint32_t flags =
        hasOption(options, TextCompareOptions::CaseInsensitive) ? UREGEX_CASE_INSENSITIVE : 0;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(source, flags, parseError, status));
    if (U_FAILURE(status) || !compiled) {
        LVError::fill(error, LVErrorDomain, 0,
                      "The regular expression “" + std::string(pattern) + "” is not valid.",
                      std::string(u_errorName(status)) + " at offset " +
                          std::to_string(std::max(parseError.offset, 0)));
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->pattern = std::move(compiled);
    impl->options = diacritics;
    return std::shared_ptr<const RegularExpression>(new RegularExpression(std::move(impl)));
}

bool RegularExpression::matches(std::string_view text) const {
    const icu::UnicodeString input = fromCodePoints(textComparisonForm(text, impl_->options));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(impl_->pattern->matcher(input, status));
    if (U_FAILURE(status) || !matcher) return false;
    matcher->setTimeLimit(kWorkLimit, status);
    matcher->setStackLimit(kStackLimit, status);
    const bool found = matcher->matches(status);
    return U_SUCCESS(status) && found;
}

}  // namespace lvp
