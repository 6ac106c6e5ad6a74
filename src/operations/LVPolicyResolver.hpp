// LVPolicyResolver: answers failures without asking anyone, by a policy for existing destinations
// (the command line's --on-conflict) and one for every other failure (--on-error, the window's
// "When a photo fails" setting): skip it and go on (the item fails and is reported), or stop the
// run. An existing destination under the Fail policy is left Undecided: the item fails and the run
// goes on.
// Threads: any; it keeps no state.
#pragma once

#include "operations/LVFileOperationResolver.hpp"

enum class LVConflictPolicy {
    Fail,      // an existing destination is a failure (never overwrite silently)
    Skip,      // leave the existing file, skip the photo
    Replace,   // replace the existing file
    KeepBoth,  // write under "name 2.ext", "name 3.ext", …
    Stop,      // stop the run
};

// What a batch does when a photo fails (it cannot be read, converted or written): ask (the
// window's alerts, the terminal's questions), skip it and report it at the end, or stop.
enum class LVFailurePolicy {
    Ask = 0,
    SkipAndReport = 1,  // the default for batches: a batch never waits on a question
    Stop = 2,
};

class LVPolicyResolver final : public LVFileOperationResolver {
  public:
    explicit LVPolicyResolver(LVConflictPolicy policy,
                              LVFailurePolicy failures = LVFailurePolicy::SkipAndReport)
        : policy_(policy), failures_(failures) {}
    LVConflictPolicy policy() const { return policy_; }
    LVFailurePolicy failurePolicy() const { return failures_; }
    LVResolveAction resolve(const LVFileOperation& operation,
                            const LVFileOperationFailure& failure) override;

  private:
    LVConflictPolicy policy_;
    LVFailurePolicy failures_;
};
