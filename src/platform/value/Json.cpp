// Writing property-list values as JSON.
#include "platform/value/Json.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/foundation/UnicodeText.hpp"

namespace lvp {

namespace {

// NaN and the infinities have no JSON form, so they are written as null.
void appendNumber(std::string& out, double d) {
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    char buf[32];
    // Shortest text that reads back as the same double, never with a locale's decimal comma.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
    // If to_chars fails, the text stays empty and the value is written as null as well.
    std::string_view text(buf, ec == std::errc() ? static_cast<std::size_t>(end - buf) : 0);
    if (text.empty()) {
        out += "null";
        return;
    }
    out += text;
}

// Valid multi-byte sequences are copied unchanged. Each byte that utf8SequenceLength rejects
// becomes one U+FFFD, and only single-byte characters are escaped.
void appendString(std::string& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t n = utf8SequenceLength(s, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";  // U+FFFD for a byte that starts no character
            ++i;
            continue;
        }
        if (n > 1) {
            out.append(s, i, n);
            i += n;
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
    out += '"';
}

void appendBase64(std::string& out, const Data& d) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    out += '"';
    std::size_t i = 0;
    for (; i + 3 <= d.size(); i += 3) {
        // Three bytes give four six-bit digits, e.g. 0x4D 0x61 0x6E gives "TWFu".
        const std::uint32_t v = d[i] << 16 | d[i + 1] << 8 | d[i + 2];
        for (int shift : {18, 12, 6, 0}) out += kAlphabet[(v >> shift) & 63];
    }
    // One leftover byte gives two digits plus "==", two give three digits plus "="; e.g. the
    // single byte 0x4D gives "TQ==".
    if (const std::size_t rest = d.size() - i; rest > 0) {
        const std::uint32_t v = d[i] << 16 | (rest > 1 ? d[i + 1] << 8 : 0);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += rest > 1 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    out += '"';
}

// Compact output has no line breaks. Pretty output indents two spaces per depth level.
void newline(std::string& out, bool compact, int depth) {
    if (compact) return;
    out += '\n';
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

// Recurses into containers with depth + 1. Empty containers are printed inline as [] or {} with no
// line break.
void append(std::string& out, const Value& v, bool compact, int depth) {
    switch (v.type()) {
        case Value::Type::Null:
            out += "null";
            return;
        case Value::Type::Bool:
            out += *v.boolValue() ? "true" : "false";
            return;
        case Value::Type::Integer:
            out += std::to_string(*v.toInteger());
            return;
        case Value::Type::Real:
            appendNumber(out, *v.toReal());
            return;
        case Value::Type::String:
            appendString(out, *v.string());
            return;
        case Value::Type::Date:
            out += '"';
            // Dates become quoted local ISO 8601 text. When the date can't be converted the text
            // is empty, giving "".
            out += iso8601LocalText(*v.date());
            out += '"';
            return;
        case Value::Type::Data:
            appendBase64(out, *v.data());
            return;
        case Value::Type::Array: {
            const Array& a = *v.array();
            if (a.empty()) {
                out += "[]";
                return;
            }
            out += '[';
            for (std::size_t i = 0; i < a.size(); ++i) {
                if (i) out += ',';
                newline(out, compact, depth + 1);
                append(out, a[i], compact, depth + 1);
            }
            newline(out, compact, depth);
            out += ']';
            return;
        }
        case Value::Type::Dictionary: {
            const Dictionary& d = *v.dictionary();
            if (d.empty()) {
                out += "{}";
                return;
            }
            out += '{';
            bool first = true;
            for (const auto& [key, item] : d) {
                if (!first) out += ',';
                first = false;
                newline(out, compact, depth + 1);
                appendString(out, key);
                out += compact ? ":" : ": ";
                append(out, item, compact, depth + 1);
            }
            newline(out, compact, depth);
            out += '}';
            return;
        }
    }
}

}  // namespace

std::string iso8601LocalText(const Date& date) {
    const double unix = date.unixSeconds();
    if (!std::isfinite(unix)) return {};
    double whole = std::floor(unix);
    // Rounding to 1000 ms carries into the seconds: for example, 12.9996 becomes whole = 13 and
    // millis = 0.
    long millis = std::lround((unix - whole) * 1000.0);
    if (millis == 1000) whole += 1, millis = 0;
    const auto t = static_cast<std::time_t>(whole);
    std::tm tm{};
    if (!::localtime_r(&t, &tm)) return {};
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900,
                          tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    // The fractional part is written only when the milliseconds are nonzero.
    if (millis) n += std::snprintf(buf + n, sizeof buf - n, ".%03ld", millis);
    // tm_gmtoff is seconds east of UTC. A zero offset is written as Z, and any other as ±hh:mm,
    // e.g. 19800 gives +05:30 and -18000 gives -05:00.
    const long offset = tm.tm_gmtoff;
    if (offset == 0) {
        std::snprintf(buf + n, sizeof buf - n, "Z");
    } else {
        const long a = offset < 0 ? -offset : offset;
        std::snprintf(buf + n, sizeof buf - n, "%c%02ld:%02ld", offset < 0 ? '-' : '+', a / 3600,
                      a / 60 % 60);
    }
    return buf;
}

std::string jsonText(const Value& value, bool compact) {
    std::string out;
    append(out, value, compact, 0);
    // Pretty output ends with a newline; compact output does not.
    if (!compact) out += '\n';
    return out;
}

}  // namespace lvp
