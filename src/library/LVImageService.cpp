// The request queue of the decoding service: one request at a time on a worker, replies on the
// main queue, a fresh service after a crash and a killed one after a hang.
#include "library/LVImageService.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <system_error>

#include "bitmap/LVImage.hpp"
#include "library/LVFile.hpp"
#include "library/LVImageServiceConnection.hpp"
#include "library/LVMutableCollection.hpp"
#include "library/LVThumbnailCache.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "util/Localization.hpp"

namespace {

using Clock = std::chrono::steady_clock;
namespace ReplyKey = LVImageServiceReplyKey;

// Error codes of replies that the client makes itself (the service's own carry its codes).
constexpr std::int64_t kServiceUnavailable = 1001;
constexpr std::int64_t kServiceStopped = 1002;
constexpr std::int64_t kServiceTimedOut = 1003;
constexpr std::int64_t kServiceBadReply = 1004;

// Builds an error in LVErrorDomain for failures the client detects itself. The failure reason is
// empty unless one is given.
LVError clientError(std::int64_t code, std::string description, std::string reason = {}) {
    LVError error;
    error.domain = LVErrorDomain;
    error.code = code;
    error.description = std::move(description);
    error.failureReason = std::move(reason);
    return error;
}

}  // namespace

// The core is held by shared_ptr so that main-queue completions can use a weak_ptr to tell whether
// the service still exists before touching it.
struct LVImageService::Core {
    explicit Core(Options o) : options(std::move(o)) {
        // The default executable is resolved once, here, before the connection is built.
        if (options.executable.empty()) options.executable = defaultExecutable();
        connection = std::make_unique<LVImageServiceConnection>(options.executable);
        worker = std::make_unique<lvp::DispatchQueue>("lumivorant.imageservice.client");
    }

    Options options;

    // Main thread.
    LVMutableCollection<std::string, LVImageServiceRequest::Ref> queued;
    // The single request in flight. sendNext does nothing while this is set, which keeps requests
    // one at a time.
    LVImageServiceRequest::Ref active;

    // Worker thread (the start lock also guards against a start racing destruction).
    std::unique_ptr<LVImageServiceConnection> connection;
    std::mutex startMutex;
    // Set by stop() and never cleared. It is read and written only under startMutex.
    bool destroying = false;
    // Counts successful launches only. It is atomic because the worker increments it while the
    // main thread reads it.
    std::atomic<std::uint64_t> launches{0};

    std::unique_ptr<lvp::DispatchQueue> worker;

    void sendNext(const std::shared_ptr<Core>& self);
    void finish(const LVImageServiceRequest::Ref& request, const LVImageServiceReply& reply,
                const std::shared_ptr<Core>& self);
    LVImageServiceReply perform(const lvp::Dictionary& message, const std::string& uuid,
                                const std::string& action);
    bool ensureStarted(LVError* error);
    bool isDestroying() {
        std::lock_guard lock(startMutex);
        return destroying;
    }
};

// The lock is held across the start. Because of that, stop() cannot set `destroying` between the
// check and the launch. It either runs first, and the start is refused, or it waits and then kills
// the fresh process.
bool LVImageService::Core::ensureStarted(LVError* error) {
    std::lock_guard lock(startMutex);
    if (destroying) {
        *error = clientError(kServiceStopped, lv::localized("The image service was stopped."));
        return false;
    }
    // A running process is reused, and reuse does not count as a launch.
    if (connection->isRunning()) return true;
    if (!connection->start(error)) return false;
    ++launches;
    return true;
}

LVImageServiceReply LVImageService::Core::perform(const lvp::Dictionary& message,
                                                  const std::string& uuid,
                                                  const std::string& action) {
    LVImageServiceReply result;
    result.actionUUID = uuid;
    result.actionName = action;
    // A service that dies under a request gets one more chance on a fresh process: it may have
    // been killed from outside. A file that kills it twice fails.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // This clears the first attempt's error so that a successful retry returns no stale error.
        result.error.reset();
        LVError error;
        if (!ensureStarted(&error)) {
            result.error = error;
            return result;
        }
        lvp::Dictionary reply;
        std::vector<lvp::FileDescriptor> descriptors;
        // The deadline is per attempt, so a request that is retried can take up to twice
        // timeLimit.
        const Clock::time_point deadline = Clock::now() + options.timeLimit;
        const LVImageServiceIO io =
            connection->exchange(message, reply, deadline, &error, &descriptors);
        if (io == LVImageServiceIO::Ok) {
            const lvp::Value* replyUUID = reply.find(ReplyKey::kActionUUID);
            // A missing or different UUID means the reply belongs to another exchange.
            if (!replyUUID || !replyUUID->string() || *replyUUID->string() != uuid) {
                connection->stop();  // out of step: a fresh service is the only safe state
                result.error = clientError(kServiceBadReply,
                                           lv::localized("The image service gave a wrong answer."));
                return result;
            }
            // An error reported by the service fails the request without a retry and leaves the
            // process running.
            if (const lvp::Value* failure = reply.find(ReplyKey::kError)) {
                result.error = LVImageServiceErrorFromEntry(failure);
                return result;
            }
            // The pixels are in the memory file that came with the reply, sealed by the service
            // and mapped here read-only; they are never copied.
            const lvp::Value* archive = reply.find(ReplyKey::kImage);
            const lvp::Value* length = reply.find(ReplyKey::kSharedPixels);
            // A missing or non-integer length reads as 0, and 0 rules out mapping.
            const std::int64_t bytes = length ? length->toInteger().value_or(0) : 0;
            LVError mapError;
            // Mapping happens only with exactly one descriptor and a positive length. Anything
            // else leaves the pixels null and the reply is treated as bad.
            std::shared_ptr<const lvp::SharedMemory> pixels =
                descriptors.size() == 1 && bytes > 0
                    ? lvp::SharedMemory::map(descriptors[0].get(),
                                             static_cast<std::uint64_t>(bytes), &mapError)
                    : nullptr;
            // The received descriptors are dropped here, after mapping, on every path of this
            // branch.
            descriptors.clear();
            if (archive && archive->dictionary() && pixels)
                result.image = LVImage::fromArchive(*archive->dictionary(), std::move(pixels));
            // If the mapping itself failed, its reason is reported. Otherwise the archive or its
            // pixels are blamed.
            if (!result.image) {
                result.error = clientError(
                    kServiceBadReply, lv::localized("The image service gave a wrong answer."),
                    !mapError.failureReason.empty()
                        ? "its pixels could not be mapped: " + mapError.failureReason
                        : "the image archive or its pixels are missing or inconsistent");
                return result;
            }
            // Metadata is optional; a missing or non-dictionary entry does not fail the request.
            if (const lvp::Value* metadata = reply.find(ReplyKey::kMetadata);
                metadata && metadata->dictionary())
                result.metadata = *metadata->dictionary();
            return result;
        }
        // A hang is not retried. The process is killed and dropped so the next request gets a
        // fresh one.
        if (io == LVImageServiceIO::TimedOut) {
            connection->kill();
            connection->stop();
            result.error =
                clientError(kServiceTimedOut, lv::localized("Reading the image took too long."),
                            "the image service was stopped after " +
                                std::to_string(options.timeLimit.count()) + " ms");
            return result;
        }
        // Closed, a broken frame or a failed call: this service is done for.
        connection->stop();
        // When stop() caused the failure by killing the process, a retry would only be refused, so
        // this returns at once with the stopped error.
        if (isDestroying()) {
            result.error =
                clientError(kServiceStopped, lv::localized("The image service was stopped."));
            return result;
        }
        // The error is recorded, and the loop either retries or exits to return it.
        result.error = clientError(
            kServiceStopped, lv::localized("The image service stopped while reading the image."),
            error.failureReason);
    }
    return result;
}

void LVImageService::Core::sendNext(const std::shared_ptr<Core>& self) {
    // This runs on the main thread after every enqueue and every finish. It returns early while a
    // request is active, when nothing is queued, or after stop().
    if (active || queued.empty() || isDestroying()) return;
    const std::string uuid = *queued.firstKey();
    // The request is made active and taken off the queue before the worker task exists. Any
    // sendNext before its reply therefore does nothing.
    active = *queued.objectForKey(uuid);
    queued.removeObjectForKey(uuid);
    LVImageServiceRequest::Ref request = active;
    std::weak_ptr<Core> weak = self;
    // The worker may use the core directly: the core outlives its worker (see the destructor).
    worker->async([this, weak, request, message = request->message()] {
        LVImageServiceReply reply = perform(message, request->actionUUID(), request->actionName());
        // The reply goes back to the main thread. If the core has been destroyed by then, the weak
        // pointer fails and the reply is dropped.
        lvp::MainQueue::async([weak, request, reply = std::move(reply)] {
            if (std::shared_ptr<Core> core = weak.lock()) core->finish(request, reply, core);
        });
    });
}

void LVImageService::Core::finish(const LVImageServiceRequest::Ref& request,
                                  const LVImageServiceReply& reply,
                                  const std::shared_ptr<Core>& self) {
    // This drops a reply whose request is no longer active, for example after stop() has cleared
    // `active`.
    if (active != request) return;
    active = nullptr;
    // Taken before the call: the handler may queue or cancel requests.
    const LVImageServiceReplyHandler handler = request->handler();
    // Clearing the handler ensures it is called at most once.
    request->clearHandler();
    if (handler) handler(reply);
    // Whether or not a handler ran, the queue moves on to the next request.
    sendNext(self);
}

namespace {
// This is set only when the shared service is created, so stopSharedService() never creates one
// just to stop it.
std::atomic<LVImageService*> sharedInstance{nullptr};
}

LVImageService& LVImageService::sharedService() {
    // Never destroyed: stopSharedService() ends its work before exit.
    static LVImageService* const shared = [] {
        auto* service = new LVImageService();
        sharedInstance.store(service);
        return service;
    }();
    return *shared;
}

void LVImageService::stopSharedService() {
    if (LVImageService* service = sharedInstance.load()) service->stop();
}

LVImageService::LVImageService() : LVImageService(Options{}) {}

LVImageService::LVImageService(Options options)
    : core_(std::make_shared<Core>(std::move(options))) {}

LVImageService::~LVImageService() {
    stop();
}

// The order matters. Marking `destroying` first makes ensureStarted refuse restarts. Killing then
// ends any blocking exchange, so resetting the worker can join without waiting out the time limit.
// Queued requests are discarded without replies.
void LVImageService::stop() {
    {
        std::lock_guard lock(core_->startMutex);
        core_->destroying = true;
    }
    core_->connection->kill();  // ends an exchange in progress at once
    core_->worker.reset();      // joins; the task in progress sees `destroying`
    core_->connection->stop();
    core_->queued.removeAllObjects();
    core_->active = nullptr;
}

std::optional<std::string> LVImageService::requestImage(std::vector<std::filesystem::path> paths,
                                                        LVImageServiceReplyHandler handler) {
    return enqueue(LVImageServiceRequest::imageRequest(std::move(paths), std::move(handler)));
}

std::optional<std::string> LVImageService::requestThumbnail(
    std::vector<std::filesystem::path> paths, std::uint32_t maxPixelSize,
    LVImageServiceReplyHandler handler) {
    // The setting is read for each request; when it is absent it counts as true.
    const bool writeShared =
        lvp::UserDefaults::standard().value(kLVWriteSharedThumbnailsKey).boolOr(true);
    return enqueue(LVImageServiceRequest::thumbnailRequest(std::move(paths), maxPixelSize,
                                                           std::move(handler), writeShared));
}

std::optional<std::string> LVImageService::requestThumbnailForBrowserItem(
    const LVFile& file, std::uint32_t maxPixelSize, LVImageServiceReplyHandler handler) {
    std::vector<std::filesystem::path> paths;
    for (const std::string& p : file.browserItemThumbnailPaths()) paths.emplace_back(p);
    return requestThumbnail(std::move(paths), maxPixelSize, std::move(handler));
}

std::optional<std::string> LVImageService::enqueue(LVImageServiceRequest::Ref request) {
    // A null request (for example one the factories refused) queues nothing and returns nullopt.
    if (!request) return std::nullopt;
    std::string uuid = request->actionUUID();
    // Requests are stored under their UUID, which is what cancelRequest looks up.
    core_->queued.addObject(std::move(request), uuid);
    core_->sendNext(core_);
    return uuid;
}

void LVImageService::cancelRequest(const std::string& actionUUID) {
    if (core_->queued.containsKey(actionUUID)) {
        core_->queued.removeObjectForKey(actionUUID);
    } else if (core_->active && core_->active->actionUUID() == actionUUID) {
        // Once the handler is cleared, finish still clears `active` and moves the queue on, but
        // calls nothing.
        core_->active->clearHandler();
    }
}

void LVImageService::startImageService() {
    std::shared_ptr<Core> core = core_;
    // After stop() the worker is gone, so this must return before using it.
    if (core->isDestroying()) return;
    // The raw pointer stays valid because the core outlives its worker: stop(), run by the
    // destructor, joins the worker first. A start failure is ignored here; the first request tries
    // again.
    core->worker->async([raw = core.get()] {
        LVError error;
        raw->ensureStarted(&error);
    });
}

std::size_t LVImageService::pendingRequestCount() const {
    // The active request counts as pending until finish clears it.
    return core_->queued.count() + (core_->active ? 1 : 0);
}

int LVImageService::serviceProcessID() const {
    return core_->connection->processID();
}

std::uint64_t LVImageService::serviceLaunchCount() const {
    return core_->launches.load();
}

std::filesystem::path LVImageService::defaultExecutable() {
    // A non-empty LUMIVORANT_IMAGESERVICE wins. Next comes the program beside the running
    // executable, found through /proc/self/exe. If that link cannot be read, the bare name is
    // used.
    if (const char* path = std::getenv("LUMIVORANT_IMAGESERVICE"); path && *path) return path;
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) return self.parent_path() / "lumivorant-imageservice";
    return "lumivorant-imageservice";
}
