// A compiled regular expression (ICU's syntax) for whole-text matching of UTF-8 strings, as the
// filter's "matches" comparison needs it.
//
// Errors: create() gives null for an invalid expression (*error names the problem).
// Safety: a match gives up (reports no match) after a bounded amount of work and stack, so a
// pathological expression on long text cannot hang or overflow the caller.
// Threads: a RegularExpression may be shared; each call matches with a matcher of its own.
#pragma once

#include <memory>
#include <string_view>

#include "platform/foundation/Error.hpp"
#include "platform/foundation/UnicodeText.hpp"

namespace lvp {

class RegularExpression {
  public:
    // CaseInsensitive and DiacriticInsensitive apply (the latter by matching accent-free forms of
    // both the text and the expression); Numeric is ignored.
    static std::shared_ptr<const RegularExpression> create(std::string_view pattern,
                                                           TextCompareOptions options = {},
                                                           LVError* error = nullptr);
    ~RegularExpression();

    // The whole text matches.
    bool matches(std::string_view text) const;

    struct Impl;

  private:
    explicit RegularExpression(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace lvp
