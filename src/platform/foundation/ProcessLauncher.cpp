// Detached program starts over posix_spawnp, reaped by a background thread.
#include "platform/foundation/ProcessLauncher.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/foundation/FileUtilities.hpp"

extern char** environ;

namespace lvp {}  // namespace lvp
