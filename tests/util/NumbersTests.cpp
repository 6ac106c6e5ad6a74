// Tests of the nil-tolerant number helpers, including mixed-type exactness.
#include "util/Numbers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace {

constexpr auto kNaN = std::numeric_limits<double>::quiet_NaN();
// 2^63 - 1 has no exact double, and converting it gives 2^63, so a comparison through double would
// call it equal to 9223372036854775808.0 and not smaller.
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

TEST(CompareNumber, AbsentValuesOrderFirst) {
    const std::optional<int> none;
    EXPECT_EQ(lv::compareNumber(none, none), 0);
    EXPECT_EQ(lv::compareNumber(std::nullopt, 0), -1);
    EXPECT_EQ(lv::compareNumber(std::optional<double>(-1e300), std::nullopt), 1);
    EXPECT_TRUE(lv::isEqualNumber(none, std::nullopt));
    EXPECT_FALSE(lv::isEqualNumber(none, 0));
    EXPECT_FALSE(lv::isEqualNumber(0.0, none));
}

TEST(CompareNumber, MixedTypesCompareExactly) {
    // Each pair would compare wrongly through a plain double or a plain signed/unsigned cast.
    EXPECT_EQ(lv::compareNumber(kInt64Max, 9223372036854775808.0), -1);  // 2^63 - 1 < 2^63
    EXPECT_EQ(lv::compareNumber(kInt64Max, kInt64Max - 1), 1);
    // A plain cast of -1 to std::uint64_t gives the largest value, which would make this pair
    // equal; the expected 1 requires the sign to be honoured.
    EXPECT_EQ(lv::compareNumber(std::numeric_limits<std::uint64_t>::max(), -1), 1);
    // The usual arithmetic conversions turn -1 into the largest unsigned value against 0u, so only
    // a sign-aware comparison yields -1.
    EXPECT_EQ(lv::compareNumber(-1, 0u), -1);
    EXPECT_EQ(lv::compareNumber(std::optional<std::uint32_t>(3), std::optional<double>(3.0)), 0);
    // A bool is compared as a number, true counting as 1.
    EXPECT_TRUE(lv::isEqualNumber(true, 1));
    EXPECT_TRUE(lv::isEqualNumber(3, 3.0));
    EXPECT_FALSE(lv::isEqualNumber(3, 3.5));
}

TEST(CompareNumber, NaNIsATotalOrder) {
    EXPECT_EQ(lv::compareNumber(kNaN, kNaN), 0);
    // NaN sorts below every other number, negative infinity included, and equals itself, so
    // sorting by compareNumber stays consistent.
    EXPECT_EQ(lv::compareNumber(kNaN, -std::numeric_limits<double>::infinity()), -1);
    EXPECT_EQ(lv::compareNumber(0, kNaN), 1);
    EXPECT_TRUE(lv::isEqualNumber(kNaN, kNaN));
}

TEST(MinMaxNumber, ReceiverUnlessTheArgumentWins) {
    EXPECT_EQ(lv::minNumber(5, 3), 3);
    EXPECT_EQ(lv::maxNumber(5, 3), 5);
    EXPECT_EQ(lv::minNumber(2.5, 2.5), 2.5);
    // Equal values: the receiver comes back (visible with -0.0 against +0.0).
    EXPECT_TRUE(std::signbit(lv::minNumber(-0.0, 0.0)));
    // maxNumber also keeps the receiver -0.0, so neither function swaps equal values.
    EXPECT_TRUE(std::signbit(lv::maxNumber(-0.0, 0.0)));
    const std::optional<int> none, seven = 7;
    // An absent value is smaller than any number, so minNumber returns it and maxNumber returns
    // the present value whichever side it is on.
    EXPECT_EQ(lv::minNumber(seven, none), none);  // absent orders first
    EXPECT_EQ(lv::maxNumber(seven, none), seven);
    EXPECT_EQ(lv::maxNumber(none, seven), seven);
}

}  // namespace
