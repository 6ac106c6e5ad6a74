// The wire format between LVImageService and lumivorant-imageservice: each message is a 4-byte
// big-endian length followed by that many bytes of binary property list holding one dictionary.
//
// Requests are the message dictionary of LVImageServiceRequest; replies carry the request's UUID
// and either the LVImage archive (and, for full images, the properties) or an error.
// Limits: a frame longer than the reader's limit is refused before anything is allocated, so a
// broken or hostile peer cannot make the other side allocate without bound.
// Threads: the functions share no state; one descriptor belongs to one thread at a time.
// Errors: results say what went wrong; no function throws or raises SIGPIPE.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Error.hpp"
#include "platform/value/Value.hpp"

namespace LVImageServiceReplyKey {
inline constexpr std::string_view kActionUUID = "actionUUID";
inline constexpr std::string_view kImage = "image";        // the LVImage archive dictionary
inline constexpr std::string_view kMetadata = "metadata";  // properties ("get_image")
inline constexpr std::string_view kError = "error";        // {"code", "description", "reason"}
inline constexpr std::string_view kErrorCode = "code";
inline constexpr std::string_view kErrorDescription = "description";
inline constexpr std::string_view kErrorReason = "reason";
}  // namespace LVImageServiceReplyKey

// A request is a few paths and options.
inline constexpr std::size_t kLVImageServiceMaxRequestBytes = 1u << 20;
// A full image of the largest size ImageSource decodes is bigger; such images are refused by the
// service with an error reply instead of being sent.
inline constexpr std::size_t kLVImageServiceMaxReplyBytes = std::size_t{1} << 31;

enum class LVImageServiceIO {
    Ok,
    Closed,     // the peer closed the connection (at a frame boundary or inside one)
    TimedOut,   // the deadline passed
    TooLarge,   // the frame announced more bytes than the limit
    Malformed,  // not a binary property list holding a dictionary
    Failed,     // a system call failed (errno in the error)
};

// Writes one frame. Ok, Closed (peer gone), TooLarge (the serialised message is over maxBytes)
// or Failed.
LVImageServiceIO LVImageServiceWriteMessage(int fd, const lvp::Dictionary& message,
                                            std::size_t maxBytes, LVError* error = nullptr);

// Reads one frame, waiting until `deadline` (none: for ever).
LVImageServiceIO LVImageServiceReadMessage(
    int fd, std::size_t maxBytes, std::optional<std::chrono::steady_clock::time_point> deadline,
    lvp::Dictionary& message, LVError* error = nullptr);

// The error entry of a reply and back.
lvp::Dictionary LVImageServiceErrorEntry(const LVError& error);
LVError LVImageServiceErrorFromEntry(const lvp::Value* entry);
