// Starting, talking to and stopping one decoding-service process.
#include "library/LVImageServiceConnection.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "util/Localization.hpp"

// Passed to posix_spawn below, so the service starts with the client's environment.
extern char** environ;

namespace {

// The descriptor the service finds its socket on.
constexpr int kServiceSocketFD = 3;

// Fills error with the localized message and the program path plus strerror(code); start() returns
// this result as its own failure.
bool failStart(LVError* error, const std::filesystem::path& executable, int code) {
    return LVError::fill(error, LVErrorDomain, code,
                         lv::localized("The image service could not be started."),
                         executable.string() + ": " + std::strerror(code));
}

}  // namespace

LVImageServiceConnection::LVImageServiceConnection(std::filesystem::path executable)
    : executable_(std::move(executable)) {}

LVImageServiceConnection::~LVImageServiceConnection() {
    stop();
}

bool LVImageServiceConnection::start(LVError* error) {
    // A second start on a running connection keeps the existing process and socket.
    if (isRunning()) return true;
    int fds[2];
    // Both ends get close-on-exec, so neither leaks into other spawned processes; only the dup2 in
    // the file actions gives the service its end.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return failStart(error, executable_, errno);
    int child = fds[1];
    // dup2 onto the same number would keep close-on-exec set; move it out of the way first.
    if (child == kServiceSocketFD) {
        // F_DUPFD_CLOEXEC takes the lowest free number of 4 or more, so the later dup2 onto 3
        // really copies and clears close-on-exec in the child.
        child = ::fcntl(fds[1], F_DUPFD_CLOEXEC, kServiceSocketFD + 1);
        ::close(fds[1]);
        if (child < 0) {
            const int code = errno;
            ::close(fds[0]);
            return failStart(error, executable_, code);
        }
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, child, kServiceSocketFD);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The service starts with default signal handling whatever the client blocked or ignored.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const std::string program = executable_.string();
    // The client's own process id goes to the service as its "--parent" argument.
    const std::string parent = std::to_string(::getpid());
    std::vector<char*> argv = {const_cast<char*>(program.c_str()),
                               const_cast<char*>("--socket-fd"),
                               const_cast<char*>("3"),
                               const_cast<char*>("--parent"),
                               const_cast<char*>(parent.c_str()),
                               nullptr};
    pid_t pid = 0;
    const int code =
        ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(child);
    if (code != 0) {
        ::close(fds[0]);
        return failStart(error, executable_, code);
    }
    // fd_ and pid_ are set only after success, so isRunning() stays false on every failure path.
    fd_ = fds[0];
    pid_ = pid;
    return true;
}

LVImageServiceIO LVImageServiceConnection::exchange(
    const lvp::Dictionary& request, lvp::Dictionary& reply,
    std::optional<std::chrono::steady_clock::time_point> deadline, LVError* error,
    std::vector<lvp::FileDescriptor>* descriptors) {
    // The request is written under the request limit with no deadline; only the wait for the reply
    // uses deadline, under the reply limit.
    if (!isRunning()) return LVImageServiceIO::Closed;
    const LVImageServiceIO sent =
        LVImageServiceWriteMessage(fd_, request, kLVImageServiceMaxRequestBytes, error);
    if (sent != LVImageServiceIO::Ok) return sent;
    return LVImageServiceReadMessage(fd_, kLVImageServiceMaxReplyBytes, deadline, reply, error,
                                     descriptors);
}

void LVImageServiceConnection::kill() {
    // Reads pid_ once; after stop() has swapped it to 0, this does nothing.
    if (const int pid = pid_.load(); pid > 0) ::kill(pid, SIGKILL);
}

void LVImageServiceConnection::stop() {
    // Closing the socket first is what lets an idle service see end-of-file and leave during the
    // wait below.
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    // Taken first, so that kill() from another thread never reaches a reused process id.
    const int pid = pid_.exchange(0);
    if (pid <= 0) return;
    // An idle service leaves as soon as its socket closes; a busy or hung one is killed.
    int status = 0;
    bool reaped = false;
    // Up to 20 polls 5 ms apart, about 100 ms in all, before the process is killed.
    for (int i = 0; i < 20 && !reaped; ++i) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        // ECHILD means there is no such child left to wait for, which ends the wait as if it had
        // been reaped.
        if (r == pid || (r < 0 && errno == ECHILD)) {
            reaped = true;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    if (!reaped) {
        ::kill(pid, SIGKILL);
        // Blocks until the killed process is reaped, retrying when a signal interrupts waitpid.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
}
