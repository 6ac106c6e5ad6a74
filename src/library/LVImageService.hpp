// LVImageService: the client of the decoding service process (lumivorant-imageservice). Requests
// queue here and go to the service one at a time; each reply is decoded and handed to the
// request's handler on the main queue.
//
// The service is started on the first request (or by startImageService()) and started again
// after it died. A request whose service dies (crash, SIGKILL) is sent once more to a fresh
// service; if that one dies too, or a request takes longer than the time limit (the service is
// then killed), the request fails with an error reply and the queue goes on.
//
// Ownership: the service owns its worker thread and its service process; destroying it kills the
// process, drops queued requests without replies and waits for the worker. Handlers are not
// called after destruction.
// Threads: every member is called on the main thread (lvp::MainQueue); replies arrive there too,
// so the main queue must be pumped. The decoding service and the waiting happen on a worker.
// Errors: request functions return nullopt (no request made) without a handler or without paths;
// every request that was made gets exactly one reply unless it is cancelled or the service is
// destroyed first.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/LVImageServiceRequest.hpp"

class LVFile;

class LVImageService {
  public:
    struct Options {
        // The service program; empty: LUMIVORANT_IMAGESERVICE from the environment, else
        // "lumivorant-imageservice" beside the running program.
        std::filesystem::path executable;
        // A request that takes longer kills the service and fails.
        std::chrono::milliseconds timeLimit{30000};
    };

    // The one service of the desktop app, made on first use.
    static LVImageService& sharedService();
    // Stops the shared service, if it was made: the worker is joined and the process killed, so no
    // decoding runs on while the program's statics are destroyed at exit. Later requests get no
    // reply. Call on the main thread before returning from main().
    static void stopSharedService();

    LVImageService();
    explicit LVImageService(Options options);
    ~LVImageService();
    LVImageService(const LVImageService&) = delete;
    LVImageService& operator=(const LVImageService&) = delete;

    // Queue a request and return its UUID; the reply comes through `handler` on the main queue.
    // Thumbnails are written to the shared freedesktop cache unless the setting
    // "WriteSharedThumbnails" is false.
    std::optional<std::string> requestImage(std::vector<std::filesystem::path> paths,
                                            LVImageServiceReplyHandler handler);
    std::optional<std::string> requestThumbnail(std::vector<std::filesystem::path> paths,
                                                std::uint32_t maxPixelSize,
                                                LVImageServiceReplyHandler handler);
    // The item's thumbnail source (LVFile::browserItemThumbnailPaths).
    std::optional<std::string> requestThumbnailForBrowserItem(const LVFile& file,
                                                              std::uint32_t maxPixelSize,
                                                              LVImageServiceReplyHandler handler);
    // Any made request (LVImageServiceRequest factories).
    std::optional<std::string> enqueue(LVImageServiceRequest::Ref request);

    // A queued request is removed; the active one keeps running but its reply is dropped. Unknown
    // UUIDs are ignored.
    void cancelRequest(const std::string& actionUUID);

    // Starts the service process now if none is running (otherwise the first request does).
    void startImageService();

    // Requests not yet replied to (queued + active).
    std::size_t pendingRequestCount() const;
    // The running service's process id, or 0 (for diagnostics, benchmarks and tests).
    int serviceProcessID() const;
    // How many service processes this client has started so far.
    std::uint64_t serviceLaunchCount() const;

    // Where the service program is looked for when Options::executable is empty.
    static std::filesystem::path defaultExecutable();

  private:
    void stop();

    struct Core;
    std::shared_ptr<Core> core_;
};
