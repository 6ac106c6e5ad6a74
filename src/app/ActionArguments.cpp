// Parsing of --action arguments and the listing of the action kinds, both walking the parameter
// tables of the kinds.
#include "app/ActionArguments.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

#include "convert/LVConvertStage.hpp"
#include "convert/stages/LVProfileStage.hpp"
#include "convert/stages/LVWatermarkTextToken.hpp"
#include "platform/foundation/DateFormatter.hpp"
#include "platform/value/Value.hpp"

namespace lv::cli {

namespace {

std::string lower(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '-' && c != '_' && c != '&')
            out.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    return out;
}

std::string number(double d) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}

std::optional<double> parseNumber(std::string_view text) {
    double d = 0;
    while (!text.empty() && text.front() == '+') text.remove_prefix(1);
    auto r = std::from_chars(text.data(), text.data() + text.size(), d);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(d))
        return std::nullopt;
    return d;
}

std::string_view typeName(LVParameterType t) {
    switch (t) {
        case LVParameterType::Boolean:
            return "boolean";
        case LVParameterType::Int32:
        case LVParameterType::Int64:
        case LVParameterType::UInt64:
        case LVParameterType::IntegerAsReal:
            return "integer";
        case LVParameterType::Real:
            return "number";
        case LVParameterType::String:
            return "text";
        case LVParameterType::Date:
            return "date";
        case LVParameterType::Color:
            return "colour";
        case LVParameterType::PointArray:
            return "points";
        case LVParameterType::Array:
            return "watermark text";
        case LVParameterType::Data:
            return "data";
        case LVParameterType::FileURL:
            return "file";
    }
    return "value";
}

bool isInteger(LVParameterType t) {
    return t == LVParameterType::Int32 || t == LVParameterType::Int64 ||
           t == LVParameterType::UInt64 || t == LVParameterType::IntegerAsReal;
}

std::string limitsText(const LVStageParameter& p) {
    if (p.minimum && p.maximum) return "from " + number(*p.minimum) + " to " + number(*p.maximum);
    if (p.minimum) return "from " + number(*p.minimum);
    if (p.maximum) return "up to " + number(*p.maximum);
    return {};
}

// Token names in braces: the English display name without brackets, spaces and case.
std::optional<std::int32_t> tokenKind(std::string_view name) {
    for (std::int32_t k = LVWatermarkTextToken::kCaptureDate; k <= LVWatermarkTextToken::kIPTCTitle;
         ++k) {
        std::string display = LVWatermarkTextToken(k, {}).displayTokenName();
        if (display.size() > 2 && lower(display.substr(1, display.size() - 2)) == lower(name))
            return k;
    }
    return std::nullopt;
}

std::string tokenText(const lvp::Value& tokens) {
    std::string out;
    if (const lvp::Array* a = tokens.array()) {
        for (const lvp::Value& v : *a) {
            if (const std::string* s = v.string()) {
                out += *s;
            } else if (auto t = LVWatermarkTextToken::fromValue(v)) {
                std::string d = t->displayTokenName();
                out += "{" + lower(d.size() > 2 ? d.substr(1, d.size() - 2) : d);
                if (t->hasSettings())
                    out += ":" + std::to_string(t->setting("DateFormatID")) + ":" +
                           std::to_string(t->setting("TimeFormatID"));
                out += "}";
            }
        }
    }
    return out;
}

// "text {token:date:time} text" → the tokens array; nullopt on an unknown token.
std::optional<lvp::Value> parseTokens(std::string_view text, std::string* bad) {
    lvp::Array out;
    std::string literal;
    while (!text.empty()) {
        std::size_t open = text.find('{');
        literal += std::string(text.substr(0, open));
        if (open == std::string_view::npos) break;
        std::size_t close = text.find('}', open);
        if (close == std::string_view::npos) {
            *bad = std::string(text.substr(open));
            return std::nullopt;
        }
        std::string_view inner = text.substr(open + 1, close - open - 1);
        std::string_view name = inner.substr(0, inner.find(':'));
        std::optional<std::int32_t> kind = tokenKind(name);
        if (!kind) {
            *bad = std::string(name);
            return std::nullopt;
        }
        lvp::Dictionary settings;
        if (*kind == LVWatermarkTextToken::kCaptureDate ||
            *kind == LVWatermarkTextToken::kCurrentDate) {
            std::int64_t ids[2] = {1, 0};
            std::string_view rest = inner.size() > name.size() ? inner.substr(name.size() + 1) : "";
            for (int i = 0; i < 2 && !rest.empty(); ++i) {
                std::string_view part = rest.substr(0, rest.find(':'));
                if (std::optional<double> n = parseNumber(part)) ids[i] = std::int64_t(*n);
                rest = part.size() < rest.size() ? rest.substr(part.size() + 1) : "";
            }
            settings.set("DateFormatID", lvp::Value(ids[0]));
            settings.set("TimeFormatID", lvp::Value(ids[1]));
        }
        if (!literal.empty()) out.emplace_back(std::move(literal));
        literal.clear();
        out.push_back(LVWatermarkTextToken(*kind, settings).dictionaryRepresentation());
        text.remove_prefix(close + 1);
    }
    if (!literal.empty()) out.emplace_back(std::move(literal));
    return lvp::Value(std::move(out));
}

std::optional<lvp::Value> parseColor(std::string_view text) {
    if (text.size() != 7 && text.size() != 9) return std::nullopt;
    if (text.front() != '#') return std::nullopt;
    double c[4] = {0, 0, 0, 1};
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        unsigned v = 0;
        auto r = std::from_chars(text.data() + 1 + i, text.data() + 3 + i, v, 16);
        if (r.ec != std::errc() || r.ptr != text.data() + 3 + i) return std::nullopt;
        c[i / 2] = v / 255.0;
    }
    return LVStageArchive::makeColor("sRGB", {c[0], c[1], c[2], c[3]});
}

std::optional<lvp::Value> parsePoints(std::string_view text) {
    lvp::Array points;
    while (!text.empty()) {
        std::string_view point = text.substr(0, text.find('/'));
        std::size_t colon = point.find(':');
        if (colon == std::string_view::npos) return std::nullopt;
        std::optional<double> x = parseNumber(point.substr(0, colon));
        std::optional<double> y = parseNumber(point.substr(colon + 1));
        if (!x || !y) return std::nullopt;
        points.push_back(lvp::Array{lvp::Value(*x), lvp::Value(*y)});
        text.remove_prefix(std::min(text.size(), point.size() + 1));
    }
    return lvp::Value(std::move(points));
}

std::optional<lvp::Value> parseDate(std::string_view text) {
    if (std::optional<double> seconds = parseNumber(text))
        return lvp::Value(lvp::Date::fromUnixSeconds(*seconds));
    for (std::string_view pattern : {"yyyy-MM-dd HH:mm:ss", "yyyy:MM:dd HH:mm:ss", "yyyy-MM-dd"}) {
        if (auto f = lvp::DateFormatter::create(pattern, "en_US_POSIX"))
            if (std::optional<lvp::Date> d = f->dateFromString(text)) return lvp::Value(*d);
    }
    return std::nullopt;
}

// The value of `text` for parameter `p`, or nullopt with `*allowed` saying what is.
std::optional<lvp::Value> parseValue(const LVStageParameter& p, std::string_view text,
                                     std::string* allowed) {
    switch (p.type) {
        case LVParameterType::Boolean: {
            const std::string t = lower(text);
            if (t == "yes" || t == "true" || t == "on" || t == "1") return lvp::Value(true);
            if (t == "no" || t == "false" || t == "off" || t == "0") return lvp::Value(false);
            *allowed = "yes or no";
            return std::nullopt;
        }
        case LVParameterType::Int32:
        case LVParameterType::Int64:
        case LVParameterType::UInt64:
        case LVParameterType::IntegerAsReal:
        case LVParameterType::Real: {
            std::optional<double> d = parseNumber(text);
            const bool whole = isInteger(p.type);
            const std::string range = limitsText(p);
            *allowed = std::string(whole ? "a whole number" : "a number") +
                       (range.empty() ? std::string() : " " + range);
            if (p.type == LVParameterType::UInt64 && !p.minimum)
                *allowed += range.empty() ? " from 0" : "";
            if (!d || (whole && *d != std::trunc(*d))) return std::nullopt;
            if (p.minimum && *d < *p.minimum) return std::nullopt;
            if (p.maximum && *d > *p.maximum) return std::nullopt;
            if (p.type == LVParameterType::UInt64 && *d < 0) return std::nullopt;
            if (whole) {
                if (std::fabs(*d) > 9.0e15) return std::nullopt;
                return lvp::Value(std::int64_t(*d));
            }
            return lvp::Value(*d);
        }
        case LVParameterType::String:
            return lvp::Value(std::string(text));
        case LVParameterType::Date:
            *allowed = "a date “yyyy-MM-dd HH:mm:ss”";
            return parseDate(text);
        case LVParameterType::Color:
            *allowed = "a colour “#RRGGBB” or “#RRGGBBAA”";
            return parseColor(text);
        case LVParameterType::PointArray:
            *allowed = "points “x:y/x:y/…”";
            return parsePoints(text);
        case LVParameterType::Array: {
            std::string bad;
            std::optional<lvp::Value> v = parseTokens(text, &bad);
            if (!v) *allowed = "text with tokens such as {capturedate} (not “" + bad + "”)";
            return v;
        }
        case LVParameterType::Data:
            *allowed = "nothing: this setting is made with --stages";
            return std::nullopt;
        case LVParameterType::FileURL: {
            *allowed = "the path of a file";
            if (text.empty()) return std::nullopt;
            std::error_code ec;
            std::filesystem::path path = std::filesystem::absolute(std::string(text), ec);
            if (ec) return std::nullopt;
            return lvp::Value(path.lexically_normal().string());
        }
    }
    return std::nullopt;
}

// Splits "a=1,b=2\,3" at unescaped commas, unescaping "\,".
std::vector<std::string> splitSettings(std::string_view text) {
    std::vector<std::string> out;
    std::string current;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == ',') {
            current.push_back(',');
            ++i;
        } else if (text[i] == ',') {
            out.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(text[i]);
        }
    }
    out.push_back(std::move(current));
    return out;
}

std::string defaultText(const LVStageParameter& p) {
    const lvp::Value v = p.initialValue();
    switch (p.type) {
        case LVParameterType::Boolean:
            return v.boolOr(false) ? "yes" : "no";
        case LVParameterType::Real:
            return number(v.realOr(0));
        case LVParameterType::Int32:
        case LVParameterType::Int64:
        case LVParameterType::UInt64:
        case LVParameterType::IntegerAsReal:
            return std::to_string(v.integerOr(0));
        case LVParameterType::String:
        case LVParameterType::FileURL:
            return v.isString() ? "“" + *v.string() + "”" : "none";
        case LVParameterType::Date:
            return p.makeDefault ? "now" : "1970-01-01 00:00:00 UTC";
        case LVParameterType::Color: {
            std::string out;
            if (const lvp::Value* c = v.find("components"))
                for (const lvp::Value& x : *c->array())
                    out += (out.empty() ? "" : ", ") + number(x.realOr(0));
            const lvp::Value* space = v.find("colorSpace");
            return (space && space->isString() ? *space->string() : std::string()) + "(" + out +
                   ")";
        }
        case LVParameterType::PointArray:
            return v.array() && !v.array()->empty() ? "a curve" : "none";
        case LVParameterType::Array:
            return "“" + tokenText(v) + "”";
        case LVParameterType::Data:
            return v.isNull() ? "none" : "data";
    }
    return {};
}

}  // namespace

std::string actionName(const LVStageKind& kind) {
    std::string_view c = kind.className;
    if (c.substr(0, 9) == "LVConvert") c.remove_prefix(9);
    if (kind.stageID == -1) c = "none";
    return lower(c);
}

const LVStageKind* kindForActionName(std::string_view name) {
    const std::string wanted = lower(name);
    if (wanted.empty()) return nullptr;
    if (std::optional<double> id = parseNumber(name); id && *id == std::trunc(*id))
        return *id >= -1 && *id <= 38 ? LVConvertStage::kindForID(std::int32_t(*id)) : nullptr;
    for (const LVStageKind& kind : LVConvertStage::allKinds())
        if (kind.stageID != -1 && (actionName(kind) == wanted || lower(kind.stageName) == wanted))
            return &kind;
    return nullptr;
}

std::shared_ptr<LVConvertStage> stageFromActionArgument(std::string_view argument,
                                                        std::string* message) {
    const std::size_t colon = argument.find(':');
    const std::string_view name = argument.substr(0, colon);
    const LVStageKind* kind = kindForActionName(name);
    if (!kind || kind->stageID == -1) {
        *message = "unknown action “" + std::string(name) +
                   "”; “lumivorant actions” lists the actions and their settings";
        return nullptr;
    }
    std::shared_ptr<LVConvertStage> stage = LVConvertStage::convertStageWithID(kind->stageID);
    if (!stage) {
        *message = "the action “" + std::string(name) + "” cannot be made";
        return nullptr;
    }
    if (colon == std::string_view::npos || colon + 1 == argument.size()) return stage;
    const std::string shortName = actionName(*kind);
    for (const std::string& setting : splitSettings(argument.substr(colon + 1))) {
        const std::size_t eq = setting.find('=');
        const std::string key = setting.substr(0, eq);
        const LVStageParameter* parameter = nullptr;
        for (const LVStageParameter& p : stage->parameters())
            if (p.has(LVParameterFlag::kArchived) && lower(p.archiveName()) == lower(key))
                parameter = &p;
        if (!parameter) {
            std::string keys;
            for (const LVStageParameter& p : stage->parameters())
                if (p.has(LVParameterFlag::kArchived) && p.has(LVParameterFlag::kAffectsOutput))
                    keys += (keys.empty() ? "" : ", ") + std::string(p.archiveName());
            *message = "the action “" + shortName + "” has no setting “" + key + "”" +
                       (keys.empty() ? "; it has no settings" : "; its settings are " + keys);
            return nullptr;
        }
        if (eq == std::string::npos) {
            *message = "the setting “" + key + "” of the action “" + shortName +
                       "” needs a value (" + key + "=…)";
            return nullptr;
        }
        const std::string text = setting.substr(eq + 1);
        std::string allowed;
        std::optional<lvp::Value> value = parseValue(*parameter, text, &allowed);
        if (!value || !stage->setParameter(parameter->index, *value)) {
            *message = "the setting “" + std::string(parameter->archiveName()) +
                       "” of the action “" + shortName + "” takes " + allowed + ", not “" + text +
                       "”";
            return nullptr;
        }
    }
    return stage;
}

std::string actionsDescription() {
    std::string out;
    std::size_t kinds = 0;
    for (const LVStageKind& kind : LVConvertStage::allKinds()) {
        ++kinds;
        auto stage = LVConvertStage::convertStageWithID(kind.stageID);
        out += actionName(kind) + " (" + std::to_string(kind.stageID) + ", “" +
               std::string(kind.stageName) + "”";
        if (kind.stageOrder) out += ", runs last";
        if (kind.isUnique) out += ", once per chain";
        if (kind.stageID == -1) out += ", does nothing";
        if (!kind.isImplemented()) out += ", not built";
        out += ")\n";
        for (const LVStageParameter& p : stage->parameters()) {
            if (!p.has(LVParameterFlag::kArchived)) continue;
            std::string line = "    " + std::string(p.archiveName()) + "  " +
                               std::string(typeName(p.type)) + ", default " + defaultText(p);
            if (auto* profile = dynamic_cast<const LVProfileStage*>(stage.get());
                profile && p.type == LVParameterType::FileURL)
                line += " (the first offered: “" + profile->colorProfileURL() + "”)";
            const std::string range = limitsText(p);
            if (!range.empty()) line += ", " + range;
            if (!p.has(LVParameterFlag::kAffectsOutput)) line += " (editor state only)";
            out += line + "\n";
        }
    }
    out += std::to_string(kinds) + " kinds of action.\n";
    return out;
}

}  // namespace lv::cli
