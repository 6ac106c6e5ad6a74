// Least privilege for the decoding service, taken before the first request is read.
//
// What is cheap on Linux and costs nothing at run time: no new privileges (no set-uid or file
// capability gains through exec), death with the client (parent-death signal), no core files (a
// crash on a hostile file leaves no copy of its pixels), no inherited descriptors beyond the
// standard three and the socket, and, where the kernel offers Landlock, no writing anywhere but
// the shared thumbnail folder. Reading stays open: the paths to read arrive with each request.
// Errors: each step is best effort; what could not be applied is reported to stderr once.
#pragma once

#include <filesystem>

namespace lvimageservice {

struct SandboxReport {
    bool noNewPrivileges = false;
    bool parentDeathSignal = false;
    bool writesConfined = false;  // Landlock
};

// `socketFD`: the descriptor to keep; `parentPID`: the client (0: not checked); `writableFolder`:
// the one folder the service may write beneath (made if missing).
SandboxReport enterSandbox(int socketFD, int parentPID,
                           const std::filesystem::path& writableFolder);

}  // namespace lvimageservice
