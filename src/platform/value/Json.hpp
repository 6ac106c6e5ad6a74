// JSON text of a property-list value, for scripts and other tools (`lumivorant info --json`,
// `list --format json`).
//
// The form is stable (docs/metadata.md, "Machine-readable output"): dictionaries become objects
// with their keys in the dictionary's order, arrays arrays, integers and reals numbers (a real
// that is not finite becomes null), booleans true/false, null null, strings strings (bytes that
// are not UTF-8 become U+FFFD), dates ISO 8601 text in the local time zone with its offset
// ("2024-05-06T07:08:09+02:00", fractions of a second only when there are any), data base64 text.
// Threads: pure; the local time zone is read from the environment (TZ) as localtime_r does.
#pragma once

#include <string>

#include "platform/value/Value.hpp"

namespace lvp {

// The value as JSON text; indented by two spaces per level, or on one line when `compact`.
std::string jsonText(const Value& value, bool compact = false);

// A date as the JSON text shows it (without quotes).
std::string iso8601LocalText(const Date& date);

}  // namespace lvp
