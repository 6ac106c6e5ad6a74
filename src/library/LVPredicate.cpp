// LVPredicate: building, evaluating, describing and comparing filter predicates.
#include "library/LVPredicate.hpp"

#include <cstdio>

#include "library/LVBrowserItem.hpp"
#include "library/LVFile.hpp"
#include "platform/foundation/RegularExpression.hpp"
#include "util/Numbers.hpp"

// The shared, immutable body of a predicate. Copies of an LVPredicate share one Node, and a Node's
// fields are only set while a factory builds it.
struct LVPredicate::Node {
    Kind kind = Kind::True;
    std::string key;
    // Null when the key is not among LVFile::filterKeys(); the comparison then reads an empty
    // lvp::Value.
    lvp::Value (*read)(const LVFile&) = nullptr;  // the filter key's reader, resolved once
    bool (*present)(const LVFile&) = nullptr;     // and its presence test, when it has one
    std::int32_t op = 0;
    lvp::Value value;
    LVComparisonModifier modifier = LVComparisonModifier::Direct;
    LVTextOptions options = LVTextOptions::None;
    // Operands of And/Or. Not holds exactly the one predicate that notPredicate pushes.
    std::vector<LVPredicate> subpredicates;
    // Prepared forms of a string constant for the string operators: the text, a like pattern's
    // characters with which of them are wildcards, a compiled expression.
    std::u32string textForm;
    // Parallel to textForm: an entry is true when that character of a like pattern is an unescaped
    // * or ?.
    std::vector<bool> wildcard;
    std::shared_ptr<const lvp::RegularExpression> expression;
    std::string problem;  // why the constant is no pattern (matches, like), or the row was refused
};

namespace {

// One static node for every default-constructed predicate, kind True.
const LVPredicate::Node& trueNode() {
    static const LVPredicate::Node node;
    return node;
}

// This relies on the string operators' constants forming one contiguous range from matches to
// contains.
bool isStringOperator(std::int32_t op) {
    return op >= kLVMatchesPredicateOperator && op <= kLVContainsPredicateOperator;
}

bool isNumeric(const lvp::Value& v) {
    return v.isInteger() || v.isReal() || v.isBool();
}

// -1, 0, +1; nullopt when the two values do not compare (different kinds).
std::optional<int> compareValues(const lvp::Value& a, const lvp::Value& b, LVTextOptions options) {
    // A Bool counts as a number here, so it can be ordered against integers and reals.
    if (isNumeric(a) && isNumeric(b)) {
        if (a.isReal() || b.isReal()) {
            // Integers beside a real: compare exactly (long double holds every 64-bit integer).
            auto wide = [](const lvp::Value& v) -> long double {
                return v.isReal() ? static_cast<long double>(*v.toReal())
                                  : static_cast<long double>(*v.toInteger());
            };
            const long double x = wide(a), y = wide(b);
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        return lv::compareNumber(*a.toInteger(), *b.toInteger());
    }
    // Dates are ordered by their seconds since the reference date.
    if (a.isDate() && b.isDate()) {
        const double x = a.date()->secondsSinceReference, y = b.date()->secondsSinceReference;
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // The text options (case, diacritics) apply only to this string-to-string ordering.
    if (a.isString() && b.isString()) return lvp::compareText(*a.string(), *b.string(), options);
    // For arrays, data and dictionaries, two unequal values of the same type give nullopt just
    // like mismatched types, so only "!=" holds for them.
    if (a.type() == b.type()) {  // arrays, data, dictionaries: equality only
        if (a == b) return 0;
    }
    return std::nullopt;
}

// A like pattern read into its characters and which of them are wildcards (* any run, ? any one
// character; "\" makes the next character literal). False when it ends inside an escape.
bool readLikePattern(const std::u32string& written, std::u32string& chars,
                     std::vector<bool>& wildcard) {
    chars.clear();
    wildcard.clear();
    for (std::size_t i = 0; i < written.size(); ++i) {
        char32_t c = written[i];
        bool wild = c == U'*' || c == U'?';
        if (c == U'\\') {
            // A backslash as the last character has nothing to escape, so the pattern is rejected.
            if (++i == written.size()) return false;
            c = written[i];
            wild = false;
        }
        chars.push_back(c);
        wildcard.push_back(wild);
    }
    return true;
}

// Wildcard match of whole texts.
bool like(const std::u32string& text, const std::u32string& pattern,
          const std::vector<bool>& wildcard) {
    // Tests whether pattern position p is the wildcard w; an escaped '*' or '?' is an ordinary
    // character.
    auto is = [&](std::size_t p, char32_t w) { return wildcard[p] && pattern[p] == w; };
    // `star` is the last '*' seen and `mark` the text position it currently absorbs up to. A
    // mismatch lets that star take one more character and retries from just after it.
    std::size_t t = 0, p = 0, star = std::u32string::npos, mark = 0;
    while (t < text.size()) {
        // Example: text "abc" and pattern "a*c". First 'a' matches. The '*' sets star=1 and
        // mark=1. 'b' fails against 'c', so the star swallows 'b' (t=2). Then 'c' matches, and the
        // pattern is used up: true.
        if (p < pattern.size() && !is(p, U'*') && (is(p, U'?') || pattern[p] == text[t])) {
            ++t;
            ++p;
        } else if (p < pattern.size() && is(p, U'*')) {
            star = p++;
            mark = t;
        } else if (star != std::u32string::npos) {
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && is(p, U'*')) ++p;
    // Any stars left over match the empty rest of the text; anything else left means no match.
    return p == pattern.size();
}

bool compareOne(const lvp::Value& left, const LVPredicate::Node& n) {
    if (isStringOperator(n.op)) {
        // String operators need strings on both sides; a number or date never begins with,
        // contains or matches anything.
        if (!left.isString() || !n.value.isString()) return false;
        if (n.op == kLVMatchesPredicateOperator)
            return n.expression && n.expression->matches(*left.string());
        // The file's text is folded on each evaluation the same way the constant was folded once
        // in comparison(), so both sides are compared in the same form.
        const std::u32string text = lvp::textComparisonForm(*left.string(), n.options);
        const std::u32string& part = n.textForm;
        switch (n.op) {
            case kLVBeginsWithPredicateOperator:
                return text.starts_with(part);
            case kLVEndsWithPredicateOperator:
                return text.ends_with(part);
            case kLVContainsPredicateOperator:
                return text.find(part) != std::u32string::npos;
            case kLVLikePredicateOperator:
                return n.problem.empty() && like(text, part, n.wildcard);
            default:
                return false;
        }
    }
    const std::optional<int> c = compareValues(left, n.value, n.options);
    // Values that do not compare satisfy only "!=". For example, the integer 5 against the string
    // "5" is "!=" but not "==" or "<".
    if (!c) return n.op == kLVNotEqualToPredicateOperator;
    switch (n.op) {
        case kLVLessThanPredicateOperator:
            return *c < 0;
        case kLVLessThanOrEqualToPredicateOperator:
            return *c <= 0;
        case kLVGreaterThanPredicateOperator:
            return *c > 0;
        case kLVGreaterThanOrEqualToPredicateOperator:
            return *c >= 0;
        case kLVEqualToPredicateOperator:
            return *c == 0;
        case kLVNotEqualToPredicateOperator:
            return *c != 0;
        default:
            return false;
    }
}

bool evaluateComparison(const LVPredicate::Node& n, const LVFile& file) {
    // A photo without the value is never less, more, equal or like anything: only "is not".
    if (n.present && !n.present(file)) return n.op == kLVNotEqualToPredicateOperator;
    const lvp::Value left = n.read ? n.read(file) : lvp::Value();
    if (n.modifier == LVComparisonModifier::Direct) return compareOne(left, n);
    const bool any = n.modifier == LVComparisonModifier::Any;
    // ANY returns true at the first element that matches and ALL returns false at the first that
    // does not. An empty array therefore gives false for ANY and true for ALL.
    if (const lvp::Array* elements = left.array()) {
        for (const lvp::Value& e : *elements)
            if (compareOne(e, n) == any) return any;
        return !any;
    }
    return compareOne(left, n);  // a single value is a collection of one
}

const char* operatorSymbol(std::int32_t op) {
    switch (op) {
        case kLVLessThanPredicateOperator:
            return "<";
        case kLVLessThanOrEqualToPredicateOperator:
            return "<=";
        case kLVGreaterThanPredicateOperator:
            return ">";
        case kLVGreaterThanOrEqualToPredicateOperator:
            return ">=";
        case kLVEqualToPredicateOperator:
            return "==";
        case kLVNotEqualToPredicateOperator:
            return "!=";
        case kLVMatchesPredicateOperator:
            return "MATCHES";
        case kLVLikePredicateOperator:
            return "LIKE";
        case kLVBeginsWithPredicateOperator:
            return "BEGINSWITH";
        case kLVEndsWithPredicateOperator:
            return "ENDSWITH";
        case kLVContainsPredicateOperator:
            return "CONTAINS";
        default:
            return "?";
    }
}

std::string valueText(const lvp::Value& v) {
    if (const std::string* s = v.string()) {
        std::string out = "\"";
        // Only double quotes are escaped; all other characters, backslashes included, are copied
        // as they are.
        for (char c : *s) out += c == '"' ? std::string("\\\"") : std::string(1, c);
        return out + "\"";
    }
    if (const lvp::Date* d = v.date()) {
        char buf[64];
        // A date is written as its seconds since the reference date, to three decimals, in a
        // CAST(…, "NSDate") form.
        std::snprintf(buf, sizeof buf, "CAST(%.3f, \"NSDate\")", d->secondsSinceReference);
        return buf;
    }
    return v.describe();
}

}  // namespace

// The no-op deleter matters because the static node must never be freed. Every default predicate
// shares it, and operator== then matches them by address.
LVPredicate::LVPredicate() : node_(std::shared_ptr<const Node>(&trueNode(), [](const Node*) {})) {}

LVPredicate LVPredicate::comparison(std::string_view key, std::int32_t operatorType,
                                    lvp::Value value, LVComparisonModifier modifier,
                                    LVTextOptions options) {
    auto n = std::make_shared<Node>();
    n->kind = Kind::Comparison;
    n->key = std::string(key);
    // There is no break: if several filter keys share the name, the last one supplies the reader
    // and the presence test.
    for (const LVFile::FilterKey& k : LVFile::filterKeys())
        if (k.name == key) {
            n->read = k.value;
            n->present = k.present;
        }
    n->op = operatorType;
    n->value = std::move(value);
    n->modifier = modifier;
    n->options = options;
    // Patterns are prepared only when the constant is a string. A non-string constant leaves the
    // prepared forms empty, and compareOne then refuses string operators.
    if (const std::string* text = n->value.string()) {
        if (operatorType == kLVMatchesPredicateOperator) {
            LVError error;
            n->expression = lvp::RegularExpression::create(*text, options, &error);
            // The predicate is still built; the reason is kept so that problem() can report it
            // while evaluation yields false.
            if (!n->expression) n->problem = error.description + " (" + error.failureReason + ")";
        } else if (operatorType == kLVLikePredicateOperator) {
            // The pattern is folded with the same options before its escapes are read, so the
            // wildcard flags line up with the folded characters.
            if (!readLikePattern(lvp::textComparisonForm(*text, options), n->textForm, n->wildcard))
                n->problem = "The pattern “" + *text +
                             "” ends with a lone “\\”; write “\\\\” for a backslash.";
        } else if (isStringOperator(operatorType)) {
            n->textForm = lvp::textComparisonForm(*text, options);
        }
    }
    return LVPredicate(std::move(n));
}

LVPredicate LVPredicate::andPredicate(std::vector<LVPredicate> subpredicates) {
    auto n = std::make_shared<Node>();
    n->kind = Kind::And;
    n->subpredicates = std::move(subpredicates);
    return LVPredicate(std::move(n));
}

LVPredicate LVPredicate::orPredicate(std::vector<LVPredicate> subpredicates) {
    auto n = std::make_shared<Node>();
    n->kind = Kind::Or;
    n->subpredicates = std::move(subpredicates);
    return LVPredicate(std::move(n));
}

LVPredicate LVPredicate::notPredicate(LVPredicate predicate) {
    auto n = std::make_shared<Node>();
    n->kind = Kind::Not;
    n->subpredicates.push_back(std::move(predicate));
    return LVPredicate(std::move(n));
}

LVPredicate LVPredicate::refused(std::string reason) {
    auto n = std::make_shared<Node>();
    // With no operands the Or evaluates to false and is described as FALSEPREDICATE, while the
    // reason is reported through problem().
    n->kind = Kind::Or;  // an empty "or": false
    n->problem = std::move(reason);
    return LVPredicate(std::move(n));
}

LVPredicate::Kind LVPredicate::kind() const {
    return node_->kind;
}
const std::string& LVPredicate::key() const {
    return node_->key;
}
std::int32_t LVPredicate::operatorType() const {
    return node_->op;
}
const lvp::Value& LVPredicate::value() const {
    return node_->value;
}
LVComparisonModifier LVPredicate::modifier() const {
    return node_->modifier;
}
LVTextOptions LVPredicate::options() const {
    return node_->options;
}
const std::vector<LVPredicate>& LVPredicate::subpredicates() const {
    return node_->subpredicates;
}

// Depth-first, in operand order: the node's own problem, then the first one found among its
// subpredicates.
std::optional<std::string> LVPredicate::problem() const {
    if (!node_->problem.empty()) return node_->problem;
    for (const LVPredicate& p : node_->subpredicates)
        if (auto found = p.problem()) return found;
    return std::nullopt;
}

// And and Or stop at the first operand that decides the result, so later operands are not
// evaluated.
bool LVPredicate::evaluate(const LVFile& file) const {
    const Node& n = *node_;
    switch (n.kind) {
        case Kind::True:
            return true;
        case Kind::Comparison:
            return evaluateComparison(n, file);
        case Kind::And:
            for (const LVPredicate& p : n.subpredicates)
                if (!p.evaluate(file)) return false;
            return true;
        case Kind::Or:
            for (const LVPredicate& p : n.subpredicates)
                if (p.evaluate(file)) return true;
            return false;
        case Kind::Not:
            return !n.subpredicates.front().evaluate(file);
    }
    return false;
}

bool LVPredicate::evaluate(const LVBrowserItem& item) const {
    // An item with no represented file fails every predicate, even a true one.
    return item.representedObject() && evaluate(*item.representedObject());
}

std::string LVPredicate::description() const {
    const Node& n = *node_;
    switch (n.kind) {
        case Kind::True:
            return "TRUEPREDICATE";
        case Kind::Comparison: {
            std::string out;
            if (n.modifier == LVComparisonModifier::Any) out += "ANY ";
            if (n.modifier == LVComparisonModifier::All) out += "ALL ";
            out += n.key + " " + operatorSymbol(n.op);
            // Adds the flags "[c]", "[d]" or "[cd]" for case- and diacritic-insensitive
            // comparisons.
            const bool c = lvp::hasOption(n.options, LVTextOptions::CaseInsensitive);
            const bool d = lvp::hasOption(n.options, LVTextOptions::DiacriticInsensitive);
            if (c || d) out += std::string("[") + (c ? "c" : "") + (d ? "d" : "") + "]";
            return out + " " + valueText(n.value);
        }
        case Kind::And:
        case Kind::Or: {
            // Empty groups are described the way evaluate treats them: an empty And is true, an
            // empty Or is false.
            if (n.subpredicates.empty())
                return n.kind == Kind::And ? "TRUEPREDICATE" : "FALSEPREDICATE";
            std::string out = "(";
            for (std::size_t i = 0; i < n.subpredicates.size(); ++i) {
                if (i) out += n.kind == Kind::And ? " AND " : " OR ";
                out += n.subpredicates[i].description();
            }
            return out + ")";
        }
        case Kind::Not:
            return "NOT " + n.subpredicates.front().description();
    }
    return {};
}

// Only the defining fields are compared; the prepared forms and `problem` are not. So two refused
// predicates with different reasons compare equal, and subpredicates are compared recursively.
bool operator==(const LVPredicate& a, const LVPredicate& b) {
    const LVPredicate::Node& x = *a.node_;
    const LVPredicate::Node& y = *b.node_;
    // A shared node, as with copies or default predicates, is equal without comparing any fields.
    if (&x == &y) return true;
    return x.kind == y.kind && x.key == y.key && x.op == y.op && x.value == y.value &&
           x.modifier == y.modifier && x.options == y.options && x.subpredicates == y.subpredicates;
}
