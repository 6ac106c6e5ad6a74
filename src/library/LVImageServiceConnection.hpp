// LVImageServiceConnection: one running lumivorant-imageservice process and the socket to it.
//
// The process is started with posix_spawn over one end of a socketpair (its descriptor 3); it
// exits when this end closes, so no service outlives its client.
// Ownership: the connection owns the process; destruction closes the socket and reaps the
// process (killing it if it does not leave at once).
// Threads: one thread uses a connection (start, exchange, stop); kill() alone may be called from
// any other thread, to abort an exchange in progress.
// Errors: start() fails with the errno of the failed call (ENOENT: no service program).
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <vector>

#include "library/LVImageServiceProtocol.hpp"

class LVImageServiceConnection {
  public:
    explicit LVImageServiceConnection(std::filesystem::path executable);
    ~LVImageServiceConnection();
    LVImageServiceConnection(const LVImageServiceConnection&) = delete;
    LVImageServiceConnection& operator=(const LVImageServiceConnection&) = delete;

    bool start(LVError* error = nullptr);
    bool isRunning() const { return fd_ >= 0; }
    int processID() const { return pid_.load(); }
    // The client's end of the socket (for tests that speak the protocol by hand), or -1.
    int socket() const { return fd_; }

    // Sends one request and waits for its reply until `deadline`; the descriptor that came with
    // the reply (its image's pixels) goes to `descriptors` (without it, a reply with one is
    // Malformed).
    LVImageServiceIO exchange(const lvp::Dictionary& request, lvp::Dictionary& reply,
                              std::optional<std::chrono::steady_clock::time_point> deadline,
                              LVError* error = nullptr,
                              std::vector<lvp::FileDescriptor>* descriptors = nullptr);

    // Closes the socket and reaps the process (SIGKILL unless it has left within a moment).
    void stop();
    // SIGKILLs the process without reaping it (any thread); the exchange in progress then ends
    // with Closed, and stop() reaps.
    void kill();

  private:
    std::filesystem::path executable_;
    int fd_ = -1;
    std::atomic<int> pid_{0};
};
