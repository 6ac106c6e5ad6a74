// LVFilterRowParser: filter rows written as `property comparison value`.
#include "library/LVFilterRowParser.hpp"

#include <cmath>
#include <ctime>

namespace {

// ASCII only: bytes outside A–Z, including every byte of a multi-byte UTF-8 character, pass
// unchanged, so lowering keeps byte offsets and ignores the locale.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowerCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lower(c);
    return out;
}

// Only spaces and tabs are trimmed.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The hyphen counts as part of a word, so "f-number" is one word.
bool isWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// `text` begins with `word` as a whole word (symbols such as ">=" need no space after them).
bool beginsWithWord(std::string_view text, std::string_view word) {
    // "is" does not begin "isn't 3" because the next character, 'n', belongs to a word; it does
    // begin "is not", and ">=" begins ">=5" because '=' ends no word.
    if (text.substr(0, word.size()) != word) return false;
    if (text.size() == word.size()) return true;
    return !isWordChar(word.back()) || !isWordChar(text[word.size()]);
}

// Strips one pair of matching single or double quotes; a lone or mismatched quote stays in the
// value.
std::string_view unquoted(std::string_view s) {
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        return s.substr(1, s.size() - 2);
    return s;
}

// `text` turns each element of `range` into a string, and the separator goes only between
// elements.
std::string join(auto&& range, auto&& text, std::string_view separator = ", ") {
    std::string out;
    for (const auto& e : range) {
        if (!out.empty()) out += separator;
        out += text(e);
    }
    return out;
}

// The names of every property, for the message of a row that starts with none.
std::string propertyList() {
    return join(LVFilterProperty::all(),
                [](const LVFilterProperty& p) { return std::string(p.name); });
}

// Prints the first word of each operator, such as "is, is not, <, <=".
std::string operatorList(const LVFilterProperty& p) {
    return join(p.operators,
                [](std::int32_t op) { return std::string(LVPredicateOperatorWords(op)[0]); });
}

// Constant names joined with "|", such as "b|kb|mb|gb".
std::string constantList(const LVFilterProperty& p) {
    return join(
        p.constants, [](const LVFilterConstant& c) { return std::string(c.name); }, "|");
}

constexpr std::string_view kDateForms =
    "in last N days|weeks|months|years, on DATE, before DATE, after DATE, today, yesterday, "
    "this week, this month, this year (DATE as YYYY-MM-DD or YYYY-MM-DD HH:MM)";

// Joins pieces; spelled out instead of "…" + std::string, which GCC 12 at -O3 warns about
// falsely (bug 105329).
std::string cat(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view p : parts) out.append(p);
    return out;
}

// Always returns false, so a caller can return it directly; a null `message` only drops the text.
bool fail(std::string* message, std::string text) {
    if (message) *message = std::move(text);
    return false;
}

// "YYYY-MM-DD" or "YYYY-MM-DD HH:MM[:SS]" in the current time zone; `dayOnly` tells which.
std::optional<lvp::Date> parseDate(std::string_view s, bool& dayOnly) {
    // sscanf's count tells the form: 3 is a date alone, 5 adds HH:MM, 6 adds seconds, and 7 means
    // characters after the seconds, which is refused. So are 4, an hour without minutes, and a
    // date alone that is not exactly 10 characters, such as "2024-5-1".
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
    char tail = 0;
    const std::string text(trim(s));
    const int n =
        std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &sec, &tail);
    if (!(n == 3 || n == 5 || n == 6)) return std::nullopt;
    if (n == 3 && text.size() != 10) return std::nullopt;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = sec;
    // -1 leaves mktime to work out daylight saving time for that date.
    tm.tm_isdst = -1;
    // mktime normalises the struct it is given, so it works on a copy and the parsed fields stay
    // for the comparison below.
    std::tm check = tm;
    const std::time_t t = std::mktime(&check);
    // mktime also returns -1 for the second before the epoch, so in 1969 that value is not taken
    // as a failure.
    if (t == -1 && (y != 1969)) return std::nullopt;
    // Refuse dates that mktime had to normalise (31 February).
    if (check.tm_year != tm.tm_year || check.tm_mon != tm.tm_mon || check.tm_mday != tm.tm_mday)
        return std::nullopt;
    dayOnly = n == 3;
    return lvp::Date::fromUnixSeconds(static_cast<double>(t));
}

// Midnight at the start of the local day that contains `date`; floor rounds a negative fraction
// down to the earlier second.
std::tm localDay(lvp::Date date) {
    const auto t = static_cast<std::time_t>(std::floor(date.unixSeconds()));
    std::tm tm{};
    ::localtime_r(&t, &tm);
    tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
    return tm;
}

bool parseDateRow(std::string_view rest, LVFilterRowValues& v, const LVFilterProperty& p,
                  std::string* message) {
    // Words are matched on the lowered copy while dates are read from `rest`; both are trimmed
    // alike, so their offsets stay equal.
    std::string lowered = lowerCase(rest);
    std::string_view l = lowered;
    auto refuse = [&] { return fail(message, cat({"“", p.name, "” takes: ", kDateForms})); };
    // An optional leading "is", as in "capture date is after 2024-05-01".
    if (beginsWithWord(l, "is")) {
        rest = trim(rest.substr(2));
        l = trim(l.substr(2));
    }
    // "in last 3 days" gives the arguments "3 days", the count "3" and the unit "days"; the count
    // is only checked here and is stored as text.
    for (std::string_view form : {"in the last", "in last"}) {
        if (!beginsWithWord(l, form)) continue;
        const std::string_view args = trim(l.substr(form.size()));
        const std::size_t space = args.find(' ');
        if (space == std::string_view::npos) return refuse();
        const std::string_view count = args.substr(0, space), unit = trim(args.substr(space));
        if (!LVPredicateRowTemplate::countFromText(count)) return refuse();
        static constexpr std::pair<std::string_view, std::int64_t> kUnits[] = {
            {"day", kLVDateRowDays},    {"days", kLVDateRowDays},    {"week", kLVDateRowWeeks},
            {"weeks", kLVDateRowWeeks}, {"month", kLVDateRowMonths}, {"months", kLVDateRowMonths},
            {"year", kLVDateRowYears},  {"years", kLVDateRowYears},
        };
        for (const auto& [word, tag] : kUnits) {
            if (unit != word) continue;
            v.tag = kLVDateRowInLast;
            v.text = std::string(count);
            v.unit = tag;
            return true;
        }
        return refuse();
    }
    // These forms take a date after the word, read from the original text so that parseDate sees
    // it unchanged.
    static constexpr std::pair<std::string_view, std::int64_t> kWithDate[] = {
        {"on", kLVDateRowOn}, {"before", kLVDateRowBefore}, {"after", kLVDateRowAfter}};
    for (const auto& [word, kind] : kWithDate) {
        if (!beginsWithWord(l, word)) continue;
        bool dayOnly = false;
        const auto date = parseDate(rest.substr(word.size()), dayOnly);
        if (!date) return refuse();
        v.tag = kind;
        v.date = *date;
        // "after 2024-05-01" is after that day, as the filter bar's date menu means it.
        if (kind == kLVDateRowAfter && dayOnly) {
            std::tm next = localDay(*date);
            next.tm_mday += 1;
            next.tm_isdst = -1;
            v.date = lvp::Date::fromUnixSeconds(static_cast<double>(std::mktime(&next)) - 0.001);
        }
        return true;
    }
    static constexpr std::pair<std::string_view, std::int64_t> kAlone[] = {
        {"today", kLVDateRowToday},        {"yesterday", kLVDateRowYesterday},
        {"this week", kLVDateRowThisWeek}, {"this month", kLVDateRowThisMonth},
        {"this year", kLVDateRowThisYear},
    };
    // These need the whole remaining text to match, so "today now" is refused.
    for (const auto& [word, kind] : kAlone) {
        if (l != word) continue;
        v.tag = kind;
        return true;
    }
    return refuse();
}

}  // namespace

// When the predicate cannot be built at all, the row is still returned; it is refused only when
// the built predicate reports a problem.
std::optional<LVFilterRowParser::Row> LVFilterRowParser::parse(std::string_view text,
                                                               std::string* message) {
    std::optional<Row> row = parseRow(text, message);
    // A broken pattern would match nothing without a word; say what is wrong instead.
    if (row)
        if (const std::optional<LVPredicate> p = predicate(*row))
            if (std::optional<std::string> problem = p->problem()) {
                fail(message, cat({"“", trim(text), "”: ", *problem}));
                return std::nullopt;
            }
    return row;
}

std::optional<LVFilterRowParser::Row> LVFilterRowParser::parseRow(std::string_view text,
                                                                  std::string* message) {
    // The property is the longest name that begins the row as a whole word, so a name that begins
    // another name cannot take its rows.
    const std::string_view row = trim(text);
    const std::string lowered = lowerCase(row);
    const LVFilterProperty* property = nullptr;
    for (const LVFilterProperty& p : LVFilterProperty::all())
        if (beginsWithWord(lowered, p.name) && (!property || p.name.size() > property->name.size()))
            property = &p;
    if (!property) {
        fail(message,
             cat({"“", row, "” starts with no property; the properties are: ", propertyList()}));
        return std::nullopt;
    }
    Row out;
    out.property = property;
    LVFilterRowValues& v = out.values;
    v.key = std::string(property->key);
    v.modifier = property->modifier;
    v.options = property->options;
    // Cutting the original row by the length of the name works because lowering keeps the byte
    // offsets.
    const std::string_view rest = trim(row.substr(property->name.size()));
    if (property->templateKind == LVRowTemplateKind::Date) {
        if (!parseDateRow(rest, v, *property, message)) return std::nullopt;
        return out;
    }

    const std::string restLowered = lowerCase(rest);
    std::string_view word;
    // The longest operator word wins: in "rating <=3" both "<" and "<=" match, and "<=" is chosen.
    for (std::int32_t op : property->operators)
        for (std::string_view w : LVPredicateOperatorWords(op))
            if (beginsWithWord(restLowered, w) && w.size() > word.size()) {
                word = w;
                v.operatorType = op;
            }
    // The list of comparisons and values, added to every refusal below.
    std::string takes =
        cat({"“", property->name, "” takes the comparisons ", operatorList(*property)});
    if (!property->constants.empty())
        takes += property->templateKind == LVRowTemplateKind::FileSize
                     ? cat({" with a size in ", constantList(*property)})
                     : cat({" with ", constantList(*property)});
    if (word.empty()) {
        fail(message, cat({"“", row, "”: ", takes}));
        return std::nullopt;
    }
    // The value is cut from the original text, so text values keep their case.
    const std::string_view value = unquoted(trim(rest.substr(word.size())));
    if (value.empty()) {
        fail(message, cat({"“", row, "” has no value; ", takes}));
        return std::nullopt;
    }
    // Finds a constant by its name regardless of case; nullptr when none has that name.
    auto constantNamed = [&](std::string_view name) -> const LVFilterConstant* {
        const std::string l = lowerCase(name);
        for (const LVFilterConstant& c : property->constants)
            if (c.name == l) return &c;
        return nullptr;
    };
    switch (property->templateKind) {
        case LVRowTemplateKind::AvoidEmptyString:
        case LVRowTemplateKind::ParentFolder:
        case LVRowTemplateKind::Keywords:
            v.text = std::string(value);
            return out;
        case LVRowTemplateKind::Number:
            // A value that is no number is refused by the row's predicate (parse), naming it.
            v.text = std::string(value);
            return out;
        // Splits at the first character that cannot be part of a number: "2.5 MB" gives the number
        // "2.5" and the unit "MB", which is the constant "mb" with tag 2. A value with no digits
        // first, such as "MB", is kept whole as the number.
        case LVRowTemplateKind::FileSize: {
            std::string_view number = value;
            std::string_view unit;
            const std::size_t end = value.find_first_not_of("0123456789.+-eE");
            if (end != std::string_view::npos) {
                number = trim(value.substr(0, end));
                unit = trim(value.substr(end));
            }
            if (number.empty() || number.find('/') != std::string_view::npos) number = value;
            // The text is kept so that parse() refuses the row through the predicate's problem,
            // which names the value.
            if (!LVPredicateRowTemplate::numberFromText(number)) {
                v.text = std::string(number);  // refused by the row's predicate, naming it
                return out;
            }
            // "bytes", the menu title of the first unit, is accepted as well as its name "b".
            if (lowerCase(unit) == "bytes") unit = "b";
            const LVFilterConstant* u =
                unit.empty() ? &property->constants[0] : constantNamed(unit);
            // An unknown unit falls through to the refusal that lists the units.
            if (!u) break;
            v.text = std::string(number);
            v.unit = u->tag;
            return out;
        }
        // The value must name one of the constants; the row stores its tag and its canonical
        // lower-case name.
        case LVRowTemplateKind::ConstantNumber:
        case LVRowTemplateKind::MenuTag:
        case LVRowTemplateKind::ColorMode:
        case LVRowTemplateKind::FileType: {
            const LVFilterConstant* c = constantNamed(value);
            if (!c) break;
            v.tag = c->tag;
            v.text = std::string(c->name);
            return out;
        }
        // Date rows have returned already; listing the case keeps the switch covering every kind.
        case LVRowTemplateKind::Date:
            break;
    }
    fail(message, cat({"“", row, "”: ", takes}));
    return std::nullopt;
}

// Only a default-made Row lacks a property; one from parseRow always has one.
std::optional<LVPredicate> LVFilterRowParser::predicate(const Row& row, lvp::Date now) {
    if (!row.property) return std::nullopt;
    return LVPredicateRowTemplate::predicate(row.property->templateKind, row.values, now);
}

// One line per property, in table order, each ending in a newline.
std::string LVFilterRowParser::help() {
    std::string out;
    for (const LVFilterProperty& p : LVFilterProperty::all()) {
        std::string line = cat({"  ", p.name});
        // Pads the indented name to 21 characters, with at least one space: "  rating" (8
        // characters) gets 13 spaces, while a line of 20 or more characters gets one.
        line.resize(std::max<std::size_t>(line.size() + 1, 21), ' ');
        if (p.templateKind == LVRowTemplateKind::Date) {
            line +=
                "in last N days|weeks|months|years, on|before|after DATE, today, yesterday, "
                "this week|month|year";
            // The capture date row gets a further note that explains where its time comes from.
            if (p.key == std::string_view("filteredCaptureDate"))
                line +=
                    "\n                     (the time the photo states, in no time zone: EXIF's "
                    "original date,\n                     else the creation date of XMP or IPTC, "
                    "else EXIF's digitising\n                     date; a photo without one by its "
                    "file's creation, else\n                     modification date: "
                    "docs/metadata.md)";
        } else {
            line += operatorList(p);
            switch (p.templateKind) {
                case LVRowTemplateKind::Number:
                    line += "  NUMBER (or a fraction: 1/250)";
                    break;
                case LVRowTemplateKind::FileSize:
                    line += cat({"  NUMBER [", constantList(p), "]"});
                    break;
                case LVRowTemplateKind::ConstantNumber:
                case LVRowTemplateKind::MenuTag:
                case LVRowTemplateKind::ColorMode:
                case LVRowTemplateKind::FileType:
                    line += cat({"  ", constantList(p)});
                    break;
                default:
                    line += "  TEXT";
                    break;
            }
        }
        out += line;
        out += '\n';
    }
    return out;
}
