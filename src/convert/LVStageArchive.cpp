// The archive forms of data-valued stage parameters: colours and point arrays as binary
// property lists inside data (documented in docs/stages.md).
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "convert/LVStageParameter.hpp"
#include "platform/value/PropertyList.hpp"

namespace LVStageArchive {

namespace {

constexpr std::size_t kMaxPoints = 4096;  // far more than any curve editor shows

lvp::Data binary(const lvp::Value& v) {
    return lvp::PropertyList::serialize(v, lvp::PropertyListFormat::Binary).value_or(lvp::Data{});
}

// Shortest text that reads back as the same double.
std::string number(double d) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}

bool parseNumber(std::string_view& s, double& out) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    if (r.ec != std::errc() || !std::isfinite(out)) return false;
    s.remove_prefix(std::size_t(r.ptr - s.data()));
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return true;
}

// "{x, y}" → (x, y)
bool parsePoint(std::string_view s, double& x, double& y) {
    if (s.size() < 5 || s.front() != '{' || s.back() != '}') return false;
    s = s.substr(1, s.size() - 2);
    if (!parseNumber(s, x) || s.empty() || s.front() != ',') return false;
    s.remove_prefix(1);
    return parseNumber(s, y) && s.empty();
}

// "file:///a%20b" → "/a b"; other text is kept as it is.
std::string pathFromText(std::string_view text) {
    constexpr std::string_view kScheme = "file://";
    if (text.substr(0, kScheme.size()) != kScheme) return std::string(text);
    text.remove_prefix(kScheme.size());
    if (std::size_t slash = text.find('/'); slash != 0) {
        // A host part: only the local host ("localhost" or empty) names a file here.
        if (slash == std::string_view::npos || text.substr(0, slash) != "localhost") return {};
        text.remove_prefix(slash);
    }
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto hex = [](char c) {
            return c >= '0' && c <= '9'   ? c - '0'
                   : c >= 'a' && c <= 'f' ? c - 'a' + 10
                   : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                          : -1;
        };
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 &&
            hex(text[i + 2]) >= 0) {
            out.push_back(char(hex(text[i + 1]) * 16 + hex(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

}  // namespace

lvp::Data fileURLData(const std::string& path) {
    return binary(lvp::Value(lvp::Dictionary{{"path", lvp::Value(path)}}));
}

std::optional<std::string> pathFromEntry(const lvp::Value& entry) {
    std::string path;
    if (const std::string* s = entry.string()) {
        path = pathFromText(*s);
    } else if (const lvp::Data* d = entry.data()) {
        std::optional<lvp::Value> v = lvp::PropertyList::parse(*d);
        const lvp::Value* p = v ? v->find("path") : nullptr;
        if (p && p->isString()) path = *p->string();
    }
    // A NUL inside would name a different file than the one shown.
    if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
    return path;
}

lvp::Data colorData(const lvp::Value& color) {
    return binary(color);
}

std::optional<lvp::Value> colorFromData(const lvp::Data& data) {
    std::optional<lvp::Value> v = lvp::PropertyList::parse(data);
    if (!v) return std::nullopt;
    LVStageParameter probe = LVStageParameter::color(0, "color", lvp::Value());
    return probe.normalized(*v);
}

lvp::Data pointArrayData(const lvp::Value& points) {
    lvp::Array strings;
    if (const lvp::Array* a = points.array()) {
        for (const lvp::Value& p : *a) {
            const lvp::Array* xy = p.array();
            if (!xy || xy->size() != 2) continue;
            // Appended piecewise: GCC 12 warns falsely (-Wrestrict) on "{" + std::string.
            std::string point = "{";
            point += number((*xy)[0].realOr(0));
            point += ", ";
            point += number((*xy)[1].realOr(0));
            point += '}';
            strings.emplace_back(std::move(point));
        }
    }
    return binary(lvp::Value(std::move(strings)));
}

std::optional<lvp::Value> pointArrayFromData(const lvp::Data& data) {
    std::optional<lvp::Value> v = lvp::PropertyList::parse(data);
    if (!v || !v->isArray() || v->array()->size() > kMaxPoints) return std::nullopt;
    lvp::Array points;
    for (const lvp::Value& e : *v->array()) {
        double x = 0, y = 0;
        if (!e.isString() || !parsePoint(*e.string(), x, y)) return std::nullopt;
        points.push_back(lvp::Array{lvp::Value(x), lvp::Value(y)});
    }
    return lvp::Value(std::move(points));
}

}  // namespace LVStageArchive
