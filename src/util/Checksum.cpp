// FNV-1a checksums of bytes and of regular files.
#include "util/Checksum.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/foundation/FileUtilities.hpp"
#include "util/Localization.hpp"

namespace lv {

namespace {

bool fail(LVError* error, const std::filesystem::path& file, int err) {
    return LVError::fill(
        error, lvp::kFileErrorDomain, err,
        lv::formatText(lv::localized("The file “%@” couldn’t be read."), {file.string()}),
        std::strerror(err));
}

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

void Fnv1a64::update(std::span<const std::uint8_t> bytes) {
    std::uint64_t h = state_;
    for (std::uint8_t b : bytes) {
        h ^= b;
        h *= kPrime;
    }
    state_ = h;
}

void Fnv1a64::update(std::string_view bytes) {
    update(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<FileChecksum> fileChecksum(const std::filesystem::path& file, LVError* error) {
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (fd.get() < 0) {
        fail(error, file, errno == ELOOP ? EINVAL : errno);
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        fail(error, file, errno);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        fail(error, file, EINVAL);
        return std::nullopt;
    }
    Fnv1a64 hash;
    FileChecksum result;
    std::vector<std::uint8_t> buffer(1 << 18);
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(error, file, errno);
            return std::nullopt;
        }
        if (n == 0) break;
        hash.update(std::span(buffer.data(), std::size_t(n)));
        result.size += std::uint64_t(n);
    }
    result.checksum = hash.value();
    return result;
}

std::string checksumText(std::uint64_t checksum) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, checksum >>= 4) text[std::size_t(i)] = kDigits[checksum & 15];
    return text;
}

std::optional<std::uint64_t> checksumFromText(std::string_view text) {
    if (text.size() != 16) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = value << 4 | std::uint64_t(digit);
    }
    return value;
}

}  // namespace lv
