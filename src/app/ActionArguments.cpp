// Parsing of --action arguments and the listing of the action kinds, both walking the parameter
// tables of the kinds.
#include "app/ActionArguments.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>

#include "convert/LVConvertStage.hpp"
#include "convert/stages/LVProfileStage.hpp"
#include "convert/stages/LVWatermarkTextPattern.hpp"
#include "platform/color/StandardColorSpaces.hpp"
#include "platform/foundation/DateFormatter.hpp"
#include "platform/value/Value.hpp"

namespace lv::cli {

namespace {

// Lower case without spaces, hyphens, underscores and ampersands: how kind names are compared.
std::string folded(std::string_view s) {
    // Case and separators are dropped, so "Black & White", "black-white" and "BLACK_WHITE" all
    // fold to "blackwhite". The cast to unsigned char keeps std::tolower defined for bytes above
    // 127.
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '-' && c != '_' && c != '&')
            out.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    return out;
}

// Unlike folded, spaces and punctuation are kept. Mode names are matched in this form.
std::string lowerCase(std::string_view s) {
    std::string out;
    for (char c : s) out.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    return out;
}

// std::to_chars with no precision writes the shortest text that reads back as the same double, so
// 0.5 gives "0.5" and 100 gives "100". 32 bytes hold any double in that form.
std::string number(double d) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}

// All of the text must be a number, or nothing is returned. std::from_chars takes no leading '+',
// so any '+' signs are dropped first. Empty text, trailing characters, leading spaces, "inf" and
// "nan" all give nullopt.
std::optional<double> parseNumber(std::string_view text) {
    double d = 0;
    while (!text.empty() && text.front() == '+') text.remove_prefix(1);
    auto r = std::from_chars(text.data(), text.data() + text.size(), d);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(d))
        return std::nullopt;
    return d;
}

// "a, b or c"
std::string alternatives(const std::vector<std::string>& words) {
    // Commas go between the words and "or" before the last. {"a", "b"} gives "a or b", one word
    // comes back alone, and an empty list gives an empty string.
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i) out += i + 1 == words.size() ? " or " : ", ";
        out += words[i];
    }
    return out;
}

// Names come in the order given. requireInUse uses them to say which modes use a field.
std::vector<std::string> modeNames(const std::vector<const LVParameterMode*>& modes) {
    std::vector<std::string> out;
    for (const LVParameterMode* m : modes) out.push_back(m->name);
    return out;
}

// The numbers of a parameter's modes: "0 to 5" when they run without a gap, else listed.
std::string modeNumbers(const LVStageParameter& p) {
    // Sorting only serves the gap test. The listed form keeps the table's order.
    std::vector<std::int64_t> values;
    for (const LVParameterMode& m : p.modeList) values.push_back(m.value);
    std::sort(values.begin(), values.end());
    // Three or more values whose span equals their count read as a range: {0,1,2,3,4,5} gives "0
    // to 5". {0,1,3} spans 4 with three values, so it is listed. Two values are always listed, as
    // in "0 or 1".
    if (values.size() > 2 && values.back() - values.front() + 1 == std::int64_t(values.size()))
        return std::to_string(values.front()) + " to " + std::to_string(values.back());
    std::vector<std::string> words;
    for (const LVParameterMode& m : p.modeList) words.push_back(std::to_string(m.value));
    return alternatives(words);
}

// A mode parameter's choices for a message: "percent, long-edge … (or 0 to 5)".
std::string modeChoices(const LVStageParameter& p) {
    // The names are in table order, and they are what parseValue matches first.
    std::vector<std::string> names;
    for (const LVParameterMode& m : p.modeList) names.push_back(m.name);
    // A Boolean whose first mode has a title is named by its modes, and "no" and "yes" still work
    // for it. A Boolean with untitled modes is worded as plain yes or no.
    if (p.type == LVParameterType::Boolean) {
        const bool titled = !p.modeList.empty() && !p.modeList.front().title.empty();
        return titled ? alternatives(names) + " (or no, yes)" : "yes or no";
    }
    return alternatives(names) + " (or " + modeNumbers(p) + ")";
}

// Returns empty when neither limit is set, so callers test for empty before adding a space.
std::string limitsText(const LVStageParameter& p) {
    if (p.minimum && p.maximum) return "from " + number(*p.minimum) + " to " + number(*p.maximum);
    if (p.minimum) return "from " + number(*p.minimum);
    if (p.maximum) return "up to " + number(*p.maximum);
    return {};
}

// Only "#RRGGBB" and "#RRGGBBAA" are accepted. Alpha stays 1 when it is not given.
std::optional<lvp::Value> parseColor(std::string_view text) {
    if (text.size() != 7 && text.size() != 9) return std::nullopt;
    if (text.front() != '#') return std::nullopt;
    double c[4] = {0, 0, 0, 1};
    // i steps by two over the digits after '#': three pairs for 7 characters and four for 9, and
    // c[i / 2] is the channel. "#FF8000" gives 1, 128/255, 0, 1.
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        unsigned v = 0;
        auto r = std::from_chars(text.data() + 1 + i, text.data() + 3 + i, v, 16);
        // Each two-digit pair must be read completely in base 16, so a non-hex character in either
        // place refuses the colour.
        if (r.ec != std::errc() || r.ptr != text.data() + 3 + i) return std::nullopt;
        c[i / 2] = v / 255.0;
    }
    // The components are tagged as sRGB.
    return LVStageArchive::makeColor("sRGB", {c[0], c[1], c[2], c[3]});
}

// A colour as "#RRGGBB" (alpha appended when not opaque): grey spaces give a grey.
std::string colorText(const lvp::Value& color) {
    // Components that are not numbers count as 0.
    std::vector<double> c;
    if (const lvp::Value* components = color.find("components"))
        if (const lvp::Array* a = components->array())
            for (const lvp::Value& x : *a) c.push_back(x.realOr(0));
    // Two components are grey and alpha. They are spread into R, G, B and alpha, so the code below
    // handles four.
    if (c.size() == 2) c = {c[0], c[0], c[0], c[1]};
    // With one, three or no components the colour prints as "none".
    if (c.size() < 4) return "none";
    char buf[16];
    // Each component is clamped to 0…1 and rounded to 0…255: 0.5 gives 128 (0x80) and 1.2 gives
    // 255.
    auto byte = [](double v) { return unsigned(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", byte(c[0]), byte(c[1]), byte(c[2]));
    std::string out = buf;
    // Alpha is written only when it rounds below 255. An opaque colour therefore prints as 7
    // characters, and parseColor reads it back as opaque.
    if (byte(c[3]) != 255) {
        std::snprintf(buf, sizeof buf, "%02X", byte(c[3]));
        out += buf;
    }
    return out;
}

// Points are split at '/', and x from y at ':'. "0:0/255:255" gives [[0,0],[255,255]], and empty
// text gives an empty array.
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
        // std::min stops the last point, which has no '/' after it, from stepping past the end. A
        // trailing '/' just ends the loop, while "//" gives an empty point that fails for lack of
        // ':'.
        text.remove_prefix(std::min(text.size(), point.size() + 1));
    }
    return lvp::Value(std::move(points));
}

// The reverse of parsePoints. Entries that are not two-element arrays are skipped.
std::string pointsText(const lvp::Value& points) {
    std::string out;
    if (const lvp::Array* a = points.array())
        for (const lvp::Value& p : *a)
            if (const lvp::Array* xy = p.array(); xy && xy->size() == 2)
                out += (out.empty() ? "" : "/") + number((*xy)[0].realOr(0)) + ":" +
                       number((*xy)[1].realOr(0));
    return out;
}

// A plain number is taken as Unix seconds. Otherwise the patterns are tried in order in the POSIX
// locale, so the text is read the same way whatever the user's locale. The second pattern is the
// EXIF date style.
std::optional<lvp::Value> parseDate(std::string_view text) {
    if (std::optional<double> seconds = parseNumber(text))
        return lvp::Value(lvp::Date::fromUnixSeconds(*seconds));
    for (std::string_view pattern : {"yyyy-MM-dd HH:mm:ss", "yyyy:MM:dd HH:mm:ss", "yyyy-MM-dd"}) {
        if (auto f = lvp::DateFormatter::create(pattern, "en_US_POSIX"))
            if (std::optional<lvp::Date> d = f->dateFromString(text)) return lvp::Value(*d);
    }
    return std::nullopt;
}

// A point array within the parameter's limits, at least two points in increasing x. A curve
// whose points all lie in 0…1 on a 0…255 scale was meant as fractions: it would darken the photo
// to black, so it is refused with the same curve in levels.
std::optional<lvp::Value> checkPoints(const LVStageParameter& p, const lvp::Value& points,
                                      std::string* allowed) {
    // Callers pass only what parsePoints built, so every entry is a two-element array and the
    // dereferences below hold.
    const lvp::Array& a = *points.array();
    // Without a limit, a bound of ±1e9 leaves that side practically open.
    const double lo = p.minimum.value_or(-1e9), hi = p.maximum.value_or(1e9);
    // The fraction test can only trip on a scale that goes above 1. A parameter limited to 0…1
    // never triggers it.
    bool fractions = hi > 1;
    double lastX = -INFINITY;
    for (const lvp::Value& point : a) {
        const double x = (*point.array())[0].realOr(0), y = (*point.array())[1].realOr(0);
        // x <= lastX refuses a repeated or decreasing x. The first point passes because lastX
        // starts at -infinity.
        if (x < lo || x > hi || y < lo || y > hi || x <= lastX) return std::nullopt;
        lastX = x;
        if (x > 1 || y > 1) fractions = false;
    }
    // Fewer than two points are refused, and that includes empty text.
    if (a.size() < 2) return std::nullopt;
    // For example, on a 0…255 scale "0:0/1:1" is refused, and the message suggests "0:0/255:255".
    if (fractions) {
        lvp::Array scaled;
        for (const lvp::Value& point : a)
            scaled.push_back(lvp::Array{lvp::Value((*point.array())[0].realOr(0) * hi),
                                        lvp::Value((*point.array())[1].realOr(0) * hi)});
        *allowed += "; these points all lie within 0 to 1, which would darken the photo to " +
                    std::string("black: for levels write ") + pointsText(lvp::Value(scaled));
        // The hint is added to `*allowed`, so the caller's refusal message carries it.
        return std::nullopt;
    }
    return points;
}

// The value of `text` for parameter `p`, or nullopt with `*allowed` saying what is.
std::optional<lvp::Value> parseValue(const LVStageParameter& p, std::string_view text,
                                     std::string* allowed) {
    // A parameter with modes is tried by mode name, then by a short form without numbers, then
    // (unless Boolean) by mode number. `*allowed` is set first, so any refusal names the choices.
    if (!p.modeList.empty()) {
        *allowed = modeChoices(p);
        // Names are compared lower-cased, so "Percent" finds a mode named percent.
        if (const LVParameterMode* m = p.modeNamed(lowerCase(text)))
            return p.type == LVParameterType::Boolean ? lvp::Value(m->value != 0)
                                                      : lvp::Value(m->value);
        // A short form without numbers ("90" for the quarter turn to the right).
        for (const LVParameterMode& m : p.modeList)
            if (std::optional<std::vector<double>> n = m.matchForm(text); n && n->empty())
                return p.type == LVParameterType::Boolean ? lvp::Value(m.value != 0)
                                                          : lvp::Value(m.value);
        // A non-Boolean mode parameter is settled here and never reaches the type parsing below. A
        // Boolean with modes falls through to yes/no words.
        if (p.type != LVParameterType::Boolean) {
            std::optional<double> d = parseNumber(text);
            // The number must be whole and below 1e15, so the cast to int64 is exact. It must also
            // be the value of some mode: "2" passes only if a mode has value 2.
            if (d && *d == std::trunc(*d) && std::fabs(*d) < 1e15 &&
                p.modeForValue(lvp::Value(std::int64_t(*d))))
                return lvp::Value(std::int64_t(*d));
            return std::nullopt;
        }
    }
    switch (p.type) {
        case LVParameterType::Boolean: {
            const std::string t = lowerCase(text);
            if (t == "yes" || t == "true" || t == "on" || t == "1") return lvp::Value(true);
            if (t == "no" || t == "false" || t == "off" || t == "0") return lvp::Value(false);
            // The check for empty keeps the mode choices already set for a Boolean that has modes.
            if (allowed->empty()) *allowed = "yes or no";
            return std::nullopt;
        }
        case LVParameterType::Int32:
        case LVParameterType::Int64:
        case LVParameterType::UInt64:
        case LVParameterType::IntegerAsReal:
        case LVParameterType::Real: {
            std::optional<double> d = parseNumber(text);
            // `whole` decides the wording, whether fractions are refused, and whether the result
            // is an integer Value.
            const bool whole = p.isInteger();
            const std::string range = limitsText(p);
            *allowed = std::string(whole ? "a whole number" : "a number") +
                       (range.empty() ? std::string() : " " + range);
            // An unsigned parameter without a minimum still refuses negatives (checked below), so
            // the message says "from 0".
            if (p.type == LVParameterType::UInt64 && !p.minimum) *allowed += " from 0";
            if (!p.unitText.empty()) *allowed += " " + std::string(p.unitText);
            // The message was built before any check, so every refusal below reports the full
            // range, for example "a whole number from 1 to 100".
            if (!d || (whole && *d != std::trunc(*d))) return std::nullopt;
            if (p.minimum && *d < *p.minimum) return std::nullopt;
            if (p.maximum && *d > *p.maximum) return std::nullopt;
            if (p.type == LVParameterType::UInt64 && *d < 0) return std::nullopt;
            if (whole) {
                // Beyond ±9e15 a double no longer holds every integer, so such values are refused
                // before the cast.
                if (std::fabs(*d) > 9.0e15) return std::nullopt;
                return lvp::Value(std::int64_t(*d));
            }
            return lvp::Value(*d);
        }
        case LVParameterType::String:
            // Any text is accepted, including empty text.
            return lvp::Value(std::string(text));
        case LVParameterType::Date:
            *allowed = "a date “yyyy-MM-dd HH:mm:ss”";
            // On failure the date message above stands, even though a plain number of seconds is
            // also accepted.
            return parseDate(text);
        case LVParameterType::Color:
            *allowed = "a colour “#RRGGBB” or “#RRGGBBAA”";
            return parseColor(text);
        case LVParameterType::PointArray: {
            *allowed = "at least two points “x:y/x:y/…” in increasing x";
            // The range is stated only when both limits exist.
            if (p.minimum && p.maximum)
                *allowed += ", " + number(*p.minimum) + " to " + number(*p.maximum) +
                            (p.unitText.empty() ? "" : " (" + std::string(p.unitText) + ")");
            std::optional<lvp::Value> points = parsePoints(text);
            // checkPoints may add a levels suggestion to `*allowed`.
            return points ? checkPoints(p, *points, allowed) : std::nullopt;
        }
        case LVParameterType::Array: {
            std::string reason;
            // An Array parameter is read as a watermark text pattern, and `reason` explains a
            // failure.
            std::optional<lvp::Value> v = LVWatermarkTextPattern::parse(text, &reason);
            if (!v) *allowed = "text with tokens (" + reason + ")";
            return v;
        }
        case LVParameterType::Data:
            *allowed = "nothing: this setting is made with --stages";
            // Data parameters cannot be given as text on the command line.
            return std::nullopt;
        case LVParameterType::FilePath: {
            *allowed = "the path of an existing file";
            // An empty path is refused before any filesystem call.
            if (text.empty()) return std::nullopt;
            // A profile by the name of a standard space, as --color-profile takes it.
            if (p.editorHint == LVEditorHint::Profile && lvp::standardColorSpace(text))
                if (auto file = LVProfileStage::standardProfileFile(text))
                    return lvp::Value(file->string());
            // The error_code overloads report a bad path instead of throwing. A relative path is
            // resolved against the current directory.
            std::error_code ec;
            std::filesystem::path path = std::filesystem::absolute(std::string(text), ec);
            // Directories and missing files are refused.
            if (ec || !std::filesystem::is_regular_file(path, ec)) return std::nullopt;
            // lexically_normal removes "." and ".." parts without touching the filesystem.
            return lvp::Value(path.lexically_normal().string());
        }
    }
    // Reached only for a type value outside the enumerators.
    return std::nullopt;
}

// Splits "a=1,b=2" at commas outside double quotes and braces; quotes are dropped, "\," and "\""
// are a comma and a quote.
std::vector<std::string> splitSettings(std::string_view text) {
    std::vector<std::string> out;
    std::string current;
    // `quoted` flips at each unescaped quote. `braces` counts nesting outside quotes, so a token
    // such as {date:yyyy, MM} keeps its comma.
    bool quoted = false;
    int braces = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Only "\," and "\"" are escapes. Any other backslash stays in the text.
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == ',' || text[i + 1] == '"')) {
            current.push_back(text[++i]);
        } else if (c == '"') {
            // The quote itself is dropped. `a="x, y",b=2` splits into "a=x, y" and "b=2".
            quoted = !quoted;
        } else if (c == ',' && !quoted && braces == 0) {
            out.push_back(std::move(current));
            current.clear();
        } else {
            // `braces` never goes below 0, so a stray '}' cannot make later commas be ignored.
            if (!quoted) braces += c == '{' ? 1 : c == '}' && braces > 0 ? -1 : 0;
            current.push_back(c);
        }
    }
    // The last piece is always added: empty text gives one empty setting, and "a=1," ends with an
    // empty one.
    out.push_back(std::move(current));
    return out;
}

// A value written so that splitSettings gives it back.
std::string quotedIfNeeded(const std::string& value) {
    // A value with no comma and no quote goes out bare.
    if (value.find_first_of(",\"") == std::string::npos) return value;
    std::string out = "\"";
    for (char c : value) {
        // Only quotes need a backslash. Commas inside the quotes are kept by splitSettings.
        if (c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

// A value of a parameter in the form --action takes ("" when it has none to show).
std::string valueText(const LVStageParameter& p, const lvp::Value& v) {
    // A titled mode prints its name. Untitled modes, such as those of plain yes/no Booleans, fall
    // through to the type's own form.
    if (const LVParameterMode* m = p.modeForValue(v); m && !m->title.empty()) return m->name;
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
        case LVParameterType::FilePath:
            return v.isString() ? *v.string() : std::string();
        case LVParameterType::Date:
            // A date shows as a fixed sample in the --action format. defaultText words a date's
            // default on its own.
            return "2024-06-01 12:00:00";
        case LVParameterType::Color:
            return colorText(v);
        case LVParameterType::PointArray:
            return pointsText(v);
        case LVParameterType::Array:
            return LVWatermarkTextPattern::format(v);
        case LVParameterType::Data:
            return {};
    }
    return {};
}

// A short form written out with the defaults of the fields it gives numbers to ("50%").
std::string formExample(const LVParameterTable& table, const LVParameterMode& mode,
                        std::string_view form) {
    std::string out;
    std::size_t field = 0;
    // Each '#' becomes the default of the next field the mode uses, and any '#' beyond the mode's
    // fields is dropped. If the first used field defaults to 50, the form "#%" gives "50%".
    for (char c : form) {
        if (c != '#') {
            out += c;
        } else if (field < mode.uses.size()) {
            const LVStageParameter& used = table[std::size_t(mode.uses[field++].index)];
            out += number(used.initialValue().realOr(0));
        }
    }
    return out;
}

// "rotate:-90|270 (90-left), rotate:180|-180 (180) …": a kind's short forms by mode, those of
// one mode joined by "|", numbers shown as the fields' defaults.
std::vector<std::string> shortForms(const LVStageKind& kind, const LVConvertStage& stage) {
    std::vector<std::string> out;
    // Every mode of every parameter is visited, listed or not. A mode with no forms adds nothing.
    for (const LVStageParameter& p : stage.parameters())
        for (const LVParameterMode& m : p.modeList) {
            std::string forms;
            for (std::string_view form : m.forms)
                forms += (forms.empty() ? "" : "|") + formExample(stage.parameters(), m, form);
            // The kind's action name is put before each group, so each entry can be typed as
            // given.
            if (!forms.empty()) out.push_back(actionName(kind) + ":" + forms + " (" + m.name + ")");
        }
    return out;
}

std::string defaultText(const LVStageParameter& p) {
    // With makeDefault set, the default reads "now". Otherwise it is the zero of Unix time.
    if (p.type == LVParameterType::Date) return p.makeDefault ? "now" : "1970-01-01 00:00:00 UTC";
    const std::string text = valueText(p, p.initialValue());
    // Types with nothing to show, such as Data, read "none".
    if (text.empty()) return "none";
    // Text-like values are put in quotes so spaces or punctuation in them stay visible.
    if (p.type == LVParameterType::String || p.type == LVParameterType::FilePath ||
        p.type == LVParameterType::Array)
        return "“" + text + "”";
    return text;
}

// What a parameter takes, in words.
std::string takesText(const LVStageParameter& p) {
    const std::string unit = p.unitText.empty() ? "" : " " + std::string(p.unitText);
    // A non-Boolean parameter that governs fields refers to the per-mode lines that settingLines
    // prints under it.
    if (!p.modeList.empty()) {
        if (p.governsFields() && p.type != LVParameterType::Boolean)
            return "one of the modes below (or its number)";
        if (p.type == LVParameterType::Boolean) return modeChoices(p);
        std::vector<std::string> words;
        // Each mode shows its name and number, plus any other forms, as in "percent (0 or #%)".
        for (const LVParameterMode& m : p.modeList) {
            std::string word = m.name + " (" + std::to_string(m.value);
            for (std::string_view form : m.forms)
                if (form != m.name && form != std::to_string(m.value))
                    word += " or " + std::string(form);
            words.push_back(word + ")");
        }
        return alternatives(words);
    }
    const std::string range = limitsText(p);
    switch (p.type) {
        case LVParameterType::Boolean:
            return "yes or no";
        case LVParameterType::Int32:
        case LVParameterType::Int64:
        case LVParameterType::UInt64:
        case LVParameterType::IntegerAsReal:
            return "a whole number" + (range.empty() ? "" : " " + range) + unit;
        case LVParameterType::Real:
            return "a number" + (range.empty() ? "" : " " + range) + unit;
        case LVParameterType::String:
            return "text" + (unit.empty() ? "" : "," + unit);
        case LVParameterType::Date:
            return "a date yyyy-MM-dd HH:mm:ss";
        case LVParameterType::Color:
            return "a colour #RRGGBB or #RRGGBBAA";
        case LVParameterType::PointArray:
            return "points x:y/x:y/… in increasing x" +
                   (p.minimum && p.maximum
                        ? ", " + number(*p.minimum) + " to " + number(*p.maximum) + unit
                        : std::string());
        case LVParameterType::Array:
            return "text with tokens " + LVWatermarkTextPattern::tokenNames() +
                   " ({date:PATTERN}, {name:trim}, {maker:upper} …)";
        case LVParameterType::Data:
            return "data (from --stages only)";
        case LVParameterType::FilePath:
            return "the path of a file";
    }
    return {};
}

// Only archived parameters can be named in --action, are listed, or appear in examples.
bool isListed(const LVStageParameter& p) {
    return p.has(LVParameterFlag::kArchived);
}

std::string settingLines(const LVConvertStage& stage) {
    std::string out;
    // The short forms come first, as one line before the settings.
    if (std::vector<std::string> forms = shortForms(stage.kind(), stage); !forms.empty())
        out += "    short forms: " + alternatives(forms) + "\n";
    for (const LVStageParameter& p : stage.parameters()) {
        if (!isListed(p)) continue;
        std::string line = "      " + std::string(p.archiveName()) + "  " +
                           std::string(p.labelText) + ": " + takesText(p) + ", default " +
                           defaultText(p);
        // A FilePath on the profile stage also takes the names of standard spaces (see
        // parseValue), so the line says so.
        if (auto* profile = dynamic_cast<const LVProfileStage*>(&stage);
            profile && p.type == LVParameterType::FilePath)
            line += " (required: srgb, display-p3, adobe-rgb or an ICC profile file)";
        // A setting that does not change the output is still listed, but marked.
        if (!p.has(LVParameterFlag::kAffectsOutput)) line += " (editor state only)";
        out += line + "\n";
        // A governing parameter gets one line per mode, naming the fields that mode uses.
        if (!p.governsFields()) continue;
        for (const LVParameterMode& m : p.modeList) {
            std::string uses;
            for (const LVParameterUse& u : m.uses)
                uses += (uses.empty() ? "" : ", ") +
                        std::string(stage.parameters()[std::size_t(u.index)].archiveName());
            out += "          " + m.name + " (" + std::to_string(m.value) +
                   "): " + (uses.empty() ? "no further settings" : uses) + "\n";
        }
    }
    return out;
}

std::string kindLine(const LVStageKind& kind) {
    std::string out = "  " + actionName(kind) + " (" + std::to_string(kind.stageID) + ", “" +
                      std::string(kind.stageName) + "”";
    if (kind.isResettable()) out += ", resettable";
    if (kind.has(LVStageTrait::kRunsLast)) out += ", runs last";
    if (kind.isUnique()) out += ", once per chain";
    if (kind.has(LVStageTrait::kMetadataOnly)) out += ", metadata only";
    // Stage ID -1 is the kind that does nothing. stageFromActionArgument refuses it.
    if (kind.stageID == -1) out += ", does nothing";
    if (!kind.isImplemented()) out += ", not built";
    return out + ")\n";
}

// The settings a short form stands for (the mode, then each field's number), or nullopt when
// `text` is no short form of the stage's kind; a number out of its field's range leaves
// `*allowed` saying what the field takes.
std::optional<std::vector<std::pair<int, lvp::Value>>> settingsOfShortForm(
    const LVConvertStage& stage, std::string_view text, std::string* allowed) {
    const LVParameterTable& table = stage.parameters();
    // The first mode whose form matches wins, in table order and mode order.
    for (const LVStageParameter& p : table)
        for (const LVParameterMode& m : p.modeList) {
            std::optional<std::vector<double>> numbers = m.matchForm(text);
            if (!numbers) continue;
            std::vector<std::pair<int, lvp::Value>> out;
            // The mode's value comes first, so the field values that follow apply under that mode.
            out.emplace_back(p.index, p.type == LVParameterType::Boolean ? lvp::Value(m.value != 0)
                                                                         : lvp::Value(m.value));
            // Numbers beyond the mode's fields are ignored. A field without a number keeps its
            // current value.
            for (std::size_t k = 0; k < numbers->size() && k < m.uses.size(); ++k) {
                const LVStageParameter& field = table[std::size_t(m.uses[k].index)];
                std::string takes;
                // Each number goes back through text into parseValue, so it gets the same range
                // and whole-number checks as KEY=VALUE.
                std::optional<lvp::Value> v = parseValue(field, number((*numbers)[k]), &takes);
                if (!v) {
                    *allowed = std::string(field.archiveName()) + " " + takes + ", not " +
                               number((*numbers)[k]);
                    return std::nullopt;
                }
                out.emplace_back(field.index, *v);
            }
            // A match that passes every check returns here, so no later mode is tried.
            return out;
        }
    return std::nullopt;
}

// Makes field `index` used by the current modes: each governor not in a mode that uses it is
// set to the one such mode, unless it was given (or set already) or several modes would do.
bool requireInUse(LVConvertStage& stage, int index, std::set<int>& fixed,
                  const std::string& shortName, std::string* message,
                  std::vector<std::string>* notes) {
    const LVParameterTable& table = stage.parameters();
    const std::string field(table[std::size_t(index)].archiveName());
    // Only governors of the field are visited. A field without governors returns true at once.
    for (int g : table.governorsOf(std::size_t(index))) {
        const LVStageParameter& governor = table[std::size_t(g)];
        const LVParameterMode* mode = governor.modeForValue(stage.parameter(g));
        // Nothing changes when the governor's current mode already uses the field.
        if (!mode || !mode->usesField(index)) {
            std::vector<const LVParameterMode*> using_;
            for (const LVParameterMode& m : governor.modeList)
                if (m.usesField(index)) using_.push_back(&m);
            const std::string key(governor.archiveName());
            const std::string current = valueText(governor, stage.parameter(g));
            // The request is refused when the governor was given or set in an earlier step (it is
            // in `fixed`), or when more than one mode uses the field.
            if (fixed.count(g) || using_.size() != 1) {
                *message = "the setting “" + field + "” of the action “" + shortName +
                           "” is used only when " + key + " is " + alternatives(modeNames(using_)) +
                           (fixed.count(g) ? ", not " + current
                                           : "; add " + key + "=" + using_.front()->name + " or " +
                                                 (using_.size() > 2 ? "another" : "the other") +
                                                 " (" + key + " is " + current + ")");
                return false;
            }
            // The one mode that uses the field is selected. A Boolean governor is stored as true
            // or false.
            stage.setParameter(g, governor.type == LVParameterType::Boolean
                                      ? lvp::Value(using_.front()->value != 0)
                                      : lvp::Value(using_.front()->value));
            if (notes)
                notes->push_back(shortName + ": set " + key + "=" + using_.front()->name +
                                 ", which " + field + " needs (it was " + current + ")");
        }
        // Marking g fixed before recursing stops a chain of governors from being switched twice or
        // looping.
        fixed.insert(g);
        // The governor may itself be governed, so it is brought into use the same way.
        if (!requireInUse(stage, g, fixed, shortName, message, notes)) return false;
    }
    return true;
}

}  // namespace

// The class name is shortened and folded: LVConvertAutoLevels would become "autolevels".
std::string actionName(const LVStageKind& kind) {
    std::string_view c = kind.className;
    if (c.substr(0, 9) == "LVConvert") c.remove_prefix(9);
    // The kind that does nothing is always named "none".
    if (kind.stageID == -1) c = "none";
    return folded(c);
}

const LVStageKind* kindForActionName(std::string_view name) {
    const std::string wanted = folded(name);
    // A name that folds to nothing, such as "-" or "", finds no kind.
    if (wanted.empty()) return nullptr;
    // A whole number is taken as a stage ID. Values of 1e9 or more in size are refused before the
    // int32 cast.
    if (std::optional<double> id = parseNumber(name); id && *id == std::trunc(*id))
        return std::fabs(*id) < 1e9 ? LVConvertStage::kindForID(std::int32_t(*id)) : nullptr;
    // The folded action name or the folded display name may match. The -1 kind is never found by
    // name.
    for (const LVStageKind& kind : LVConvertStage::allKinds())
        if (kind.stageID != -1 && (actionName(kind) == wanted || folded(kind.stageName) == wanted))
            return &kind;
    return nullptr;
}

std::shared_ptr<LVConvertStage> stageFromActionArgument(std::string_view argument,
                                                        std::string* message,
                                                        std::vector<std::string>* notes) {
    // Everything before the first colon is the kind. Without a colon, the whole argument is.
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
    // With no settings, or an empty list after the colon, the stage keeps its defaults.
    if (colon == std::string_view::npos || colon + 1 == argument.size()) return stage;
    const std::string shortName = actionName(*kind);
    std::vector<std::pair<int, lvp::Value>> given;
    for (const std::string& setting : splitSettings(argument.substr(colon + 1))) {
        const std::size_t eq = setting.find('=');
        const std::string key = setting.substr(0, eq);
        const LVStageParameter* parameter = nullptr;
        for (const LVStageParameter& p : stage->parameters())
            if (isListed(p) && folded(p.archiveName()) == folded(key)) parameter = &p;
        // A piece without '=' that names no setting is tried as a short form.
        if (!parameter && eq == std::string::npos) {
            // A short form: the mode and the numbers of its fields at once ("50%", "90").
            std::string allowed;
            if (std::optional<std::vector<std::pair<int, lvp::Value>>> settings =
                    settingsOfShortForm(*stage, setting, &allowed)) {
                for (const auto& [index, value] : *settings) {
                    // editParameter may refuse a value that passed parseValue.
                    if (!stage->editParameter(index, value)) {
                        *message = "the action “" + shortName + "” cannot take “" + setting + "”";
                        return nullptr;
                    }
                    given.emplace_back(index, value);
                }
                continue;
            }
            // A form that matched but has a number out of range is reported here, not as an
            // unknown setting.
            if (!allowed.empty()) {
                *message = "the short form “" + setting + "” of the action “" + shortName +
                           "” needs " + allowed;
                return nullptr;
            }
        }
        // The list of settings in the error names only those that change the output.
        if (!parameter) {
            std::string keys;
            for (const LVStageParameter& p : stage->parameters())
                if (isListed(p) && p.has(LVParameterFlag::kAffectsOutput))
                    keys += (keys.empty() ? "" : ", ") + std::string(p.archiveName());
            *message = "the action “" + shortName + "” has no setting “" + key + "”" +
                       (keys.empty() ? "; it has no settings" : "; its settings are " + keys);
            if (std::vector<std::string> forms = shortForms(*kind, *stage); !forms.empty())
                *message += "; its short forms are " + alternatives(forms);
            // Most likely the rest of a value cut at a comma.
            if (eq == std::string::npos && !given.empty())
                *message += ". A value that holds a comma goes in double quotes: KEY=\"a, b\"";
            return nullptr;
        }
        // A known key without '=' is refused rather than given a default.
        if (eq == std::string::npos) {
            *message = "the setting “" + key + "” of the action “" + shortName +
                       "” needs a value (" + key + "=…)";
            return nullptr;
        }
        const std::string text = setting.substr(eq + 1);
        std::string allowed;
        std::optional<lvp::Value> value = parseValue(*parameter, text, &allowed);
        // A value that parses but that editParameter refuses gets the same message.
        if (!value || !stage->editParameter(parameter->index, *value)) {
            *message = "the setting “" + std::string(parameter->archiveName()) +
                       "” of the action “" + shortName + "” takes " + allowed + ", not “" + text +
                       "”";
            return nullptr;
        }
        given.emplace_back(parameter->index, *value);
    }
    // An edit may have moved a partner that was given too (a picture's height after its width):
    // what was given stands.
    std::set<int> fixed;
    // Given values are applied again, in order, after all edits, and are marked fixed so
    // requireInUse never overrides them.
    for (const auto& [index, value] : given) {
        stage->setParameter(index, value);
        fixed.insert(index);
    }
    // Each given field's governors are then switched to a mode that uses it, or the whole argument
    // fails.
    for (const auto& [index, value] : given)
        if (!requireInUse(*stage, index, fixed, shortName, message, notes)) return nullptr;
    return stage;
}

// Without a stage, only the name is shown.
std::string actionExample(const LVStageKind& kind) {
    std::string out = actionName(kind);
    auto stage = LVConvertStage::convertStageWithID(kind.stageID);
    if (!stage) return out;
    const LVParameterTable& table = stage->parameters();
    std::vector<std::string> settings;
    for (const LVStageParameter& p : table) {
        // Only the first setting that is listed, changes the output, is visible, is in use and is
        // not a file or data goes into the example. The break below stops after it.
        if (!isListed(p) || !p.has(LVParameterFlag::kAffectsOutput) ||
            p.editorHint == LVEditorHint::Hidden || p.type == LVParameterType::FilePath ||
            p.type == LVParameterType::Data || !stage->isParameterInUse(p.index))
            continue;
        // A mode shows its name and the fields it uses; another setting its default.
        const LVParameterMode* mode =
            p.modeList.size() > 1 && !p.modeList[1].name.empty() ? &p.modeList[1] : nullptr;
        // A plain yes/no Boolean shows the opposite of its default instead.
        if (mode && p.type == LVParameterType::Boolean && p.modeList[1].title.empty())
            mode = p.modeForValue(lvp::Value(!p.initialValue().boolOr(false)));
        // A mode is written by name, followed by each field it uses at its default.
        if (mode) {
            settings.push_back(std::string(p.archiveName()) + "=" + mode->name);
            for (const LVParameterUse& u : mode->uses) {
                const LVStageParameter& used = table[std::size_t(u.index)];
                settings.push_back(std::string(used.archiveName()) + "=" +
                                   quotedIfNeeded(valueText(used, used.initialValue())));
            }
        } else {
            settings.push_back(std::string(p.archiveName()) + "=" +
                               quotedIfNeeded(valueText(p, p.initialValue())));
        }
        break;
    }
    // ':' goes before the first setting and ',' between the rest.
    for (std::size_t i = 0; i < settings.size(); ++i) out += (i ? "," : ":") + settings[i];
    return out;
}

std::string actionDescription(const LVStageKind& kind) {
    auto stage = LVConvertStage::convertStageWithID(kind.stageID);
    std::string out = kindLine(kind);
    // A kind that cannot be made is shown without its setting lines.
    if (stage) out += settingLines(*stage);
    out += "  Example: lumivorant convert PHOTO… --output FOLDER --action '" + actionExample(kind) +
           "'\n";
    return out;
}

// The no-op kind and kinds that cannot be made are skipped.
std::string shortFormsDescription() {
    std::vector<std::string> out;
    for (const LVStageKind& kind : LVConvertStage::allKinds()) {
        auto stage = LVConvertStage::convertStageWithID(kind.stageID);
        if (!stage || kind.stageID == -1) continue;
        for (std::string& form : shortForms(kind, *stage)) out.push_back(std::move(form));
    }
    return alternatives(out);
}

std::string actionsDescription() {
    std::string out =
        "Actions of lumivorant convert --action 'KIND:SETTING=VALUE,…', by menu group; each\n"
        "setting with its label, what it takes and its default. Modes are given by name or\n"
        "number; a mode lists the settings it uses, and a setting used only in one mode selects\n"
        "that mode. A value in double quotes may hold commas. Short forms give a mode and its\n"
        "numbers at once (scale:50%, rotate:90). “lumivorant actions KIND” shows one action with\n"
        "an example.\n";
    // The count covers the kinds in every menu group plus the ungrouped ones added below.
    std::size_t kinds = 0;
    for (LVStageGroup group : stageMenuGroups()) {
        // Appended piecewise: GCC 12 warns falsely (-Wrestrict) on "\n" + std::string.
        ((out += '\n') += stageGroupTitle(group)) += '\n';
        for (const LVStageKind& kind : LVConvertStage::allKinds()) {
            if (kind.group != group) continue;
            ++kinds;
            auto stage = LVConvertStage::convertStageWithID(kind.stageID);
            out += kindLine(kind);
            if (stage) out += settingLines(*stage);
        }
    }
    out += "\n";
    // Ungrouped kinds are listed last, without their settings.
    for (const LVStageKind& kind : LVConvertStage::allKinds())
        if (kind.group == LVStageGroup::None) {
            ++kinds;
            out += kindLine(kind);
        }
    // The total is written at the end, after both the grouped and the ungrouped kinds.
    out += std::to_string(kinds) + " kinds of action.\n";
    return out;
}

}  // namespace lv::cli
