// The wire format between LVImageService and lumivorant-imageservice: each message is a 4-byte
// big-endian length followed by that many bytes of binary property list holding one dictionary; a
// reply with an image also brings one descriptor (SCM_RIGHTS, with the frame's first byte): the
// sealed memory file holding the image's pixels (lvp::SharedMemory), so that pixels are never
// serialised or copied through the socket.
//
// Requests are the message dictionary of LVImageServiceRequest; replies carry the request's UUID
// and either the LVImage archive without its pixel bytes ("sharedPixels" says how many are in the
// memory file; for full images, also the properties) or an error.
// Limits: a frame longer than the reader's limit is refused before anything is allocated, and a
// frame bringing more descriptors than it may is refused with them closed, so a broken or hostile
// peer can neither make the other side allocate without bound nor leave descriptors in it.
// Threads: the functions share no state; one descriptor belongs to one thread at a time.
// Errors: results say what went wrong; no function throws or raises SIGPIPE.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Error.hpp"
#include "platform/foundation/SharedMemory.hpp"
#include "platform/value/Value.hpp"

namespace LVImageServiceReplyKey {
inline constexpr std::string_view kActionUUID = "actionUUID";
inline constexpr std::string_view kImage = "image";  // the LVImage archive, without "buffer.data"
// The byte count of the image's pixels (rowBytes × height), in the memory file that comes with
// the reply.
inline constexpr std::string_view kSharedPixels = "sharedPixels";
inline constexpr std::string_view kMetadata = "metadata";  // properties ("get_image")
inline constexpr std::string_view kError = "error";        // {"code", "description", "reason"}
inline constexpr std::string_view kErrorCode = "code";
inline constexpr std::string_view kErrorDescription = "description";
inline constexpr std::string_view kErrorReason = "reason";
}  // namespace LVImageServiceReplyKey

// A request is a few paths and options.
inline constexpr std::size_t kLVImageServiceMaxRequestBytes = 1u << 20;
// A reply is the image's layout and its properties (the pixels travel beside it); a photo whose
// properties are larger is answered with an error instead.
inline constexpr std::size_t kLVImageServiceMaxReplyBytes = std::size_t{256} << 20;
// A reply brings at most one descriptor (its image's pixels); a request brings none.
inline constexpr std::size_t kLVImageServiceMaxDescriptors = 1;

enum class LVImageServiceIO {
    Ok,
    Closed,     // the peer closed the connection (at a frame boundary or inside one)
    TimedOut,   // the deadline passed
    TooLarge,   // the frame announced more bytes than the limit
    Malformed,  // not a binary property list holding a dictionary, or descriptors not allowed
    Failed,     // a system call failed (errno in the error)
};

// Writes one frame, with `descriptor` (when ≥ 0) attached to its first byte. Ok, Closed (peer
// gone), TooLarge (the serialised message is over maxBytes) or Failed.
LVImageServiceIO LVImageServiceWriteMessage(int fd, const lvp::Dictionary& message,
                                            std::size_t maxBytes, LVError* error = nullptr,
                                            int descriptor = -1);

// Reads one frame, waiting until `deadline` (none: for ever). The descriptors that came with it
// go to `descriptors` (at most kLVImageServiceMaxDescriptors); without a place for them, a frame
// that brings any is Malformed. Descriptors of a frame that fails are closed.
LVImageServiceIO LVImageServiceReadMessage(
    int fd, std::size_t maxBytes, std::optional<std::chrono::steady_clock::time_point> deadline,
    lvp::Dictionary& message, LVError* error = nullptr,
    std::vector<lvp::FileDescriptor>* descriptors = nullptr);

// The error entry of a reply and back.
lvp::Dictionary LVImageServiceErrorEntry(const LVError& error);
LVError LVImageServiceErrorFromEntry(const lvp::Value* entry);
