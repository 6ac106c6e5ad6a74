// LVFailureAlert: the question a copy or conversion asks when one file fails, and the answer the
// user gives — the GUI side of resolving a file operation's failures.
//
// Buttons by kind (first is the default):
//   already exists    "Skip", "Keep Both Files", "Replace", "Stop"   (closed otherwise: stop)
//   conversion error  "Skip", "Stop"                                   (closed otherwise:
//   undecided) unhandled error   "Skip", "Stop", "Try Again"                      (closed
//   otherwise: undecided)
// each with the "Apply to All" check box.
// Threads: main thread (the worker waits for the answer).
#pragma once

#include <string>

class QWidget;

enum class LVFailureKind { AlreadyExists, Conversion, Unhandled };

// Answer codes as the file operations number them.
enum class LVFailureAction {
    Undecided = 0,
    Stop = 1,
    Skip = 2,
    TryAgain = 3,
    Replace = 4,
    KeepBoth = 5
};

struct LVFailureAnswer {
    LVFailureAction action = LVFailureAction::Undecided;
    bool applyToAll = false;
};

class LVFailureAlert {
  public:
    static LVFailureAnswer ask(QWidget* window, LVFailureKind kind, const std::string& message,
                               const std::string& informative, bool applyToAll);
    LVFailureAlert() = delete;
};
