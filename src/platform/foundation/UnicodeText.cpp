// Unicode comparison, folding and case mapping through ICU.
#include "platform/foundation/UnicodeText.hpp"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstddef>

namespace lvp {

namespace {

icu::UnicodeString fromUtf8(std::string_view s) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(
        s.data(), static_cast<std::int32_t>(std::min<std::size_t>(s.size(), INT32_MAX))));
}

std::string toUtf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The code points the comparison walks, after the optional transformations.
std::u32string comparisonForm(std::string_view s, TextCompareOptions options) {
    const bool fold = hasOption(options, TextCompareOptions::CaseInsensitive);
    std::u32string out;
    if (isAscii(s)) {  // the common case for file names: no ICU round trip
        out.reserve(s.size());
        for (char c : s) {
            char32_t cp = static_cast<unsigned char>(c);
            if (fold && cp >= 'A' && cp <= 'Z') cp += 'a' - 'A';
            out.push_back(cp);
        }
        return out;
    }
    icu::UnicodeString u = fromUtf8(s);
    if (hasOption(options, TextCompareOptions::DiacriticInsensitive)) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
        if (U_SUCCESS(status)) {
            icu::UnicodeString decomposed = nfd->normalize(u, status);
            if (U_SUCCESS(status)) {
                icu::UnicodeString stripped;
                for (std::int32_t i = 0; i < decomposed.length();) {
                    UChar32 c = decomposed.char32At(i);
                    if (u_charType(c) != U_NON_SPACING_MARK) stripped.append(c);
                    i += U16_LENGTH(c);
                }
                u = stripped;
            }
        }
    }
    if (fold) u.foldCase(U_FOLD_CASE_DEFAULT);
    out.reserve(static_cast<std::size_t>(u.length()));
    for (std::int32_t i = 0; i < u.length();) {
        UChar32 c = u.char32At(i);
        out.push_back(static_cast<char32_t>(c));
        i += U16_LENGTH(c);
    }
    return out;
}

int sign(long long v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// Compares the digit runs starting at a[i] and b[j] by value and advances both past them.
int compareDigitRuns(const std::u32string& a, std::size_t& i, const std::u32string& b,
                     std::size_t& j) {
    auto run = [](const std::u32string& s, std::size_t& k) {
        std::u32string digits;  // digit values as small numbers, leading zeros dropped
        for (; k < s.size() && u_isdigit(static_cast<UChar32>(s[k])); ++k) {
            auto value = static_cast<char32_t>(u_charDigitValue(static_cast<UChar32>(s[k])));
            if (digits.empty() && value == 0) continue;
            digits.push_back(value);
        }
        return digits;
    };
    std::u32string da = run(a, i), db = run(b, j);
    if (da.size() != db.size()) return da.size() < db.size() ? -1 : 1;
    return sign(da.compare(db));
}

}  // namespace

int compareText(std::string_view a, std::string_view b, TextCompareOptions options) {
    if (options == TextCompareOptions::None)
        return sign(a.compare(b));  // UTF-8 order = code point order
    const std::u32string ca = comparisonForm(a, options), cb = comparisonForm(b, options);
    if (!hasOption(options, TextCompareOptions::Numeric)) return sign(ca.compare(cb));
    std::size_t i = 0, j = 0;
    while (i < ca.size() && j < cb.size()) {
        const bool da = u_isdigit(static_cast<UChar32>(ca[i])),
                   db = u_isdigit(static_cast<UChar32>(cb[j]));
        if (da && db) {
            if (int r = compareDigitRuns(ca, i, cb, j)) return r;
            continue;
        }
        if (ca[i] != cb[j]) return ca[i] < cb[j] ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < ca.size()) return 1;
    if (j < cb.size()) return -1;
    return 0;
}

std::string foldCase(std::string_view text) {
    return toUtf8(fromUtf8(text).foldCase(U_FOLD_CASE_DEFAULT));
}

std::string upperCase(std::string_view text) {
    return toUtf8(fromUtf8(text).toUpper(icu::Locale::getRoot()));
}

std::string lowerCase(std::string_view text) {
    return toUtf8(fromUtf8(text).toLower(icu::Locale::getRoot()));
}

std::string capitalized(std::string_view text) {
    // A null break iterator makes ICU use its word iterator for the locale.
    return toUtf8(fromUtf8(text).toTitle(nullptr, icu::Locale::getRoot()));
}

bool isDecimalDigit(char32_t c) {
    return u_isdigit(static_cast<UChar32>(c)) != 0;
}

}  // namespace lvp
