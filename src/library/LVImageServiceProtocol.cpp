// Length-prefixed binary property-list frames over a socket, with limits and deadlines.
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

LVImageServiceIO failed(LVError* error, const char* what, int code) {
    LVError::fill(error, LVErrorDomain, code, lv::localized("The image service connection failed."),
                  std::string(what) + ": " + std::strerror(code));
    return LVImageServiceIO::Failed;
}

// Waits until fd is readable; Ok, TimedOut or Failed.
LVImageServiceIO waitReadable(int fd, const std::optional<Clock::time_point>& deadline,
                              LVError* error) {
    for (;;) {
        int timeout = -1;
        if (deadline) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
            if (left.count() <= 0) return LVImageServiceIO::TimedOut;
            timeout = static_cast<int>(std::min<long long>(left.count() + 1, 1 << 30));
        }
        pollfd p{fd, POLLIN, 0};
        const int n = ::poll(&p, 1, timeout);
        if (n > 0) return LVImageServiceIO::Ok;  // readable, hung up or in error: read() says
        if (n == 0) continue;                    // the loop checks the deadline
        if (errno == EINTR) continue;
        return failed(error, "poll", errno);
    }
}

LVImageServiceIO readFully(int fd, std::uint8_t* out, std::size_t size,
                           const std::optional<Clock::time_point>& deadline, LVError* error) {
    std::size_t done = 0;
    while (done < size) {
        if (LVImageServiceIO r = waitReadable(fd, deadline, error); r != LVImageServiceIO::Ok)
            return r;
        const ssize_t n = ::read(fd, out + done, size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n == 0) {
            return LVImageServiceIO::Closed;
        } else if (errno == ECONNRESET || errno == EPIPE) {
            return LVImageServiceIO::Closed;
        } else if (errno != EINTR && errno != EAGAIN) {
            return failed(error, "read", errno);
        }
    }
    return LVImageServiceIO::Ok;
}

LVImageServiceIO writeFully(int fd, const std::uint8_t* bytes, std::size_t size, LVError* error) {
    std::size_t done = 0;
    while (done < size) {
        // MSG_NOSIGNAL: a peer that went away is an answer, not a reason to die of SIGPIPE.
        const ssize_t n = ::send(fd, bytes + done, size - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EPIPE || errno == ECONNRESET)) {
            return LVImageServiceIO::Closed;
        } else if (n < 0 && errno != EINTR) {
            return failed(error, "send", errno);
        }
    }
    return LVImageServiceIO::Ok;
}

}  // namespace

LVImageServiceIO LVImageServiceWriteMessage(int fd, const lvp::Dictionary& message,
                                            std::size_t maxBytes, LVError* error) {
    std::optional<lvp::Data> body =
        lvp::PropertyList::serialize(lvp::Value(message), lvp::PropertyListFormat::Binary, error);
    if (!body) return LVImageServiceIO::Malformed;
    if (body->size() > maxBytes || body->size() > UINT32_MAX) {
        LVError::fill(error, LVErrorDomain, EMSGSIZE,
                      lv::localized("The image is too large to be sent."));
        return LVImageServiceIO::TooLarge;
    }
    const auto size = static_cast<std::uint32_t>(body->size());
    const std::uint8_t header[4] = {
        static_cast<std::uint8_t>(size >> 24), static_cast<std::uint8_t>(size >> 16),
        static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size)};
    if (LVImageServiceIO r = writeFully(fd, header, sizeof header, error);
        r != LVImageServiceIO::Ok)
        return r;
    return writeFully(fd, body->data(), body->size(), error);
}

LVImageServiceIO LVImageServiceReadMessage(int fd, std::size_t maxBytes,
                                           std::optional<Clock::time_point> deadline,
                                           lvp::Dictionary& message, LVError* error) {
    std::uint8_t header[4];
    if (LVImageServiceIO r = readFully(fd, header, sizeof header, deadline, error);
        r != LVImageServiceIO::Ok)
        return r;
    const std::uint32_t size = (std::uint32_t{header[0]} << 24) | (std::uint32_t{header[1]} << 16) |
                               (std::uint32_t{header[2]} << 8) | std::uint32_t{header[3]};
    if (size > maxBytes) {
        LVError::fill(error, LVErrorDomain, EMSGSIZE,
                      lv::localized("The image service message is too large."),
                      std::to_string(size) + " bytes announced");
        return LVImageServiceIO::TooLarge;
    }
    std::vector<std::uint8_t> body;
    try {
        body.resize(size);
    } catch (const std::bad_alloc&) {
        return failed(error, "allocation", ENOMEM);
    }
    if (LVImageServiceIO r = readFully(fd, body.data(), body.size(), deadline, error);
        r != LVImageServiceIO::Ok)
        return r;
    lvp::PropertyListFormat format{};
    std::optional<lvp::Value> value = lvp::PropertyList::parse(body, error, &format);
    if (!value || format != lvp::PropertyListFormat::Binary || !value->dictionary()) {
        if (value)
            LVError::fill(error, LVErrorDomain, EBADMSG,
                          lv::localized("The image service message is malformed."),
                          "not a binary property list holding a dictionary");
        return LVImageServiceIO::Malformed;
    }
    message = std::move(*value->dictionary());
    return LVImageServiceIO::Ok;
}

lvp::Dictionary LVImageServiceErrorEntry(const LVError& error) {
    lvp::Dictionary entry;
    entry.set(LVImageServiceReplyKey::kErrorCode, error.code);
    entry.set(LVImageServiceReplyKey::kErrorDescription, error.description);
    if (!error.failureReason.empty())
        entry.set(LVImageServiceReplyKey::kErrorReason, error.failureReason);
    return entry;
}

LVError LVImageServiceErrorFromEntry(const lvp::Value* entry) {
    LVError error;
    error.domain = LVErrorDomain;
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
