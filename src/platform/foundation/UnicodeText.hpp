// Unicode-aware text operations (comparison with options, case folding and mapping, digit
// classes) over ICU, for code that must not include ICU itself.
//
// All strings are UTF-8; invalid byte sequences are read as U+FFFD and never cause a failure.
// Threads: every function is pure and may be called from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lvp {

// ---- UTF-8 well-formedness (RFC 3629), the one check every reader and writer of text uses ----
// Inline and free of ICU, so that the property-list writer, which sits below this library, can
// use it too.

// The length (1 to 4) of the well-formed UTF-8 sequence that starts at text[i], or 0 when none
// does: a stray continuation byte, a cut sequence, an overlong form, a UTF-16 surrogate or a value
// past U+10FFFF.
inline std::size_t utf8SequenceLength(std::string_view text, std::size_t i) {
    if (i >= text.size()) return 0;
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) return 1;
    std::size_t n;
    char32_t c;
    if ((lead & 0xE0) == 0xC0)
        n = 2, c = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0)
        n = 3, c = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0)
        n = 4, c = lead & 0x07;
    else
        return 0;
    if (text.size() - i < n) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto t = static_cast<unsigned char>(text[i + k]);
        if ((t & 0xC0) != 0x80) return 0;
        c = (c << 6) | (t & 0x3F);
    }
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return n;
}

// True when the whole text is well-formed UTF-8 (the empty text is).
inline bool isValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = utf8SequenceLength(text, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// Options of compareText; combine with |.
enum class TextCompareOptions : unsigned {
    None = 0,
    CaseInsensitive = 1u << 0,       // Unicode case folding ("Ä" == "ä", "Straße" == "STRASSE")
    Numeric = 1u << 1,               // runs of decimal digits compare by value ("2" < "10")
    DiacriticInsensitive = 1u << 2,  // accents and other combining marks are ignored ("é" == "e")
};

constexpr TextCompareOptions operator|(TextCompareOptions a, TextCompareOptions b) {
    return static_cast<TextCompareOptions>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool hasOption(TextCompareOptions set, TextCompareOptions option) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(option)) != 0;
}

// Orders two strings by Unicode code point after the transformations the options ask for.
// Returns -1, 0 or +1. Under Numeric, digit runs equal in value are equal whatever their leading
// zeros ("007" == "7"), so the result is a total order consistent with equality.
int compareText(std::string_view a, std::string_view b,
                TextCompareOptions options = TextCompareOptions::None);

// The code points compareText walks for `text` under the options (case folded, accents dropped):
// prefix, suffix and substring tests on two such forms agree with compareText's equality.
std::u32string textComparisonForm(std::string_view text,
                                  TextCompareOptions options = TextCompareOptions::None);

// Locale-independent full case folding, for case-insensitive keys.
std::string foldCase(std::string_view text);
// Locale-independent case mapping (the root locale's rules).
std::string upperCase(std::string_view text);
std::string lowerCase(std::string_view text);
// Every word's first letter upper case, the rest lower case (word boundaries by ICU's rules).
std::string capitalized(std::string_view text);

// True for characters of the Unicode class Nd (decimal digits of any script).
bool isDecimalDigit(char32_t c);

}  // namespace lvp
