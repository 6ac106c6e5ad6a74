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

// Text longer than INT32_MAX bytes is cut at that length, because ICU string lengths are 32-bit.
icu::UnicodeString fromUtf8(std::string_view s) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(
        s.data(), static_cast<std::int32_t>(std::min<std::size_t>(s.size(), INT32_MAX))));
}

std::string toUtf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

// When every byte is below 0x80, each byte is one code point, so the fast paths below need no
// decoding.
bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

// The code points the comparison walks, after the optional transformations.
std::u32string textComparisonForm(std::string_view s, TextCompareOptions options) {
    const bool fold = hasOption(options, TextCompareOptions::CaseInsensitive);
    std::u32string out;
    // In ASCII, Unicode case folding changes only A–Z, and no character decomposes into combining
    // marks. Mapping the bytes directly therefore gives the same form as the ICU path, and
    // DiacriticInsensitive changes nothing here.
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
    // NFD splits a precomposed letter into a base and its marks, e.g. "é" (U+00E9) becomes "e" +
    // U+0301, and dropping the non-spacing marks leaves "e". If ICU fails at either stage, the
    // text keeps its marks.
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
    // Folding runs after the marks are stripped, on the decomposed text.
    if (fold) u.foldCase(U_FOLD_CASE_DEFAULT);
    out.reserve(static_cast<std::size_t>(u.length()));
    // char32At and U16_LENGTH step over UTF-16 surrogate pairs, so a character beyond U+FFFF such
    // as U+1F600 (two units) yields one code point.
    for (std::int32_t i = 0; i < u.length();) {
        UChar32 c = u.char32At(i);
        out.push_back(static_cast<char32_t>(c));
        i += U16_LENGTH(c);
    }
    return out;
}

namespace {

int sign(long long v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// ASCII is tested directly; other code points go to ICU, so digits of any script count and carry
// their value.
bool isDigit(char32_t c) {
    return c < 0x80 ? (c >= '0' && c <= '9') : u_isdigit(static_cast<UChar32>(c)) != 0;
}
int digitValue(char32_t c) {
    return c < 0x80 ? static_cast<int>(c - '0') : u_charDigitValue(static_cast<UChar32>(c));
}

// ASCII text read as code points, optionally folded, without a copy.
struct AsciiView {
    std::string_view text;
    bool fold;
    std::size_t size() const { return text.size(); }
    // Folding here matches the ASCII branch of textComparisonForm, so both paths of compareText
    // order ASCII text the same way.
    char32_t operator[](std::size_t i) const {
        char32_t c = static_cast<unsigned char>(text[i]);
        return fold && c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    }
};

// Compares the digit runs starting at a[i] and b[j] by value and advances both past them.
template <class A, class B>
int compareDigitRuns(const A& a, std::size_t& i, const B& b, std::size_t& j) {
    while (i < a.size() && isDigit(a[i]) && digitValue(a[i]) == 0) ++i;  // leading zeros
    while (j < b.size() && isDigit(b[j]) && digitValue(b[j]) == 0) ++j;
    // After the leading zeros are skipped, ei and ej find the ends of the two runs. A run of only
    // zeros becomes empty, so "000" equals "0".
    std::size_t ei = i, ej = j;
    while (ei < a.size() && isDigit(a[ei])) ++ei;
    while (ej < b.size() && isDigit(b[ej])) ++ej;
    // A longer run after the zeros is the larger number: "0070" against "9" compares "70" (two
    // digits) with "9" (one), giving +1.
    if (ei - i != ej - j) return ei - i < ej - j ? -1 : 1;  // more significant digits
    // With equal lengths the first differing digit decides, e.g. "42" against "45" gives -1. i and
    // j advance together past both runs.
    for (; i < ei; ++i, ++j)
        if (int d = digitValue(a[i]) - digitValue(b[j])) return d < 0 ? -1 : 1;
    return 0;
}

// The two sides keep separate indices, because under Numeric equal runs of different lengths
// ("007" and "7") leave i and j at different places.
template <class A, class B>
int compareSequences(const A& a, const B& b, bool numeric) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (numeric && isDigit(a[i]) && isDigit(b[j])) {
            if (int r = compareDigitRuns(a, i, b, j)) return r;
            // After equal runs the walk continues with the characters that follow, so "file7b"
            // against "file007a" compares 'b' with 'a' and gives +1.
            continue;
        }
        if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    // When one side runs out, the longer side is greater: "ab" > "a", while under Numeric "a01"
    // and "a1" are equal.
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

}  // namespace

int compareText(std::string_view a, std::string_view b, TextCompareOptions options) {
    // For well-formed UTF-8, byte order equals code point order, so no decoding is needed. Any
    // option needs the walk by code point below.
    if (options == TextCompareOptions::None)
        return sign(a.compare(b));  // UTF-8 order = code point order
    const bool numeric = hasOption(options, TextCompareOptions::Numeric);
    // AsciiView reads and folds the bytes in place, which avoids building two u32string copies.
    if (isAscii(a) && isAscii(b)) {  // the common case for file names: no conversion at all
        const bool fold = hasOption(options, TextCompareOptions::CaseInsensitive);
        return compareSequences(AsciiView{a, fold}, AsciiView{b, fold}, numeric);
    }
    // Both sides become full comparison forms, so Numeric sees the digits after case folding and
    // mark stripping.
    return compareSequences(textComparisonForm(a, options), textComparisonForm(b, options),
                            numeric);
}

std::string foldCase(std::string_view text) {
    return toUtf8(fromUtf8(text).foldCase(U_FOLD_CASE_DEFAULT));
}

std::string upperCase(std::string_view text) {
    // The root locale keeps the mapping the same whatever the user's locale, so "i" always becomes
    // "I" rather than the dotted capital that Turkish rules give.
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
