// One launch of the program as the usage record keeps it: when it started and ended, the version,
// and how many photos (and bytes of source files) were converted and renamed during it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/value/Value.hpp"

struct LVStatisticsSession {
    std::optional<lvp::Date> sessionStartDate;
    std::optional<lvp::Date> sessionEndDate;  // absent while running, or after a crash
    std::optional<std::string> sessionAppVersion;
    std::uint64_t convertedCount = 0, convertedSize = 0, renamedCount = 0, renamedSize = 0;

    // The file's session dictionary: "ConvertedCount", "ConvertedSize", "RenamedCount",
    // "RenamedSize", and when present "SessionAppVersion", "SessionStartDate",
    // "SessionEndDate" (reals, seconds since 2001-01-01 UTC). Missing or wrongly typed
    // counters read as 0, negative ones too.
    static LVStatisticsSession fromDictionary(const lvp::Dictionary& dictionary);
    lvp::Dictionary dictionaryRepresentation() const;
    bool isComplete() const { return sessionStartDate && sessionEndDate; }
};
