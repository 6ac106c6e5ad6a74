// Length-prefixed binary property-list frames over a socket, with limits and deadlines, and the
// descriptors that travel with them.
#include "library/LVImageServiceProtocol.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/value/PropertyList.hpp"
#include "util/Localization.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Puts the failing call's name and strerror(code) in the reason; always returns Failed, so callers
// can return it directly.
LVImageServiceIO failed(LVError* error, const char* what, int code) {
    LVError::fill(error, LVErrorDomain, code, lv::localized("The image service connection failed."),
                  std::string(what) + ": " + std::strerror(code));
    return LVImageServiceIO::Failed;
}

// Waits until fd is readable; Ok, TimedOut or Failed.
LVImageServiceIO waitReadable(int fd, const std::optional<Clock::time_point>& deadline,
                              LVError* error) {
    for (;;) {
        // Stays -1 without a deadline, which makes poll wait with no time limit.
        int timeout = -1;
        if (deadline) {
            // Example: with 2.7 ms left, duration_cast truncates to 2 and the +1 makes poll wait 3
            // ms, so it never wakes just short of the deadline; with 0.4 ms left the count is 0
            // and the wait ends as TimedOut at once.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
            if (left.count() <= 0) return LVImageServiceIO::TimedOut;
            // The 1 << 30 cap keeps a far deadline within int; poll then returns 0 and the loop
            // computes a new timeout.
            timeout = static_cast<int>(std::min<long long>(left.count() + 1, 1 << 30));
        }
        pollfd p{fd, POLLIN, 0};
        const int n = ::poll(&p, 1, timeout);
        if (n > 0) return LVImageServiceIO::Ok;  // readable, hung up or in error: read() says
        if (n == 0) continue;                    // the loop checks the deadline
        // A signal restarts the wait with a timeout computed afresh from the clock.
        if (errno == EINTR) continue;
        return failed(error, "poll", errno);
    }
}

// The descriptors that arrive with the bytes of one frame; closed unless taken.
struct ReceivedDescriptors {
    std::vector<lvp::FileDescriptor> fds;
    bool truncated = false;  // the kernel dropped some (more than the room given)
};

// Room for a few more descriptors than any frame may bring, so that too many are seen as such.
constexpr std::size_t kDescriptorRoom = kLVImageServiceMaxDescriptors + 3;

// Loops until exactly size bytes are in out, waiting before each recvmsg; descriptors from every
// call go into the same received, so a caller passing one received for header and body collects
// all of a frame's descriptors.
LVImageServiceIO readFully(int fd, std::uint8_t* out, std::size_t size,
                           const std::optional<Clock::time_point>& deadline,
                           ReceivedDescriptors& received, LVError* error) {
    std::size_t done = 0;
    while (done < size) {
        if (LVImageServiceIO r = waitReadable(fd, deadline, error); r != LVImageServiceIO::Ok)
            return r;
        iovec part{out + done, size - done};
        // Room for kDescriptorRoom descriptors (4 while the frame limit is 1); a frame bringing
        // more sets MSG_CTRUNC instead of making recvmsg fail.
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kDescriptorRoom)];
        msghdr header{};
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        // Close-on-exec at once: a descriptor must not leak into a process spawned meanwhile.
        const ssize_t n = ::recvmsg(fd, &header, MSG_CMSG_CLOEXEC);
        // Descriptors are collected even when n is 0, so any that arrive with end-of-file are
        // still recorded in received.
        if (n >= 0) {
            for (cmsghdr* c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c)) {
                if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
                // The payload length after the header, divided by sizeof(int), gives the count;
                // memcpy reads each number because CMSG_DATA need not be aligned for int.
                const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
                for (std::size_t i = 0; i < count; ++i) {
                    int number;
                    std::memcpy(&number, CMSG_DATA(c) + i * sizeof(int), sizeof(int));
                    received.fds.emplace_back(number);
                }
            }
            if (header.msg_flags & MSG_CTRUNC) received.truncated = true;
        }
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n == 0) {
            return LVImageServiceIO::Closed;
        } else if (errno == ECONNRESET || errno == EPIPE) {
            return LVImageServiceIO::Closed;
        } else if (errno != EINTR && errno != EAGAIN) {
            return failed(error, "recvmsg", errno);
        }
    }
    return LVImageServiceIO::Ok;
}

// Sends bytes; `descriptor` (≥ 0) goes with the first of them.
LVImageServiceIO writeFully(int fd, const std::uint8_t* bytes, std::size_t size, int descriptor,
                            LVError* error) {
    // Loops over partial sends until all size bytes are out; EINTR retries the same remainder.
    std::size_t done = 0;
    while (done < size) {
        iovec part{const_cast<std::uint8_t*>(bytes) + done, size - done};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
        msghdr header{};
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        // Attached only while done is 0, so the descriptor travels once, with the first bytes,
        // even when the send is split.
        if (descriptor >= 0 && done == 0) {
            header.msg_control = control;
            header.msg_controllen = sizeof control;
            cmsghdr* c = CMSG_FIRSTHDR(&header);
            c->cmsg_level = SOL_SOCKET;
            c->cmsg_type = SCM_RIGHTS;
            c->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(c), &descriptor, sizeof(int));
        }
        // MSG_NOSIGNAL: a peer that went away is an answer, not a reason to die of SIGPIPE.
        const ssize_t n = ::sendmsg(fd, &header, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EPIPE || errno == ECONNRESET)) {
            return LVImageServiceIO::Closed;
        } else if (n < 0 && errno != EINTR) {
            return failed(error, "sendmsg", errno);
        }
    }
    return LVImageServiceIO::Ok;
}

}  // namespace

// Serialises the dictionary as a binary property list, then sends the 4-byte length with the
// descriptor and the body after it, in two writeFully calls.
LVImageServiceIO LVImageServiceWriteMessage(int fd, const lvp::Dictionary& message,
                                            std::size_t maxBytes, LVError* error, int descriptor) {
    std::optional<lvp::Data> body =
        lvp::PropertyList::serialize(lvp::Value(message), lvp::PropertyListFormat::Binary, error);
    // A message that cannot be serialised is reported as Malformed; error is handed to serialize
    // to fill.
    if (!body) return LVImageServiceIO::Malformed;
    // The length must also fit the 4-byte header, hence the UINT32_MAX check beside the caller's
    // limit.
    if (body->size() > maxBytes || body->size() > UINT32_MAX) {
        LVError::fill(error, LVErrorDomain, EMSGSIZE,
                      lv::localized("The image is too large to be sent."));
        return LVImageServiceIO::TooLarge;
    }
    const auto size = static_cast<std::uint32_t>(body->size());
    // Big-endian: a 300-byte body (0x12C) gives the bytes 0x00, 0x00, 0x01, 0x2C.
    const std::uint8_t header[4] = {
        static_cast<std::uint8_t>(size >> 24), static_cast<std::uint8_t>(size >> 16),
        static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size)};
    if (LVImageServiceIO r = writeFully(fd, header, sizeof header, descriptor, error);
        r != LVImageServiceIO::Ok)
        return r;
    return writeFully(fd, body->data(), body->size(), -1, error);
}

LVImageServiceIO LVImageServiceReadMessage(int fd, std::size_t maxBytes,
                                           std::optional<Clock::time_point> deadline,
                                           lvp::Dictionary& message, LVError* error,
                                           std::vector<lvp::FileDescriptor>* descriptors) {
    ReceivedDescriptors received;
    std::uint8_t header[4];
    if (LVImageServiceIO r = readFully(fd, header, sizeof header, deadline, received, error);
        r != LVImageServiceIO::Ok)
        return r;
    // Rebuilds the big-endian length, the inverse of the writer's header.
    const std::uint32_t size = (std::uint32_t{header[0]} << 24) | (std::uint32_t{header[1]} << 16) |
                               (std::uint32_t{header[2]} << 8) | std::uint32_t{header[3]};
    // Checked before the resize below, so an announced length over maxBytes allocates nothing.
    if (size > maxBytes) {
        LVError::fill(error, LVErrorDomain, EMSGSIZE,
                      lv::localized("The image service message is too large."),
                      std::to_string(size) + " bytes announced");
        return LVImageServiceIO::TooLarge;
    }
    std::vector<std::uint8_t> body;
    // A frame may still be as large as maxBytes (256 MiB for replies), so an allocation failure is
    // returned as ENOMEM rather than thrown.
    try {
        body.resize(size);
    } catch (const std::bad_alloc&) {
        return failed(error, "allocation", ENOMEM);
    }
    if (LVImageServiceIO r = readFully(fd, body.data(), body.size(), deadline, received, error);
        r != LVImageServiceIO::Ok)
        return r;
    // Checked only after the whole body is read, since a descriptor may arrive with any recvmsg of
    // the frame; with no destination, even one descriptor makes the frame Malformed.
    const std::size_t allowed = descriptors ? kLVImageServiceMaxDescriptors : 0;
    if (received.truncated || received.fds.size() > allowed) {
        LVError::fill(error, LVErrorDomain, EBADMSG,
                      lv::localized("The image service message is malformed."),
                      std::to_string(received.fds.size()) + " descriptors came with it");
        return LVImageServiceIO::Malformed;
    }
    lvp::PropertyListFormat format{};
    std::optional<lvp::Value> value = lvp::PropertyList::parse(body, error, &format);
    if (!value || format != lvp::PropertyListFormat::Binary || !value->dictionary()) {
        // When parse itself returned nothing, error is not filled a second time here.
        if (value)
            LVError::fill(error, LVErrorDomain, EBADMSG,
                          lv::localized("The image service message is malformed."),
                          "not a binary property list holding a dictionary");
        return LVImageServiceIO::Malformed;
    }
    message = std::move(*value->dictionary());
    // Descriptors leave received only on this success path; every earlier return leaves them in
    // received.
    if (descriptors) *descriptors = std::move(received.fds);
    return LVImageServiceIO::Ok;
}

lvp::Dictionary LVImageServiceErrorEntry(const LVError& error) {
    lvp::Dictionary entry;
    entry.set(LVImageServiceReplyKey::kErrorCode, error.code);
    entry.set(LVImageServiceReplyKey::kErrorDescription, error.description);
    // The reason is left out when empty, so the reading side also ends with an empty
    // failureReason.
    if (!error.failureReason.empty())
        entry.set(LVImageServiceReplyKey::kErrorReason, error.failureReason);
    return entry;
}

LVError LVImageServiceErrorFromEntry(const lvp::Value* entry) {
    LVError error;
    error.domain = LVErrorDomain;
    // A null entry or missing keys still give an error: code 0 and a default description;
    // integerOr(0) also turns a non-integer code into 0.
    const lvp::Value* code = entry ? entry->find(LVImageServiceReplyKey::kErrorCode) : nullptr;
    error.code = code ? code->integerOr(0) : 0;
    const lvp::Value* description =
        entry ? entry->find(LVImageServiceReplyKey::kErrorDescription) : nullptr;
    const lvp::Value* reason = entry ? entry->find(LVImageServiceReplyKey::kErrorReason) : nullptr;
    error.description = description && description->string()
                            ? *description->string()
                            : lv::localized("The image could not be read.");
    if (reason && reason->string()) error.failureReason = *reason->string();
    return error;
}
