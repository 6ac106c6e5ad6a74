// Property-list values: the one type for metadata dictionaries, archives, settings, preset files
// and service messages.
//
// Ownership: a Value owns everything beneath it; copying a Value copies deeply.
// Threads: a Value is a plain value; concurrent reads are safe, writes need external locking.
// Errors: typed accessors never throw; they return null pointers / nullopt / the fallback.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace lvp {

class Value;

// A point in time as property lists store it: seconds since 2001-01-01 00:00:00 UTC.
struct Date {
    double secondsSinceReference = 0.0;

    static Date now();
    static Date fromUnixSeconds(double unixSeconds) { return {unixSeconds - kUnixToReference}; }
    double unixSeconds() const { return secondsSinceReference + kUnixToReference; }

    static constexpr double kUnixToReference = 978307200.0;
    friend auto operator<=>(const Date&, const Date&) = default;
};

using Data = std::vector<std::uint8_t>;
using Array = std::vector<Value>;

// A dictionary keeping the order in which keys were first inserted (archives rely on the order);
// equality ignores the order, as property lists do.
class Dictionary {
  public:
    using Entry = std::pair<std::string, Value>;

    Dictionary() = default;
    Dictionary(std::initializer_list<Entry> entries);

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    bool contains(std::string_view key) const { return find(key) != nullptr; }

    const Value* find(std::string_view key) const;
    Value* find(std::string_view key);
    // Inserts a null value at the end when the key is missing.
    Value& operator[](std::string_view key);
    // Replaces the value of a present key in place; appends a new key.
    void set(std::string_view key, Value value);
    bool erase(std::string_view key);
    void clear() { entries_.clear(); }
    std::vector<std::string> keys() const;

    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }

    friend bool operator==(const Dictionary& a, const Dictionary& b);

  private:
    std::vector<Entry> entries_;
};

class Value {
  public:
    enum class Type { Null, Bool, Integer, Real, String, Date, Data, Array, Dictionary };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v_(b) {}
    Value(int i) : v_(std::int64_t{i}) {}
    Value(unsigned i) : v_(std::int64_t{i}) {}
    Value(long i) : v_(std::int64_t{i}) {}
    Value(long long i) : v_(std::int64_t{i}) {}
    Value(unsigned long i) : v_(static_cast<std::int64_t>(i)) {}
    Value(unsigned long long i) : v_(static_cast<std::int64_t>(i)) {}
    Value(double d) : v_(d) {}
    Value(float f) : v_(double{f}) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(lvp::Date d) : v_(d) {}
    Value(lvp::Data d) : v_(std::move(d)) {}
    Value(lvp::Array a) : v_(Box<lvp::Array>(std::move(a))) {}
    Value(lvp::Dictionary d) : v_(Box<lvp::Dictionary>(std::move(d))) {}

    Type type() const { return static_cast<Type>(v_.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isReal() const { return type() == Type::Real; }
    bool isNumber() const { return isInteger() || isReal(); }
    bool isString() const { return type() == Type::String; }
    bool isDate() const { return type() == Type::Date; }
    bool isData() const { return type() == Type::Data; }
    bool isArray() const { return type() == Type::Array; }
    bool isDictionary() const { return type() == Type::Dictionary; }

    // Exact-type access: null when the value has another type.
    const bool* boolValue() const { return std::get_if<bool>(&v_); }
    const std::string* string() const { return std::get_if<std::string>(&v_); }
    const lvp::Date* date() const { return std::get_if<lvp::Date>(&v_); }
    const lvp::Data* data() const { return std::get_if<lvp::Data>(&v_); }
    const lvp::Array* array() const;
    lvp::Array* array();
    const lvp::Dictionary* dictionary() const;
    lvp::Dictionary* dictionary();

    // Numeric access with conversion between bool, integer and real (as property-list readers
    // commonly do); nullopt for other types.
    std::optional<std::int64_t> toInteger() const;
    std::optional<double> toReal() const;
    std::optional<bool> toBool() const;

    // Convenience with fallbacks.
    std::int64_t integerOr(std::int64_t fallback) const { return toInteger().value_or(fallback); }
    double realOr(double fallback) const { return toReal().value_or(fallback); }
    bool boolOr(bool fallback) const { return toBool().value_or(fallback); }
    std::string stringOr(std::string_view fallback) const;

    // Dictionary shortcuts: null when this is not a dictionary or the key is missing.
    const Value* find(std::string_view key) const;
    // Makes this a dictionary if it is null, then behaves as Dictionary::operator[].
    Value& operator[](std::string_view key);

    // A readable one-line description (for logs, `lumivorant info` and test failure messages).
    std::string describe() const;

    friend bool operator==(const Value& a, const Value& b);

  private:
    // Deep-copying box so that the recursive types can live in the variant.
    template <class T>
    class Box {
      public:
        explicit Box(T t) : p_(std::make_unique<T>(std::move(t))) {}
        Box(const Box& o) : p_(std::make_unique<T>(*o.p_)) {}
        Box(Box&&) noexcept = default;
        Box& operator=(const Box& o) {
            if (this != &o) p_ = std::make_unique<T>(*o.p_);
            return *this;
        }
        Box& operator=(Box&&) noexcept = default;
        T& get() { return *p_; }
        const T& get() const { return *p_; }

      private:
        std::unique_ptr<T> p_;
    };

    std::variant<std::monostate, bool, std::int64_t, double, std::string, lvp::Date, lvp::Data,
                 Box<lvp::Array>, Box<lvp::Dictionary>>
        v_;
};

}  // namespace lvp
