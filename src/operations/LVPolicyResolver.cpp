// Policy answers to failures of file operations.
#include "operations/LVPolicyResolver.hpp"

// Only AlreadyExists goes to the conflict policy; every other kind follows the failure policy,
// where Ask and SkipAndReport both give a one-off Skip. Conflict answers other than Stop carry
// applyToAll, so later conflicts get the same answer, and Fail returns the default Undecided.
LVResolveAction LVPolicyResolver::resolve(const LVFileOperation&,
                                          const LVFileOperationFailure& failure) {
    if (failure.kind != LVFailureKind::AlreadyExists) {
        if (failures_ == LVFailurePolicy::Stop) return {LVResolveActionType::Stop, false};
        return {LVResolveActionType::Skip, false};  // Skip is offered for every other kind
    }
    switch (policy_) {
        case LVConflictPolicy::Fail:
            return {};
        case LVConflictPolicy::Skip:
            return {LVResolveActionType::Skip, true};
        case LVConflictPolicy::Replace:
            return {LVResolveActionType::Replace, true};
        case LVConflictPolicy::KeepBoth:
            return {LVResolveActionType::KeepBoth, true};
        case LVConflictPolicy::Stop:
            return {LVResolveActionType::Stop, false};
    }
    return {};
}
