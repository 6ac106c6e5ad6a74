// Comparison of strings that may be absent, file-size text, trailing-number split and common paths.
#include "util/Strings.hpp"

#include "util/Localization.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

namespace lv {

// An absent string orders before every present one, including "".
int compareString(std::optional<std::string_view> a, std::optional<std::string_view> b,
                  StringCompareOptions options) {
    if (!a && !b) return 0;
    if (!a) return -1;
    if (!b) return 1;
    return lvp::compareText(*a, *b, options);
}

bool isEqualString(std::optional<std::string_view> a, std::optional<std::string_view> b,
                   StringCompareOptions options) {
    if (!a || !b) return !a && !b;
    // Without options, equality is a plain byte comparison and compareText is not called.
    if (options == StringCompareOptions::None) return *a == *b;
    return lvp::compareText(*a, *b, options) == 0;
}

std::string stringFromFileSize(std::uint64_t bytes, unsigned precision) {
    // Built once; static initialisation is thread-safe.
    static const std::array<std::string, 5> units = {
        localized("B"), localized("KB"), localized("MB"), localized("GB"), localized("TB")};
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    // Divides by 1000 until the value is below 1000 or the unit is TB: 1,500 bytes → 1.5 KB. The
    // unit is chosen before rounding, so 999,999 bytes with precision 2 prints "1000.00 KB".
    while (value >= 1000.0 && unit < units.size() - 1) {
        value /= 1000.0;
        ++unit;
    }
    // to_chars, unlike printf, never takes a decimal comma from the C locale the GUI may set.
    constexpr unsigned kMaxPrecision = 20;
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                   static_cast<int>(std::min(precision, kMaxPrecision)));
    // On a to_chars error the number part is left empty and only the space and unit remain.
    std::string out(buffer, ec == std::errc() ? end : buffer);
    out += ' ';
    out += units[unit];
    return out;
}

namespace {

// Decodes the UTF-8 code point that ends just before `end`; sets `start` to its first byte.
// An invalid sequence reads as its last byte alone, as U+FFFD.
char32_t previousCodePoint(std::string_view s, std::size_t end, std::size_t& start) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    // The caller must pass end > 0. The loop walks back over at most three continuation bytes to
    // reach the lead byte.
    std::size_t i = end - 1;
    std::size_t continuation = 0;
    while (i > 0 && continuation < 3 && (byte(i) & 0xC0) == 0x80) {
        --i;
        ++continuation;
    }
    const unsigned char lead = byte(i);
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 0;
    // When the length the lead byte announces does not match the continuation bytes found, only
    // the last byte is taken. The caller therefore always moves back by at least one byte.
    if (length == 0 || length != continuation + 1) {
        start = end - 1;
        return byte(end - 1) < 0x80 ? byte(end - 1) : 0xFFFD;
    }
    // The length-marker bits are masked off the lead byte, then six bits are appended from each
    // continuation byte. For "é" (C3 A9): 0xC3 & 0x1F = 3, and (3 << 6) | 0x29 = 0xE9.
    char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = i + 1; k < end; ++k) cp = (cp << 6) | (byte(k) & 0x3F);
    start = i;
    return cp;
}

bool isDigitEndingAt(std::string_view s, std::size_t end, std::size_t& start) {
    const char32_t cp = previousCodePoint(s, end, start);
    // ASCII digits are checked directly. For other code points, lvp::isDecimalDigit decides.
    if (cp < 0x80) return cp >= '0' && cp <= '9';
    return lvp::isDecimalDigit(cp);
}

struct Components {
    std::vector<std::string_view> parts;  // "/" first for an absolute path
};

Components pathComponents(std::string_view path) {
    Components c;
    // A leading '/' becomes its own component. Empty components from "//" or a trailing '/' are
    // dropped, so "/a//b/" gives "/", "a", "b".
    if (!path.empty() && path.front() == '/') c.parts.push_back("/");
    std::size_t i = 0;
    while (i < path.size()) {
        std::size_t j = path.find('/', i);
        if (j == std::string_view::npos) j = path.size();
        if (j > i) c.parts.push_back(path.substr(i, j - i));
        i = j + 1;
    }
    return c;
}

}  // namespace

std::string indexStringFromName(std::string_view name, std::string* nameWithoutIndex,
                                std::string* nameSuffix) {
    std::size_t runEnd = name.size();
    std::size_t start = 0;
    // Skip non-digits from the end.
    while (runEnd > 0 && !isDigitEndingAt(name, runEnd, start)) runEnd = start;
    std::size_t runStart = runEnd;
    while (runStart > 0 && isDigitEndingAt(name, runStart, start)) runStart = start;

    if (runStart == runEnd) {  // no digit at all
        if (nameWithoutIndex) *nameWithoutIndex = std::string(name);
        if (nameSuffix) nameSuffix->clear();
        return {};
    }
    std::string index(name.substr(runStart, runEnd - runStart));
    if (nameWithoutIndex) *nameWithoutIndex = std::string(name.substr(0, runStart));
    if (nameSuffix) *nameSuffix = std::string(name.substr(runEnd));
    return index;
}

std::optional<std::string> commonPathForPaths(std::span<const std::string> paths) {
    if (paths.empty()) return std::nullopt;
    // A single path is returned exactly as given, without being split into components or rejoined.
    if (paths.size() == 1) return paths.front();

    constexpr auto kIgnoreCase = lvp::TextCompareOptions::CaseInsensitive;
    // The case-insensitively smallest path is the reference, so the result uses its spelling.
    const auto smallest = std::min_element(
        paths.begin(), paths.end(),
        [&](const auto& a, const auto& b) { return lvp::compareText(a, b, kIgnoreCase) < 0; });
    const Components reference = pathComponents(*smallest);
    // Every path is checked, not only the smallest and largest: "/a/b-c" sorts between "/a/b"
    // and "/a/b/x" yet is not inside "/a/b".
    std::size_t common = reference.parts.size();
    for (const std::string& path : paths) {
        const Components other = pathComponents(path);
        std::size_t n = 0;
        const std::size_t limit = std::min(common, other.parts.size());
        // `common` can only shrink, because each path can cut it shorter. For "/a/b/c" and
        // "/A/b/d", the reference is "/a/b/c" and common ends at 3, giving "/a/b".
        while (n < limit && lvp::compareText(reference.parts[n], other.parts[n], kIgnoreCase) == 0)
            ++n;
        common = n;
        // Relative paths with different first components, or a mix of absolute and relative paths,
        // share nothing.
        if (common == 0) return std::nullopt;
    }

    std::string result;
    std::size_t i = 0;
    // Reaching this point means common ≥ 1, so the reference has at least one component to read.
    if (reference.parts.front() == "/") {
        result.push_back('/');
        i = 1;
    }
    for (; i < common; ++i) {
        const std::string_view part = reference.parts[i];
        // A separator goes between components, but never a second one after the leading "/".
        if (!result.empty() && result.back() != '/') result.push_back('/');
        result.append(part.data(), part.size());
    }
    return result;
}

}  // namespace lv
