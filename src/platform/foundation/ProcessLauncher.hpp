// Starting another program without waiting for it (the desktop's opener, a mail composer).
//
// The program is looked up on PATH (unless it contains a "/"), gets the caller's environment and
// inherits no descriptors beyond the standard three; a background thread reaps it when it exits,
// so no zombie is left. Threads: safe from any thread.
// Errors: false with the error (domain kFileErrorDomain, code = errno; ENOENT when the program is
// not installed) when the program could not be started; what it does afterwards is not awaited.
#pragma once

#include <string>
#include <vector>

#include "platform/foundation/Error.hpp"

namespace lvp {}  // namespace lvp
