// String and path helpers shared across the program: comparison of strings that may be absent,
// file-size text, the trailing-number split of names and the common folder of several paths.
//
// Strings are UTF-8. "Absent" is std::nullopt. Every function is pure and thread-safe.
#pragma once

#include "platform/foundation/UnicodeText.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lv {

using StringCompareOptions = lvp::TextCompareOptions;

// Ordering of two optional strings: both absent → 0, an absent first → -1, an absent second → +1,
// otherwise lvp::compareText with the options (code point order without options).
int compareString(std::optional<std::string_view> a, std::optional<std::string_view> b,
                  StringCompareOptions options = StringCompareOptions::None);

// Both absent → true, exactly one absent → false, otherwise "compares as same" under the options.
bool isEqualString(std::optional<std::string_view> a, std::optional<std::string_view> b,
                   StringCompareOptions options = StringCompareOptions::None);

// A byte count in decimal units: "999 B", "1.5 KB", "1.00 MB", at most "TB" ("1000 TB" for
// 10^15 bytes). Exactly `precision` decimals (capped at 20), always with a '.' whatever the C
// locale; the unit names go through localized() once, on first use.
std::string stringFromFileSize(std::uint64_t bytes, unsigned precision);

// Splits the last run of decimal digits (any script) out of a name: returns the run ("" when there
// is none); *nameWithoutIndex gets the text before the run (the whole name when there is none),
// *nameSuffix the text after it. "shot12.final" → "12", "shot", ".final".
std::string indexStringFromName(std::string_view name, std::string* nameWithoutIndex = nullptr,
                                std::string* nameSuffix = nullptr);

// The deepest folder shared by all paths, components compared ignoring case and spelled as in the
// case-insensitively smallest path. nullopt for no paths or when not even the first component
// agrees; the path itself for one path. Absolute paths share at least "/".
std::optional<std::string> commonPathForPaths(std::span<const std::string> paths);

}  // namespace lv
