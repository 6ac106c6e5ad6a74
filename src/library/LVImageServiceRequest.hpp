// LVImageServiceRequest: one request to the decoding service (a full image or a thumbnail of a
// file), the message dictionary it travels as, and the reply it gets back.
//
// Ownership: requests are shared (std::shared_ptr) between the caller's queue and the worker that
// sends them; their fields never change after creation except the reply handler, which the
// service clears on cancellation (main thread only).
// Threads: message() may be built on any thread; the handler is read and cleared on the main
// thread.
// Errors: a request that cannot be made (no handler, no paths) is not created (nullptr).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Error.hpp"
#include "platform/value/Value.hpp"

class LVImage;

// Action names.
inline constexpr std::string_view kLVImageServiceGetImage = "get_image";
inline constexpr std::string_view kLVImageServiceGetThumbnail = "get_thumbnail";

// Keys of the message dictionary sent to the service.
namespace LVImageServiceMessageKey {
inline constexpr std::string_view kActionUUID = "actionUUID";
inline constexpr std::string_view kActionName = "actionName";
inline constexpr std::string_view kReadOptions = "readOptions";
// Array of absolute file paths (UTF-8 strings); files are named by path on Linux.
inline constexpr std::string_view kSourcePaths = "sourcePaths";
}  // namespace LVImageServiceMessageKey

// Keys of "readOptions" (thumbnails only).
namespace LVImageServiceReadOption {
inline constexpr std::string_view kCreateThumbnailWithTransform = "CreateThumbnailWithTransform";
inline constexpr std::string_view kThumbnailMaxPixelSize = "ThumbnailMaxPixelSize";
// Optional: false keeps the service from writing the shared (freedesktop) thumbnail cache.
inline constexpr std::string_view kWriteSharedThumbnail = "WriteSharedThumbnail";
}  // namespace LVImageServiceReadOption

// Thumbnail sizes above this are refused (the largest shared-cache flavour is 1024).
inline constexpr std::uint32_t kLVImageServiceMaxThumbnailSize = 16384;
// A request names at most this many files of at most PATH_MAX bytes each, so that every request
// fits in one message.
inline constexpr std::size_t kLVImageServiceMaxSourcePaths = 64;
inline constexpr std::size_t kLVImageServiceMaxPathBytes = 4096;

// What a request gets back, on the main queue. Exactly one of `image` and `error` is set.
struct LVImageServiceReply {
    std::string actionUUID;
    std::string actionName;
    // The decoded image: the full image in the decoder's layout, stored orientation ("get_image"),
    // or an upright thumbnail ("get_thumbnail"): 8-bit RGBA, alpha last (kAlphaLast, or
    // kAlphaNoneSkipLast for opaque images), in an RGB colour space.
    std::shared_ptr<const LVImage> image;
    // The image's properties ("get_image" only; empty otherwise).
    lvp::Dictionary metadata;
    // Why there is no image: the file failed to decode, the service crashed twice or hung.
    std::optional<LVError> error;
};

using LVImageServiceReplyHandler = std::function<void(const LVImageServiceReply&)>;

class LVImageServiceRequest {
  public:
    using Ref = std::shared_ptr<LVImageServiceRequest>;

    // nullptr without a handler, without paths, or with more paths (or longer ones) than the
    // limits above. The UUID is new and random (upper case).
    static Ref imageRequest(std::vector<std::filesystem::path> sourcePaths,
                            LVImageServiceReplyHandler handler);
    // maxPixelSize: the longer side of the thumbnail (never enlarged), 1 … 16384.
    static Ref thumbnailRequest(std::vector<std::filesystem::path> sourcePaths,
                                std::uint32_t maxPixelSize, LVImageServiceReplyHandler handler,
                                bool writeSharedThumbnail = true);

    const std::string& actionUUID() const { return actionUUID_; }
    const std::string& actionName() const { return actionName_; }
    const std::vector<std::filesystem::path>& sourcePaths() const { return sourcePaths_; }
    // Empty for "get_image".
    const lvp::Dictionary& readOptions() const { return readOptions_; }

    // The dictionary the service receives: actionUUID, actionName, readOptions (thumbnails),
    // sourcePaths (absolute; relative paths are made absolute against the current folder).
    lvp::Dictionary message() const;

    // Main thread only. Cleared when the request is cancelled: the reply is then dropped.
    const LVImageServiceReplyHandler& handler() const { return handler_; }
    void clearHandler() { handler_ = nullptr; }

    // Parses a message dictionary (the service side). nullopt with a reason for anything
    // malformed: missing or wrong-typed keys, an unknown action, no paths, a bad size.
    struct Parsed {
        std::string actionUUID;
        std::string actionName;
        std::vector<std::filesystem::path> sourcePaths;
        std::uint32_t maxPixelSize = 0;  // thumbnails
        bool writeSharedThumbnail = true;
    };
    static std::optional<Parsed> parseMessage(const lvp::Dictionary& message, std::string& reason);

  private:
    LVImageServiceRequest() = default;
    std::string actionUUID_;
    std::string actionName_;
    std::vector<std::filesystem::path> sourcePaths_;
    lvp::Dictionary readOptions_;
    LVImageServiceReplyHandler handler_;
};
