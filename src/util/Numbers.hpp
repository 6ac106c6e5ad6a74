// Comparison, equality, minimum and maximum of numbers that may be absent (std::optional).
//
// Arguments may be plain arithmetic values, std::optional of them, or std::nullopt, and may mix
// types: values compare exactly (no lossy int↔double rounding for 64-bit integers, no signed/
// unsigned surprises). NaN equals NaN and orders before every other number, so sorting with these
// functions is always a strict weak order. Header-only and thread-safe.
#pragma once

#include <cmath>
#include <optional>
#include <type_traits>
#include <utility>

namespace lv {

namespace detail {

template <class T>
struct NumberArg : std::false_type {};
template <class T>
requires std::is_arithmetic_v<T>
struct NumberArg<T> : std::true_type {
    using type = T;
};
template <class T>
requires std::is_arithmetic_v<T>
struct NumberArg<std::optional<T>> : std::true_type {
    using type = T;
};
template <>
struct NumberArg<std::nullopt_t> : std::true_type {
    using type = int;
};

template <class T>
concept NumberLike = NumberArg<std::remove_cvref_t<T>>::value;

template <class T>
std::optional<typename NumberArg<std::remove_cvref_t<T>>::type> lift(const T& v) {
    if constexpr (std::is_same_v<std::remove_cvref_t<T>, std::nullopt_t>) {
        return std::nullopt;
    } else {
        return v;
    }
}

template <class A, class B>
int compareValues(A a, B b) {
    if constexpr (std::is_integral_v<A> && std::is_integral_v<B>) {
        // cmp_less does not take bool; promote it.
        using PA = std::conditional_t<std::is_same_v<A, bool>, int, A>;
        using PB = std::conditional_t<std::is_same_v<B, bool>, int, B>;
        const PA x = a;
        const PB y = b;
        return std::cmp_less(x, y) ? -1 : (std::cmp_greater(x, y) ? 1 : 0);
    } else {
        const long double x = a, y = b;  // long double holds every 64-bit integer exactly on x86-64
        const bool nx = std::isnan(x), ny = std::isnan(y);
        if (nx || ny) return nx && ny ? 0 : (nx ? -1 : 1);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
}

}  // namespace detail

// Both absent → 0; an absent first → -1; an absent second → +1; otherwise the values decide.
template <detail::NumberLike A, detail::NumberLike B>
int compareNumber(const A& a, const B& b) {
    const auto x = detail::lift(a);
    const auto y = detail::lift(b);
    if (!x && !y) return 0;
    if (!x) return -1;
    if (!y) return 1;
    return detail::compareValues(*x, *y);
}

// Both absent → true; exactly one absent → false; otherwise equal values.
template <detail::NumberLike A, detail::NumberLike B>
bool isEqualNumber(const A& a, const B& b) {
    const auto x = detail::lift(a);
    const auto y = detail::lift(b);
    if (!x || !y) return !x && !y;
    return detail::compareValues(*x, *y) == 0;
}

// `b` when `a` compares greater than it, else `a` (absent orders first, as in compareNumber): of
// equal values the first wins.
template <class T>
std::optional<T> minNumber(const std::optional<T>& a, const std::optional<T>& b) {
    return compareNumber(a, b) > 0 ? b : a;
}
template <class T>
requires std::is_arithmetic_v<T> T minNumber(T a, T b) {
    return detail::compareValues(a, b) > 0 ? b : a;
}

// `a` unless it compares less than `b`.
template <class T>
std::optional<T> maxNumber(const std::optional<T>& a, const std::optional<T>& b) {
    return compareNumber(a, b) < 0 ? b : a;
}
template <class T>
requires std::is_arithmetic_v<T> T maxNumber(T a, T b) {
    return detail::compareValues(a, b) < 0 ? b : a;
}

}  // namespace lv
