// JSON text of property-list values: every type, the text JSON cannot hold as it is, dates in the
// local zone, and data as base64.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "platform/value/Json.hpp"

namespace {

using lvp::Array;
using lvp::Data;
using lvp::Dictionary;
using lvp::Value;

// Each case pairs a value with the compact text it must give; with the second argument true the
// text has no spaces or line breaks, and what names the case on failure.
TEST(Json, ValuesOfEveryType) {
    struct Case {
        const char* what;
        Value value;
        const char* expected;
    };
    const Case cases[] = {
        {"null", Value(), "null"},
        {"booleans", Array{true, false}, "[true,false]"},
        {"integers", Array{0, -7, std::numeric_limits<std::int64_t>::max()},
         "[0,-7,9223372036854775807]"},
        {"reals, shortest text that reads back", Array{0.004, 2.8, 200.0, 1e-30, -0.5},
         "[0.004,2.8,200,1e-30,-0.5]"},
        {"reals JSON cannot hold",
         Array{std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()},
         "[null,null]"},
        {"escapes", Value(std::string("a\"b\\c\nd\te\x01\x7F", 11)),
         "\"a\\\"b\\\\c\\nd\\te\\u0001\\u007f\""},
        {"UTF-8 kept", Value("Straße ©"), "\"Straße ©\""},
        {"bytes that are not UTF-8", Value(std::string("Caf\xE9 \xED\xA0\x80")),
         "\"Caf\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"base64 of 0 to 4 bytes",
         Array{Data{}, Data{'M'}, Data{'M', 'a'}, Data{'M', 'a', 'n'}, Data{'M', 'a', 'n', 'y'}},
         "[\"\",\"TQ==\",\"TWE=\",\"TWFu\",\"TWFueQ==\"]"},
        {"dictionaries keep their order",
         Dictionary{{"z", 1}, {"a", Value(Dictionary{})}, {"m", Value(Array{})}},
         "{\"z\":1,\"a\":{},\"m\":[]}"},
    };
    // The cases cover both padding lengths of base64, one byte giving two "=" and two bytes one,
    // and dictionaries written in insertion order, not sorted.
    for (const Case& c : cases) EXPECT_EQ(lvp::jsonText(c.value, true), c.expected) << c.what;
}

TEST(Json, IndentedByTwoSpaces) {
    const Value v = Array{Dictionary{{"Path", "a.jpg"}, {"Size", Array{1, 2}}}};
    // Without the flag each item goes on its own line, indented two spaces per level, keys are
    // followed by ": ", and the text ends with a line break.
    EXPECT_EQ(lvp::jsonText(v),
              "[\n  {\n    \"Path\": \"a.jpg\",\n    \"Size\": [\n      1,\n      2\n    ]\n  "
              "}\n]\n");
}

// Dates read as the clock on the wall where the photo is looked at, with the zone's offset.
TEST(Json, DatesAreIso8601InTheLocalZone) {
    // TZ is saved and restored at the end so later tests keep the zone they started with; EXPECT
    // rather than ASSERT keeps the restore reachable when a check fails.
    const char* saved = std::getenv("TZ");
    const std::string before = saved ? saved : "";
    const auto at = [](const char* zone, double unixSeconds) {
        setenv("TZ", zone, 1);
        // tzset must follow setenv, or the local-time conversion may still use the previous zone.
        tzset();
        return lvp::jsonText(Value(lvp::Date::fromUnixSeconds(unixSeconds)), true);
    };
    // 2024-05-06 05:08:09 UTC
    EXPECT_EQ(at("Europe/Berlin", 1714972089), "\"2024-05-06T07:08:09+02:00\"");
    EXPECT_EQ(at("America/New_York", 1714972089), "\"2024-05-06T01:08:09-04:00\"");
    // In UTC the offset is written as Z, and the quarter second shows as three fraction digits,
    // where whole seconds show none.
    EXPECT_EQ(at("UTC", 1714972089.25), "\"2024-05-06T05:08:09.250Z\"");
    // Kolkata's offset of 5:30 checks that a half-hour offset keeps its minutes.
    EXPECT_EQ(at("Asia/Kolkata", 1714972089), "\"2024-05-06T10:38:09+05:30\"");
    if (saved)
        setenv("TZ", before.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace
