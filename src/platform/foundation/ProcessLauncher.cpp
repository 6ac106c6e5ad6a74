// Detached program starts over posix_spawnp, reaped by a background thread.
#include "platform/foundation/ProcessLauncher.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/foundation/FileUtilities.hpp"

extern char** environ;

namespace lvp {

bool launchDetached(const std::vector<std::string>& arguments, LVError* error) {
    if (arguments.empty())
        return LVError::fill(error, kFileErrorDomain, EINVAL, "No program was given.");
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int err = ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (err != 0)
        return LVError::fill(error, kFileErrorDomain, err,
                             "The program “" + arguments[0] + "” could not be started.",
                             std::strerror(err));
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace lvp
