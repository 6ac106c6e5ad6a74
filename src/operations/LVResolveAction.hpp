// The answer to one kind of failure of a file operation: what to do, and whether to give the same
// answer to every later failure of that kind without asking.
#pragma once

#include <cstdint>

// The stored values are part of the contract with the resolvers (alerts, the command line).
enum class LVResolveActionType : std::int32_t {
    Undecided = 0,  // no answer (an alert closed another way): the item fails
    Stop = 1,       // stop the whole operation
    Skip = 2,       // skip this file
    TryAgain = 3,   // try the same step again; never applied to all automatically
    Replace = 4,    // replace the existing destination
    KeepBoth = 5,   // write under a new unique name ("name 2.ext")
};

struct LVResolveAction {
    LVResolveActionType actionType = LVResolveActionType::Undecided;
    bool applyToAll = false;

    friend bool operator==(const LVResolveAction&, const LVResolveAction&) = default;
};
