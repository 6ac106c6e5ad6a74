// libFuzzer entry point for the decoding service's frames as both sides read them: the service
// reading a request frame (length prefix, property list, message checks) and the client reading a
// reply (error entry, image archive). Not part of the test suite.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "bitmap/LVImage.hpp"
#include "library/LVImageServiceProtocol.hpp"
#include "library/LVImageServiceRequest.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 16)) return 0;  // fits a socket buffer, so one write never blocks
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 0;
    if (size && ::write(fds[0], data, size) != static_cast<ssize_t>(size)) std::abort();
    ::close(fds[0]);
    lvp::Dictionary message;
    const LVImageServiceIO io =
        LVImageServiceReadMessage(fds[1], kLVImageServiceMaxRequestBytes, std::nullopt, message);
    ::close(fds[1]);
    if (io != LVImageServiceIO::Ok) return 0;
    std::string reason;
    if (auto parsed = LVImageServiceRequest::parseMessage(message, reason)) {
        if (parsed->sourcePaths.empty() || parsed->actionUUID.size() != 36) std::abort();
    } else if (reason.empty()) {
        std::abort();
    }
    LVImageServiceErrorFromEntry(message.find(LVImageServiceReplyKey::kError));
    if (const lvp::Value* image = message.find(LVImageServiceReplyKey::kImage))
        if (image->dictionary()) LVImage::fromArchive(*image->dictionary());
    return 0;
}
