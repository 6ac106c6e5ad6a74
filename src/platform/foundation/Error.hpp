// The error record of operations that can fail, and the "not found" index.
//
// Operations that can fail return bool (or a null result) and, when the caller passes an LVError*,
// fill it. Exceptions are not used for ordinary failures.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

// The index result meaning "not found": the largest signed 64-bit integer.
inline constexpr std::int64_t LVNotFound = std::numeric_limits<std::int64_t>::max();

// The program's own error domain.
inline constexpr const char* LVErrorDomain = "LVErrorDomain";

struct LVError {
    std::string domain;
    std::int64_t code = 0;
    std::string description;         // one sentence for the user
    std::string failureReason;       // why it failed, when known
    std::string recoverySuggestion;  // what the user can do

    // Fills *out when the caller asked for an error; returns false so that `return fail(...)` reads
    // well.
    static bool fill(LVError* out, std::string domain, std::int64_t code, std::string description,
                     std::string failureReason = {}, std::string recoverySuggestion = {}) {
        if (out) {
            out->domain = std::move(domain);
            out->code = code;
            out->description = std::move(description);
            out->failureReason = std::move(failureReason);
            out->recoverySuggestion = std::move(recoverySuggestion);
        }
        return false;
    }
};
