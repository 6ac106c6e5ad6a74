// The service's least-privilege steps: prctl, rlimits, descriptors and Landlock.
#include "imageservice/ImageServiceSandbox.hpp"

#include <fcntl.h>
#include <linux/landlock.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace lvimageservice {
namespace {

// Keeps descriptors 0–2 and `keep` open and closes all others: first those between 3 and `keep`,
// then everything above `keep`. With keep = 2, as in the sandbox-report mode, the first loop does
// nothing and everything from 3 up is closed.
void closeOtherDescriptors(int keep) {
    // close_range is one call where the kernel has it; otherwise walk the table.
    const int first = 3;
    for (int fd = first; fd < keep; ++fd) ::close(fd);
#ifdef SYS_close_range
    // close_range(keep + 1, ~0u, 0) closes every descriptor from keep + 1 upward in one call. Only
    // success returns early; a kernel without the call (ENOSYS) falls through to the loop.
    if (::syscall(SYS_close_range, static_cast<unsigned>(keep + 1), ~0u, 0u) == 0) return;
#endif
    const long max = ::sysconf(_SC_OPEN_MAX);
    // The loop's bound is _SC_OPEN_MAX, or 1024 when sysconf fails or reports no limit (it returns
    // -1).
    for (long fd = keep + 1; fd < (max > 0 ? max : 1024); ++fd) ::close(static_cast<int>(fd));
}

// Every right that changes the file system; reading and executing stay unrestricted.
std::uint64_t writeRights(int abi) {
    // These are the ABI-1 write rights. Newer rights are added only for the ABI that knows them,
    // because a ruleset that handles a right unknown to the kernel is refused.
    std::uint64_t rights = LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR |
                           LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR |
                           LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
                           LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO |
                           LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;
#ifdef LANDLOCK_ACCESS_FS_REFER
    if (abi >= 2) rights |= LANDLOCK_ACCESS_FS_REFER;
#endif
#ifdef LANDLOCK_ACCESS_FS_TRUNCATE
    if (abi >= 3) rights |= LANDLOCK_ACCESS_FS_TRUNCATE;
#endif
    return rights;
}

// Returns true only when the ruleset was created, the folder rule added and the process
// restricted. Any earlier failure returns false and leaves writes unrestricted.
bool confineWrites(const std::filesystem::path& folder) {
#if defined(SYS_landlock_create_ruleset) && defined(SYS_landlock_add_rule) && \
    defined(SYS_landlock_restrict_self)
    // With LANDLOCK_CREATE_RULESET_VERSION, the call returns the kernel's Landlock ABI number. A
    // negative result means Landlock is absent or disabled.
    const long abi =
        ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 1) return false;
    std::error_code ec;
    // An error here is ignored; a folder that still does not exist makes the open below fail, and
    // the function returns false.
    std::filesystem::create_directories(folder, ec);
    ::chmod(folder.c_str(), 0700);
    // O_PATH is enough, because the descriptor only names the directory for the path-beneath rule.
    const int folderFD = ::open(folder.c_str(), O_PATH | O_CLOEXEC | O_DIRECTORY);
    if (folderFD < 0) return false;
    landlock_ruleset_attr attributes{};
    attributes.handled_access_fs = writeRights(static_cast<int>(abi));
    const int ruleset =
        static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes, 0));
    if (ruleset < 0) {
        ::close(folderFD);
        return false;
    }
    landlock_path_beneath_attr beneath{};
    // Beneath the folder, every handled right except making device nodes, sockets and FIFOs is
    // allowed. At ABI 3, for example, that is writing, truncating, removing, making regular files,
    // directories and symlinks, and refer. Those four node kinds stay denied everywhere.
    beneath.allowed_access =
        attributes.handled_access_fs &
        ~static_cast<std::uint64_t>(LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_BLOCK |
                                    LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO);
    beneath.parent_fd = folderFD;
    // Restriction is attempted only after the rule was added (&& short-circuits). Closing the
    // ruleset descriptor afterwards does not lift an applied restriction.
    const bool ok =
        ::syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &beneath, 0) == 0 &&
        ::syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
    ::close(folderFD);
    ::close(ruleset);
    return ok;
#else
    (void)folder;
    return false;
#endif
}

}  // namespace

SandboxReport enterSandbox(int socketFD, int parentPID,
                           const std::filesystem::path& writableFolder) {
    SandboxReport report;
    // Descriptors are closed first, so nothing inherited reaches later steps or the decoders;
    // confineWrites closes its own descriptors.
    closeOtherDescriptors(socketFD);
    // A zero soft and hard limit cannot be raised again without privilege. The setrlimit result is
    // not checked.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    // Landlock's restrict_self needs no_new_privs (or CAP_SYS_ADMIN), so this step must come
    // before confineWrites.
    report.noNewPrivileges = ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0;
    // Belt and braces beside the closed socket: a service busy in a decoder still dies with its
    // client. The check afterwards covers a client that died before the call.
    report.parentDeathSignal = ::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) == 0;
    // _exit ends the process without atexit handlers or stdio flushing, with the same status 0
    // that main uses when the client closes the socket.
    if (parentPID > 0 && ::getppid() != parentPID) ::_exit(0);
    report.writesConfined = confineWrites(writableFolder);
    // Each flag is false where its step failed; the caller decides what to do with that.
    return report;
}

}  // namespace lvimageservice
