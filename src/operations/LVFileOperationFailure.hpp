// A failure of one item of a file operation as a resolver sees it: its kind, the error, the texts
// of the question and the answers it offers.
//
// Kinds: an LVErrorDomain error is a conversion failure (answers Skip, Stop); a file error with
// EEXIST is an existing destination (Skip, Keep Both Files, Replace, Stop); anything else is an
// unhandled failure (Skip, Stop, Try Again). Failures of the same kind share their answer key
// "domain:code", under which "Apply to All" answers are kept for the rest of the run.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "library/LVFile.hpp"
#include "operations/LVResolveAction.hpp"
#include "platform/foundation/Error.hpp"

enum class LVFailureKind { AlreadyExists, Conversion, Unhandled };

// One answer a question offers, with its button title (localized).
struct LVResolveChoice {
    LVResolveActionType action;
    std::string title;
};

struct LVFileOperationFailure {
    LVFailureKind kind = LVFailureKind::Unhandled;
    LVError error;
    LVFileRef file;                     // the photo being processed
    std::filesystem::path destination;  // where it was going
    std::string messageText;            // "“a.jpg” couldn’t be copied to “Out”."
    std::string informativeText;        // the reason (and what to do), possibly empty
    // In button order: default, alternate, other, added.
    std::vector<LVResolveChoice> choices;
    bool applyToAll = false;  // initial state of the "Apply to All" check box
    // The answer when the question is dismissed without a button (Escape, closed window).
    LVResolveActionType dismissedAnswer = LVResolveActionType::Undecided;

    bool offers(LVResolveActionType action) const;
};

LVFailureKind failureKindForError(const LVError& error);
// "domain:code", e.g. "lvp.File:17".
std::string resolveKeyForError(const LVError& error);
// The answers offered for a kind, in button order.
std::vector<LVResolveChoice> choicesForFailureKind(LVFailureKind kind);
LVResolveActionType dismissedAnswerForFailureKind(LVFailureKind kind);
// The informative text of a failure: the failure reason, followed by the recovery suggestion
// when there is one. Without a reason: the suggestion alone for unhandled failures and
// conversion failures, nothing for an existing destination.
std::string informativeTextForError(LVFailureKind kind, const LVError& error);
