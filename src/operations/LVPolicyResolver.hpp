// LVPolicyResolver: answers failures without asking anyone, by a policy for existing destinations
// (the command line's --on-conflict). Every other failure, and an existing destination under the
// Fail policy, is left Undecided: the item fails and the run goes on.
// Threads: any; it keeps no state.
#pragma once

#include "operations/LVFileOperationResolver.hpp"

enum class LVConflictPolicy {
    Fail,      // an existing destination is a failure (never overwrite silently)
    Skip,      // leave the existing file, skip the photo
    Replace,   // replace the existing file
    KeepBoth,  // write under "name 2.ext", "name 3.ext", …
};

class LVPolicyResolver final : public LVFileOperationResolver {
  public:
    explicit LVPolicyResolver(LVConflictPolicy policy) : policy_(policy) {}
    LVConflictPolicy policy() const { return policy_; }
    LVResolveAction resolve(const LVFileOperation& operation,
                            const LVFileOperationFailure& failure) override;

  private:
    LVConflictPolicy policy_;
};
