// Failure kinds of file operations, their answer keys, choices and informative texts.
#include "operations/LVFileOperationFailure.hpp"

#include <cerrno>

#include "platform/foundation/FileUtilities.hpp"
#include "util/Localization.hpp"

// The dismissed answer counts as offered even when no button carries it, so Undecided (the
// dismissed answer of conversion and unhandled failures) and Stop (for an existing destination)
// are always accepted.
bool LVFileOperationFailure::offers(LVResolveActionType action) const {
    if (action == dismissedAnswer) return true;
    for (const LVResolveChoice& c : choices)
        if (c.action == action) return true;
    return false;
}

LVFailureKind failureKindForError(const LVError& error) {
    // Every LVErrorDomain error is a conversion failure whatever its code; a file-domain error
    // counts as an existing destination only for EEXIST, so a write error or ECANCELED falls
    // through to Unhandled.
    if (error.domain == LVErrorDomain) return LVFailureKind::Conversion;
    if (error.domain == lvp::kFileErrorDomain && error.code == EEXIST)
        return LVFailureKind::AlreadyExists;
    return LVFailureKind::Unhandled;
}

std::string resolveKeyForError(const LVError& error) {
    // The key leaves out every text, so two failures on different files with the same domain and
    // code share one "Apply to All" answer.
    return error.domain + ":" + std::to_string(error.code);
}

std::vector<LVResolveChoice> choicesForFailureKind(LVFailureKind kind) {
    using T = LVResolveActionType;
    switch (kind) {
        case LVFailureKind::AlreadyExists:
            return {{T::Skip, lv::localized("Skip")},
                    {T::KeepBoth, lv::localized("Keep Both Files")},
                    {T::Replace, lv::localized("Replace")},
                    {T::Stop, lv::localized("Stop")}};
        case LVFailureKind::Conversion:
            return {{T::Skip, lv::localized("Skip")}, {T::Stop, lv::localized("Stop")}};
        case LVFailureKind::Unhandled:
            break;
    }
    // Unhandled failures reach this through the break; they are the only kind that also offers Try
    // Again.
    return {{T::Skip, lv::localized("Skip")},
            {T::Stop, lv::localized("Stop")},
            {T::TryAgain, lv::localized("Try Again")}};
}

LVResolveActionType dismissedAnswerForFailureKind(LVFailureKind kind) {
    // Only an existing destination stops the operation when dismissed; the other kinds give
    // Undecided, which fails the item.
    return kind == LVFailureKind::AlreadyExists ? LVResolveActionType::Stop
                                                : LVResolveActionType::Undecided;
}

std::string informativeTextForError(LVFailureKind kind, const LVError& error) {
    if (!error.failureReason.empty())
        return error.recoverySuggestion.empty()
                   ? error.failureReason
                   : error.failureReason + " " + error.recoverySuggestion;
    if (kind == LVFailureKind::AlreadyExists) return {};
    return error.recoverySuggestion;
}
