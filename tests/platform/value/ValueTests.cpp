// In-memory behaviour of property-list values.
#include <gtest/gtest.h>

#include "platform/value/Value.hpp"

using lvp::Array;
using lvp::Dictionary;
using lvp::Value;

TEST(Value, DeepCopyDoesNotShareNestedContainers) {
    // A false maybe-uninitialized in std::variant's move at -O3 (GCC bug 80635).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
    Value original = Dictionary{{"list", Array{1, 2}}, {"name", "a"}};
    // Copying a Value copies the nested containers too, so appending 3 through the copy's list
    // must leave the original's list at its two elements.
    Value copy = original;
    copy["list"].array()->push_back(3);
#pragma GCC diagnostic pop
    copy["name"] = "b";
    EXPECT_EQ(original.find("list")->array()->size(), 2u);
    EXPECT_EQ(*original.find("name")->string(), "a");
    // After both edits the copy holds a three-element list and the name "b", so it no longer
    // equals the original.
    EXPECT_FALSE(copy == original);
}

TEST(Value, DictionaryKeepsInsertionOrderButComparesWithoutIt) {
    Dictionary a{{"z", 1}, {"a", 2}};
    a.set("z", 3);  // replacing keeps the position
    // Replacing "z" with set keeps its first place, so the keys stay in the order z, a.
    EXPECT_EQ(a.keys(), (std::vector<std::string>{"z", "a"}));
    Dictionary b{{"a", 2}, {"z", 3}};
    // a holds z=3, a=2 and b holds a=2, z=3 in the other order; equality ignores key order.
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a.erase("z"));
    // erase reports whether a key was removed, so a second erase of the same key returns false.
    EXPECT_FALSE(a.erase("z"));
    EXPECT_FALSE(a == b);
}

TEST(Value, NumericAccessConvertsBetweenNumberKindsOnly) {
    struct Case {
        Value v;
        std::optional<std::int64_t> integer;
        std::optional<double> real;
    };
    // Each case gives the expected toInteger and toReal results: true reads as 1, -2.75 truncates
    // to -2, 1e300 has no integer form, and neither a string nor a null Value converts.
    const Case cases[] = {
        {Value(true), 1, 1.0},
        {Value(42), 42, 42.0},
        {Value(-2.75), -2, -2.75},
        {Value(1e300), std::nullopt, 1e300},
        {Value("12"), std::nullopt, std::nullopt},
        {Value(), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.v.toInteger(), c.integer) << c.v.describe();
        EXPECT_EQ(c.v.toReal(), c.real) << c.v.describe();
    }
    EXPECT_FALSE(Value(1) == Value(1.0));  // plist integers and reals are different types
}

TEST(Value, IndexingNullMakesADictionary) {
    Value v;
    // operator[] on a null Value turns it into a dictionary and creates the missing "{Exif}" entry
    // on the way down.
    v["{Exif}"]["ISOSpeedRatings"] = Array{Value(200)};
    ASSERT_TRUE(v.isDictionary());
    EXPECT_EQ(v.find("{Exif}")->find("ISOSpeedRatings")->array()->at(0).integerOr(0), 200);
    // find returns null both for an absent key and for a Value that is not a dictionary.
    EXPECT_EQ(v.find("missing"), nullptr);
    EXPECT_EQ(Value(3).find("x"), nullptr);
}
