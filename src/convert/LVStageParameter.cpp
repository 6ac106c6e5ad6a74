// Parameter descriptions: factories, modifiers, and the conversions between the in-memory and
// archive forms of each parameter type.
#include "convert/LVStageParameter.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

using lvp::Value;

// Every factory below goes through here. Only index, name, type and default are set; all other
// fields stay as a default-constructed LVStageParameter has them until a modifier such as limits()
// or key() replaces them on a copy.
LVStageParameter make(int index, std::string_view name, LVParameterType type, Value value) {
    LVStageParameter p;
    p.index = index;
    p.name = name;
    p.type = type;
    p.defaultValue = std::move(value);
    return p;
}

// Both a value toReal() cannot convert and one that converts to NaN or an infinity give nullopt.
// Real parameters and the seconds of a Date therefore never hold a non-finite number.
std::optional<Value> finiteReal(const Value& v) {
    std::optional<double> d = v.toReal();
    if (!d || !std::isfinite(*d)) return std::nullopt;
    return Value(*d);
}

// A colour is a dictionary with a string "colorSpace" and a non-empty "components" array of finite
// numbers. The colour space text itself is not checked. An empty components array is refused, so a
// colour always has at least one component.
bool isColor(const Value& v) {
    const Value* space = v.find("colorSpace");
    const Value* components = v.find("components");
    if (!space || !space->isString() || !components || !components->isArray()) return false;
    if (components->array()->empty()) return false;
    for (const Value& c : *components->array())
        if (!c.isNumber() || !std::isfinite(*c.toReal())) return false;
    return true;
}

// The strict check: every coordinate must already be a real. A point typed as [1, 2] fails here
// and is caught by isPointArrayLoose, which lets normalized() rewrite it. An empty array passes,
// so no points is a valid value.
bool isPointArray(const Value& v) {
    if (!v.isArray()) return false;
    for (const Value& p : *v.array()) {
        if (!p.isArray() || p.array()->size() != 2) return false;
        for (const Value& c : *p.array())
            if (!c.isReal() || !std::isfinite(*c.toReal())) return false;
    }
    return true;
}

// Points given with integer coordinates are held as reals, so that equality does not depend on
// how a point was typed.
Value pointArrayAsReals(const Value& v) {
    // Called only after isPointArrayLoose accepted v, so each element is an array of exactly two
    // finite numbers. The unchecked indexing relies on that. Example: [[1, 2], [0.5, 3]] becomes
    // [[1.0, 2.0], [0.5, 3.0]].
    lvp::Array out;
    for (const Value& p : *v.array()) {
        const lvp::Array& xy = *p.array();
        out.push_back(lvp::Array{Value(xy[0].realOr(0)), Value(xy[1].realOr(0))});
    }
    return Value(std::move(out));
}

// Same shape as isPointArray, but integer coordinates also pass. Booleans and strings are refused
// because isNumber() is tested before toReal().
bool isPointArrayLoose(const Value& v) {
    if (!v.isArray()) return false;
    for (const Value& p : *v.array()) {
        if (!p.isArray() || p.array()->size() != 2) return false;
        for (const Value& c : *p.array()) {
            std::optional<double> d = c.isNumber() ? c.toReal() : std::nullopt;
            if (!d || !std::isfinite(*d)) return false;
        }
    }
    return true;
}

// "Long Edge" → "long-edge", "90° Left" → "90-left": letters and digits in lower case, any other
// run of characters one hyphen.
std::string nameFromTitle(std::string_view title) {
    // Only ASCII bytes are tested with isalnum, so bytes of UTF-8 characters such as the degree
    // sign always count as gap and never depend on the locale. The hyphen is written only before
    // the next kept character and only once out is non-empty. Leading and trailing runs therefore
    // leave no hyphen.
    std::string out;
    bool gap = false;
    for (char c : title) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x80 && std::isalnum(u)) {
            if (gap && !out.empty()) out += '-';
            out += char(std::tolower(u));
            gap = false;
        } else {
            gap = true;
        }
    }
    return out;
}

// A bad parameter table is a programming error found when the table is built, so the program stops
// at once. It prints the parameter's name and its position so the entry can be found.
[[noreturn]] void malformed(std::string_view name, std::size_t i, const char* what) {
    std::fprintf(stderr, "lumivorant: malformed stage parameter table at “%.*s” (%zu): %s\n",
                 int(name.size()), name.data(), i, what);
    std::abort();
}

}  // namespace

// With no explicit name, the name comes from the title, e.g. "Long Edge" gives "long-edge". whenOn
// and whenOff pass an empty title with the names "yes" and "no", so they never depend on the
// derived name.
LVParameterMode::LVParameterMode(std::int64_t v, std::string_view t, std::vector<LVParameterUse> u,
                                 std::string_view n, std::vector<std::string_view> f)
    : value(v),
      title(t),
      name(n.empty() ? nameFromTitle(t) : std::string(n)),
      uses(std::move(u)),
      forms(std::move(f)) {}

// Each form is tried in order, and the first that matches the whole text gives its numbers. Inside
// a form, '#' matches a plain decimal number and every other character matches case-insensitively.
// Example: form "#x#" with text "3X4.5" gives {3, 4.5}, while "3x4.5cm" fails because text is left
// over.
std::optional<std::vector<double>> LVParameterMode::matchForm(std::string_view text) const {
    auto lower = [](char c) { return char(std::tolower(static_cast<unsigned char>(c))); };
    for (std::string_view form : forms) {
        std::vector<double> numbers;
        std::size_t t = 0;
        bool ok = true;
        // t advances even on a mismatched literal, but ok turns false and the loop ends, so the
        // overrun is never read.
        for (std::size_t f = 0; f < form.size() && ok; ++f) {
            if (form[f] != '#') {
                ok = t < text.size() && lower(text[t]) == lower(form[f]);
                ++t;
                continue;
            }
            // A plain decimal number: digits with at most one point, no sign or exponent.
            const std::size_t start = t;
            // Only the first '.' is taken into the number. "1.2.3" stops before the second dot,
            // which must then match a literal '.' in the form.
            bool point = false;
            while (t < text.size() && (std::isdigit(static_cast<unsigned char>(text[t])) ||
                                       (text[t] == '.' && !point))) {
                point = point || text[t] == '.';
                ++t;
            }
            double d = 0;
            const auto r = std::from_chars(text.data() + start, text.data() + t, d);
            // Requiring r.ptr to reach t makes a run that from_chars cannot read in full, such as
            // a lone ".", fail the whole form.
            ok = t > start && r.ec == std::errc() && r.ptr == text.data() + t && std::isfinite(d);
            if (ok) numbers.push_back(d);
        }
        // A form whose numbers and literals matched still fails when text is left over, and the
        // next form is tried.
        if (ok && t == text.size()) return numbers;
    }
    return std::nullopt;
}

// Tells whether choosing this mode brings the field at table position index into use.
bool LVParameterMode::usesField(int index) const {
    return std::any_of(uses.begin(), uses.end(),
                       [index](const LVParameterUse& u) { return u.index == index; });
}

LVStageParameter LVStageParameter::boolean(int index, std::string_view name, bool value) {
    return make(index, name, LVParameterType::Boolean, Value(value));
}
LVStageParameter LVStageParameter::int32(int index, std::string_view name, std::int32_t value) {
    return make(index, name, LVParameterType::Int32, Value(value));
}
LVStageParameter LVStageParameter::int64(int index, std::string_view name, std::int64_t value) {
    return make(index, name, LVParameterType::Int64, Value(value));
}
LVStageParameter LVStageParameter::uint64(int index, std::string_view name, std::uint64_t value) {
    return make(index, name, LVParameterType::UInt64, Value(value));
}
LVStageParameter LVStageParameter::real(int index, std::string_view name, double value) {
    return make(index, name, LVParameterType::Real, Value(value));
}
LVStageParameter LVStageParameter::integerAsReal(int index, std::string_view name,
                                                 std::int64_t value) {
    return make(index, name, LVParameterType::IntegerAsReal, Value(value));
}
LVStageParameter LVStageParameter::string(int index, std::string_view name,
                                          std::optional<std::string> value) {
    // An absent string is stored as a null value, which normalized() accepts for String.
    return make(index, name, LVParameterType::String, value ? Value(*value) : Value());
}
LVStageParameter LVStageParameter::date(int index, std::string_view name, lvp::Date value) {
    return make(index, name, LVParameterType::Date, Value(value));
}
// A missing or unreadable archive entry for a colour gives the parameter's initial value rather
// than zeroValue(), which would be null for this type.
LVStageParameter LVStageParameter::color(int index, std::string_view name, Value value) {
    return make(index, name, LVParameterType::Color, std::move(value)).keepsDefaultWhenMissing();
}
// The default is normalized first, so integer points are held as reals. A default that is no point
// array at all becomes an empty array instead of failing the table's default check.
LVStageParameter LVStageParameter::pointArray(int index, std::string_view name, Value value) {
    LVStageParameter p = make(index, name, LVParameterType::PointArray, Value());
    p.defaultValue = p.normalized(value).value_or(Value(lvp::Array{}));
    return p;
}
LVStageParameter LVStageParameter::array(int index, std::string_view name, Value value) {
    return make(index, name, LVParameterType::Array, std::move(value));
}
LVStageParameter LVStageParameter::data(int index, std::string_view name, Value value) {
    return make(index, name, LVParameterType::Data, std::move(value));
}

LVStageParameter LVStageParameter::filePath(int index, std::string_view name,
                                            std::optional<std::string> path) {
    return make(index, name, LVParameterType::FilePath, path ? Value(*path) : Value());
}

// Every modifier returns an altered copy and leaves the receiver unchanged. This lets a table
// entry be written as one chain, e.g. real(...).limits(0, 1).key("k").
LVStageParameter LVStageParameter::limits(double lo, double hi) const {
    LVStageParameter p = *this;
    p.minimum = lo;
    p.maximum = hi;
    return p;
}
LVStageParameter LVStageParameter::min(double lo) const {
    LVStageParameter p = *this;
    p.minimum = lo;
    return p;
}
LVStageParameter LVStageParameter::key(std::string_view k) const {
    LVStageParameter p = *this;
    p.archiveKey = k;
    return p;
}
// The reset value is normalized against this parameter's type. A value of the wrong type falls
// back to the default as it stands at this point in the chain.
LVStageParameter LVStageParameter::resetTo(Value value) const {
    LVStageParameter p = *this;
    p.resetValue = p.normalized(value).value_or(p.defaultValue);
    return p;
}
LVStageParameter LVStageParameter::computedDefault(Value (*fn)()) const {
    LVStageParameter p = *this;
    p.makeDefault = fn;
    return p;
}
LVStageParameter LVStageParameter::keepsDefaultWhenMissing() const {
    LVStageParameter p = *this;
    p.missingKey = LVMissingKey::KeepsDefault;
    return p;
}
// Clears only kAffectsOutput, so other flags stay as they were.
LVStageParameter LVStageParameter::editorOnly() const {
    LVStageParameter p = *this;
    p.flags &= ~LVParameterFlag::kAffectsOutput;
    return p;
}
// Built on editorOnly(), so a parameter that resizes the editor never counts as affecting the
// output.
LVStageParameter LVStageParameter::resizesEditor() const {
    LVStageParameter p = editorOnly();
    p.flags |= LVParameterFlag::kResizesEditor;
    return p;
}
LVStageParameter LVStageParameter::alsoReads(std::string_view k) const {
    LVStageParameter p = *this;
    p.fallbackKey = k;
    return p;
}

LVStageParameter LVStageParameter::label(std::string_view text) const {
    LVStageParameter p = *this;
    p.labelText = text;
    return p;
}
LVStageParameter LVStageParameter::unit(std::string_view text) const {
    LVStageParameter p = *this;
    p.unitText = text;
    return p;
}
LVStageParameter LVStageParameter::modes(std::vector<LVParameterMode> list) const {
    LVStageParameter p = *this;
    p.modeList = std::move(list);
    return p;
}
// Adds a mode of value 1 named "yes". modeForValue maps a Boolean true to 1, so this mode is the
// one chosen when the switch is on.
LVStageParameter LVStageParameter::whenOn(std::vector<LVParameterUse> uses) const {
    LVStageParameter p = *this;
    p.modeList.emplace_back(1, "", std::move(uses), "yes");
    return p;
}
LVStageParameter LVStageParameter::whenOff(std::vector<LVParameterUse> uses) const {
    LVStageParameter p = *this;
    p.modeList.emplace_back(0, "", std::move(uses), "no");
    return p;
}
LVStageParameter LVStageParameter::hint(LVEditorHint h) const {
    LVStageParameter p = *this;
    p.editorHint = h;
    return p;
}
// Sets the Picture hint through hint(), so the hint and the folder are always set together.
LVStageParameter LVStageParameter::pictures(std::string_view folder) const {
    LVStageParameter p = hint(LVEditorHint::Picture);
    p.pictureFolder = folder;
    return p;
}
LVStageParameter LVStageParameter::suggests(std::vector<double> values) const {
    LVStageParameter p = hint(LVEditorHint::Suggestions);
    p.suggestedValues = std::move(values);
    return p;
}

// IntegerAsReal counts as an integer: it is held as an integer in memory and written to the
// archive as a real. That is why it may carry modes.
bool LVStageParameter::isInteger() const {
    switch (type) {
        case LVParameterType::Int32:
        case LVParameterType::Int64:
        case LVParameterType::UInt64:
        case LVParameterType::IntegerAsReal:
            return true;
        default:
            return false;
    }
}

// A parameter governs other fields only when at least one of its modes names fields to use. Modes
// used just as named values do not count.
bool LVStageParameter::governsFields() const {
    return std::any_of(modeList.begin(), modeList.end(),
                       [](const LVParameterMode& m) { return !m.uses.empty(); });
}

// Boolean values go through toBool() and become 0 or 1, so the "yes" and "no" modes from whenOn
// and whenOff match. Other types go through toInteger(). The result is nullptr when the value
// converts to nothing or matches no mode.
const LVParameterMode* LVStageParameter::modeForValue(const Value& value) const {
    std::optional<std::int64_t> v =
        type == LVParameterType::Boolean
            ? (value.toBool() ? std::optional<std::int64_t>(*value.toBool() ? 1 : 0) : std::nullopt)
            : value.toInteger();
    if (!v) return nullptr;
    for (const LVParameterMode& m : modeList)
        if (m.value == *v) return &m;
    return nullptr;
}

const LVParameterMode* LVStageParameter::modeNamed(std::string_view name) const {
    for (const LVParameterMode& m : modeList)
        if (m.name == name) return &m;
    return nullptr;
}

// Mode names joined by ", ", e.g. "yes, no" for a switch, or an empty string when there are no
// modes.
std::string LVStageParameter::modeNames() const {
    std::string out;
    for (const LVParameterMode& m : modeList) {
        if (!out.empty()) out += ", ";
        out += m.name;
    }
    return out;
}

bool LVStageParameter::isNumeric() const {
    switch (type) {
        case LVParameterType::Int32:
        case LVParameterType::Int64:
        case LVParameterType::UInt64:
        case LVParameterType::Real:
        case LVParameterType::IntegerAsReal:
            return true;
        default:
            return false;
    }
}

std::optional<Value> LVStageParameter::normalized(const Value& value) const {
    switch (type) {
        case LVParameterType::Boolean: {
            std::optional<bool> b = value.toBool();
            return b ? std::optional<Value>(Value(*b)) : std::nullopt;
        }
        case LVParameterType::Int32: {
            std::optional<std::int64_t> i = value.toInteger();
            if (!i) return std::nullopt;
            constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
            constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
            return Value(std::clamp(*i, lo, hi));
        }
        case LVParameterType::Int64: {
            std::optional<std::int64_t> i = value.toInteger();
            return i ? std::optional<Value>(Value(*i)) : std::nullopt;
        }
        case LVParameterType::UInt64: {
            // Negative archive values would wrap to huge unsigned lengths; they read as 0.
            std::optional<std::int64_t> i = value.toInteger();
            return i ? std::optional<Value>(Value(std::max<std::int64_t>(*i, 0))) : std::nullopt;
        }
        case LVParameterType::Real:
            return finiteReal(value);
        case LVParameterType::IntegerAsReal: {
            std::optional<Value> r = finiteReal(value);
            if (!r) return std::nullopt;
            std::optional<std::int64_t> i = r->toInteger();  // truncates towards zero
            return i ? std::optional<Value>(Value(*i)) : std::nullopt;
        }
        case LVParameterType::String:
            if (value.isNull() || value.isString()) return value;
            return std::nullopt;
        case LVParameterType::Date:
            if (value.isDate()) return value;
            if (std::optional<Value> r = finiteReal(value))
                return Value(lvp::Date::fromUnixSeconds(*r->toReal()));
            return std::nullopt;
        case LVParameterType::Color:
            if (isColor(value)) return value;
            return std::nullopt;
        case LVParameterType::PointArray:
            if (isPointArray(value)) return value;
            if (isPointArrayLoose(value)) return pointArrayAsReals(value);
            return std::nullopt;
        case LVParameterType::Array:
            if (value.isNull() || value.isArray()) return value;
            return std::nullopt;
        case LVParameterType::Data:
            if (value.isNull() || value.isData()) return value;
            return std::nullopt;
        case LVParameterType::FilePath:
            if (value.isNull()) return value;
            if (value.isString()) {
                if (std::optional<std::string> path = LVStageArchive::pathFromEntry(value))
                    return Value(*path);
                return Value();  // an empty path names no file
            }
            return std::nullopt;
    }
    return std::nullopt;
}

// The inverse of unarchived(). IntegerAsReal is written as a real and a Date as Unix seconds, with
// a non-date giving 0. Colours, point arrays and file paths are written as binary property-list
// data. A null colour and a non-string path are written as null.
Value LVStageParameter::archived(const Value& value) const {
    switch (type) {
        case LVParameterType::IntegerAsReal:
            return Value(value.realOr(0));
        case LVParameterType::Date: {
            const lvp::Date* d = value.date();
            return Value(d ? d->unixSeconds() : 0.0);
        }
        case LVParameterType::Color:
            return value.isNull() ? Value() : Value(LVStageArchive::colorData(value));
        case LVParameterType::PointArray:
            return Value(LVStageArchive::pointArrayData(value));
        case LVParameterType::FilePath:
            return value.isString() ? Value(LVStageArchive::fileURLData(*value.string())) : Value();
        default:
            return value;  // null (absent) is not written
    }
}

// A null entry pointer means the key is absent. Numeric and Boolean types accept only number or
// bool entries, so a string such as "5" is treated as unreadable. The default branch covers
// String, Array and Data, where a null entry also counts as missing.
Value LVStageParameter::unarchived(const Value* entry) const {
    if (entry) {
        std::optional<Value> v;
        switch (type) {
            case LVParameterType::Color:
                if (const lvp::Data* d = entry->data()) v = LVStageArchive::colorFromData(*d);
                break;
            case LVParameterType::PointArray:
                if (const lvp::Data* d = entry->data()) v = LVStageArchive::pointArrayFromData(*d);
                break;
            case LVParameterType::FilePath:
                if (std::optional<std::string> path = LVStageArchive::pathFromEntry(*entry))
                    v = Value(*path);
                break;
            case LVParameterType::Date:
                // A date entry written by hand is accepted as well as the seconds.
                v = normalized(*entry);
                break;
            case LVParameterType::Boolean:
            case LVParameterType::Int32:
            case LVParameterType::Int64:
            case LVParameterType::UInt64:
            case LVParameterType::Real:
            case LVParameterType::IntegerAsReal:
                if (entry->isNumber() || entry->isBool()) v = normalized(*entry);
                break;
            default:
                if (!entry->isNull()) v = normalized(*entry);
                break;
        }
        if (v) return *v;
    }
    // Missing or unreadable.
    return missingKey == LVMissingKey::KeepsDefault ? initialValue() : zeroValue();
}

// Types with no natural zero, namely String, Color, Array, Data and FilePath, give null.
Value LVStageParameter::zeroValue() const {
    switch (type) {
        case LVParameterType::Boolean:
            return Value(false);
        case LVParameterType::Int32:
        case LVParameterType::Int64:
        case LVParameterType::UInt64:
        case LVParameterType::IntegerAsReal:
            return Value(0);
        case LVParameterType::Real:
            return Value(0.0);
        case LVParameterType::Date:
            return Value(lvp::Date::fromUnixSeconds(0));
        case LVParameterType::PointArray:
            return Value(lvp::Array{});
        default:
            return Value();
    }
}

// The checks run once, and any failure aborts through malformed(). Each index must equal its
// position, and names and archive names must be unique among earlier entries. The default must
// normalize, modes are allowed only on integer or Boolean parameters, and an integer default must
// be one of its modes. A form with any '#' needs one per field its mode uses. No form may belong
// to two modes in this or an earlier parameter. governors_[k] collects each parameter whose modes
// use field k.
LVParameterTable::LVParameterTable(std::initializer_list<LVStageParameter> parameters)
    : parameters_(parameters), governors_(parameters_.size()) {
    for (std::size_t i = 0; i < parameters_.size(); ++i) {
        const LVStageParameter& p = parameters_[i];
        bool bad = p.index != static_cast<int>(i) || p.name.empty();
        for (std::size_t j = 0; j < i && !bad; ++j)
            bad = parameters_[j].name == p.name || parameters_[j].archiveName() == p.archiveName();
        if (!p.normalized(p.defaultValue)) bad = true;
        if (bad) malformed(p.name, i, "index, name or default");
        if (!p.modeList.empty() && !p.isInteger() && p.type != LVParameterType::Boolean)
            malformed(p.name, i, "modes of a parameter that is neither an integer nor a switch");
        if (p.isInteger() && !p.modeList.empty() && !p.modeForValue(p.defaultValue))
            malformed(p.name, i, "a default that is none of the modes");
        for (std::size_t m = 0; m < p.modeList.size(); ++m) {
            const LVParameterMode& mode = p.modeList[m];
            if (mode.name.empty()) malformed(p.name, i, "a mode without a name");
            for (std::size_t n = 0; n < m; ++n)
                if (p.modeList[n].value == mode.value || p.modeList[n].name == mode.name)
                    malformed(p.name, i, "two modes with one value or name");
            for (std::string_view form : mode.forms) {
                if (std::size_t(std::count(form.begin(), form.end(), '#')) != mode.uses.size() &&
                    form.find('#') != std::string_view::npos)
                    malformed(p.name, i, "a short form whose numbers are not its mode's fields");
                for (std::size_t j = 0; j <= i; ++j)
                    for (const LVParameterMode& other : parameters_[j].modeList)
                        if (&other != &mode && std::find(other.forms.begin(), other.forms.end(),
                                                         form) != other.forms.end())
                            malformed(p.name, i, "a short form of two modes");
            }
            for (const LVParameterUse& use : mode.uses) {
                if (use.index < 0 || std::size_t(use.index) >= parameters_.size() ||
                    std::size_t(use.index) == i)
                    malformed(p.name, i, "a mode uses a field that is not in the table");
                std::vector<int>& g = governors_[std::size_t(use.index)];
                if (std::find(g.begin(), g.end(), int(i)) == g.end()) g.push_back(int(i));
            }
        }
    }
    // A governor must not depend on what it governs (directly or through others).
    for (std::size_t i = 0; i < parameters_.size(); ++i) {
        // A walk upward through the governors of each field. Reaching i again means i governs
        // itself. Example: A uses B and B uses A, so governors_[B] = {A} and governors_[A] = {B};
        // for i = A the walk goes B, then A, and aborts. The size cap stops a walk that loops
        // through a cycle not containing i.
        std::vector<int> pending = governors_[i];
        for (std::size_t seen = 0; seen < pending.size(); ++seen) {
            if (std::size_t(pending[seen]) == i) malformed(parameters_[i].name, i, "a mode cycle");
            if (pending.size() > parameters_.size() * parameters_.size())
                malformed(parameters_[i].name, i, "a mode cycle");
            for (int g : governors_[std::size_t(pending[seen])]) pending.push_back(g);
        }
    }
}

// Linear search by in-memory name. The archive name is not searched, and -1 means no parameter has
// the name.
int LVParameterTable::indexOf(std::string_view name) const {
    for (std::size_t i = 0; i < parameters_.size(); ++i)
        if (parameters_[i].name == name) return static_cast<int>(i);
    return -1;
}

// One shared empty table, built on the first call. A function-local static is initialised once
// even under concurrent first calls.
const LVParameterTable& LVParameterTable::none() {
    static const LVParameterTable table;
    return table;
}

namespace LVStageArchive {

// Builds the dictionary shape that isColor() accepts: a string "colorSpace" and an array of
// component reals.
Value makeColor(std::string_view colorSpace, std::initializer_list<double> components) {
    lvp::Array c;
    for (double d : components) c.emplace_back(d);
    return Value(lvp::Dictionary{{"colorSpace", Value(colorSpace)}, {"components", Value(c)}});
}

// The hash is seeded with the value's type, so an integer 0 and false hash apart even before their
// contents are mixed in. Arrays mix their elements in order, so [1, 2] and [2, 1] differ. A date
// hashes its secondsSinceReference, and data hashes its raw bytes.
std::size_t hashValue(const Value& v) {
    auto mix = [](std::size_t h, std::size_t x) {
        return h ^ (x + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
    };
    std::size_t h = static_cast<std::size_t>(v.type());
    switch (v.type()) {
        case Value::Type::Null:
            break;
        case Value::Type::Bool:
            h = mix(h, *v.boolValue());
            break;
        case Value::Type::Integer:
            h = mix(h, std::hash<std::int64_t>{}(*v.toInteger()));
            break;
        case Value::Type::Real: {
            double d = *v.toReal();
            h = mix(h, d == 0.0 ? 0 : std::hash<double>{}(d));  // 0.0 == -0.0
            break;
        }
        case Value::Type::String:
            h = mix(h, std::hash<std::string>{}(*v.string()));
            break;
        case Value::Type::Date:
            h = mix(h, std::hash<double>{}(v.date()->secondsSinceReference));
            break;
        case Value::Type::Data:
            h = mix(h, std::hash<std::string_view>{}(std::string_view(
                           reinterpret_cast<const char*>(v.data()->data()), v.data()->size())));
            break;
        case Value::Type::Array:
            for (const Value& e : *v.array()) h = mix(h, hashValue(e));
            break;
        case Value::Type::Dictionary: {
            // Dictionary equality ignores order, so the entries are combined commutatively.
            std::size_t sum = 0;
            for (const auto& [k, e] : *v.dictionary())
                sum += mix(std::hash<std::string>{}(k), hashValue(e));
            h = mix(h, sum);
            break;
        }
    }
    return h;
}

}  // namespace LVStageArchive
