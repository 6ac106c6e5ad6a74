// Unicode-aware text operations (comparison with options, case folding and mapping, digit
// classes) over ICU, for code that must not include ICU itself.
//
// All strings are UTF-8; invalid byte sequences are read as U+FFFD and never cause a failure.
// Threads: every function is pure and may be called from any thread.
#pragma once

#include <string>
#include <string_view>

namespace lvp {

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
