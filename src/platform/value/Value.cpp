// In-memory behaviour of property-list values: access, conversion, equality, description.
#include "platform/value/Value.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace lvp {

// Reads the system clock with microsecond resolution as Unix seconds, then moves it to the 2001
// reference by subtracting kUnixToReference. For example, Unix time 978307200.5 gives
// secondsSinceReference 0.5.
Date Date::now() {
    using namespace std::chrono;
    auto us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return fromUnixSeconds(static_cast<double>(us) / 1e6);
}

// Entries go through set() in order, so a repeated key keeps its first position and takes the last
// value: {{"a", 1}, {"a", 2}} holds the single entry a = 2.
Dictionary::Dictionary(std::initializer_list<Entry> entries) {
    for (const auto& e : entries) set(e.first, e.second);
}

// Linear scan that returns the first matching entry. operator[] and set() never append a key that
// is already present, so a key they insert matches only one entry. Lookup cost grows with the
// number of keys.
const Value* Dictionary::find(std::string_view key) const {
    for (const auto& e : entries_)
        if (e.first == key) return &e.second;
    return nullptr;
}

Value* Dictionary::find(std::string_view key) {
    for (auto& e : entries_)
        if (e.first == key) return &e.second;
    return nullptr;
}

// A missing key is appended at the end with a null Value, which keeps the order of first
// insertion. The returned reference points into the entry vector, so a later insertion that
// reallocates, or any erase, invalidates it.
Value& Dictionary::operator[](std::string_view key) {
    if (Value* v = find(key)) return *v;
    entries_.emplace_back(std::string(key), Value());
    return entries_.back().second;
}

// Goes through operator[], so a present key is overwritten in its old position and is not moved to
// the end.
void Dictionary::set(std::string_view key, Value value) {
    (*this)[key] = std::move(value);
}

// Removes only the first matching entry. Later entries shift down and keep their relative order.
// Returns false and changes nothing when the key is absent.
bool Dictionary::erase(std::string_view key) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.first == key; });
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
}

std::vector<std::string> Dictionary::keys() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) out.push_back(e.first);
    return out;
}

// Sizes are compared first. Then each key of `a` is looked up in `b`, so order is ignored: {x = 1;
// y = 2} equals {y = 2; x = 1}. With equal sizes and unique keys, finding every key of `a` in `b`
// means both hold the same key set. The cost is quadratic in the size.
bool operator==(const Dictionary& a, const Dictionary& b) {
    if (a.size() != b.size()) return false;
    for (const auto& [key, value] : a) {
        const Value* other = b.find(key);
        if (!other || !(*other == value)) return false;
    }
    return true;
}

// The pointer refers to the object the Box owns on the heap, so it stays valid while this Value
// keeps holding that array, even if the Value itself is moved.
const Array* Value::array() const {
    auto* b = std::get_if<Box<lvp::Array>>(&v_);
    return b ? &b->get() : nullptr;
}
Array* Value::array() {
    auto* b = std::get_if<Box<lvp::Array>>(&v_);
    return b ? &b->get() : nullptr;
}
const Dictionary* Value::dictionary() const {
    auto* b = std::get_if<Box<lvp::Dictionary>>(&v_);
    return b ? &b->get() : nullptr;
}
Dictionary* Value::dictionary() {
    auto* b = std::get_if<Box<lvp::Dictionary>>(&v_);
    return b ? &b->get() : nullptr;
}

std::optional<std::int64_t> Value::toInteger() const {
    switch (type()) {
        case Type::Bool:
            return *boolValue() ? 1 : 0;
        case Type::Integer:
            return std::get<std::int64_t>(v_);
        case Type::Real: {
            double d = std::get<double>(v_);
            if (!std::isfinite(d) || d >= 9.2233720368547758e18 || d < -9.2233720368547758e18)
                return std::nullopt;
            return static_cast<std::int64_t>(d);  // truncates, as C casts do
        }
        default:
            return std::nullopt;
    }
}

// Integers with magnitude above 2^53 may lose precision when converted to double.
std::optional<double> Value::toReal() const {
    switch (type()) {
        case Type::Bool:
            return *boolValue() ? 1.0 : 0.0;
        case Type::Integer:
            return static_cast<double>(std::get<std::int64_t>(v_));
        case Type::Real:
            return std::get<double>(v_);
        default:
            return std::nullopt;
    }
}

// Only exact zero is false. A NaN real compares unequal to 0.0, so it reads as true.
std::optional<bool> Value::toBool() const {
    switch (type()) {
        case Type::Bool:
            return *boolValue();
        case Type::Integer:
            return std::get<std::int64_t>(v_) != 0;
        case Type::Real:
            return std::get<double>(v_) != 0.0;
        default:
            return std::nullopt;
    }
}

// Only a real string qualifies. A number is not converted; it yields the fallback.
std::string Value::stringOr(std::string_view fallback) const {
    if (const std::string* s = string()) return *s;
    return std::string(fallback);
}

const Value* Value::find(std::string_view key) const {
    const lvp::Dictionary* d = dictionary();
    return d ? d->find(key) : nullptr;
}

// Any value that is not a dictionary, including a number or a string, is replaced by an empty
// dictionary and its content is lost. For example, Value v = 5; v["a"] = 1; makes v {a = 1}.
Value& Value::operator[](std::string_view key) {
    if (isNull()) v_ = Box<lvp::Dictionary>(lvp::Dictionary{});
    lvp::Dictionary* d = dictionary();
    if (!d) {
        // Indexing a non-dictionary by key turns it into one, like assigning a fresh dictionary.
        v_ = Box<lvp::Dictionary>(lvp::Dictionary{});
        d = dictionary();
    }
    return (*d)[key];
}

// Types must match before contents are compared, so Integer 1 differs from Real 1.0 and Bool true
// differs from Integer 1. Reals compare with ==, so a NaN never equals itself. Dictionaries
// compare without regard to order.
bool operator==(const Value& a, const Value& b) {
    if (a.type() != b.type()) return false;
    switch (a.type()) {
        case Value::Type::Null:
            return true;
        case Value::Type::Array:
            return *a.array() == *b.array();
        case Value::Type::Dictionary:
            return *a.dictionary() == *b.dictionary();
        case Value::Type::Bool:
            return *a.boolValue() == *b.boolValue();
        case Value::Type::Integer:
            return *a.toInteger() == *b.toInteger();
        case Value::Type::Real:
            return *a.toReal() == *b.toReal();
        case Value::Type::String:
            return *a.string() == *b.string();
        case Value::Type::Date:
            return *a.date() == *b.date();
        case Value::Type::Data:
            return *a.data() == *b.data();
    }
    return false;
}

namespace {

// Appends recursively, one level of C++ recursion per level of nesting. Strings are quoted without
// escaping. Dates print as reference seconds with three decimals, and data prints only its byte
// count.
void describeInto(const Value& v, std::string& out) {
    char buf[64];
    switch (v.type()) {
        case Value::Type::Null:
            out += "null";
            break;
        case Value::Type::Bool:
            out += *v.boolValue() ? "true" : "false";
            break;
        case Value::Type::Integer:
            out += std::to_string(*v.toInteger());
            break;
        case Value::Type::Real:
            // 17 significant digits are enough to reproduce any double exactly, for example 0.1
            // prints as 0.10000000000000001.
            std::snprintf(buf, sizeof buf, "%.17g", *v.toReal());
            out += buf;
            break;
        case Value::Type::String:
            out += '"';
            out += *v.string();
            out += '"';
            break;
        case Value::Type::Date:
            std::snprintf(buf, sizeof buf, "<date %.3f>", v.date()->secondsSinceReference);
            out += buf;
            break;
        case Value::Type::Data:
            std::snprintf(buf, sizeof buf, "<%zu bytes>", v.data()->size());
            out += buf;
            break;
        case Value::Type::Array: {
            out += '(';
            bool first = true;
            for (const Value& e : *v.array()) {
                if (!first) out += ", ";
                first = false;
                describeInto(e, out);
            }
            out += ')';
            break;
        }
        case Value::Type::Dictionary: {
            out += '{';
            bool first = true;
            for (const auto& [k, e] : *v.dictionary()) {
                if (!first) out += "; ";
                first = false;
                out += k;
                out += " = ";
                describeInto(e, out);
            }
            out += '}';
            break;
        }
    }
}

}  // namespace

std::string Value::describe() const {
    std::string out;
    describeInto(*this, out);
    return out;
}

}  // namespace lvp
