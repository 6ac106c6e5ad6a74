// XXH64 checksums of bytes and of regular files.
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

// Fills the LVError in the file error domain with the given errno code, a sentence naming the file
// and strerror's text as the reason; the callers below ignore its result and return nullopt
// themselves.
bool fail(LVError* error, const std::filesystem::path& file, int err) {
    return LVError::fill(
        error, lvp::kFileErrorDomain, err,
        lv::formatText(lv::localized("The file “%@” couldn’t be read."), {file.string()}),
        std::strerror(err));
}

// Owns one descriptor and closes it when it goes out of scope, so each early return in
// fileChecksum closes the file; a negative value from a failed open is never closed, and copying
// is deleted so the descriptor is closed once.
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

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ull, kPrime2 = 0xC2B2AE3D27D4EB4Full,
                        kPrime3 = 0x165667B19E3779F9ull, kPrime4 = 0x85EBCA77C2B2AE63ull,
                        kPrime5 = 0x27D4EB2F165667C5ull;

// Callers pass r from 1 to 31 only, so both shift counts stay below 64.
std::uint64_t rotl(std::uint64_t x, int r) {
    return (x << r) | (x >> (64 - r));
}

// One lane step: add input times kPrime2, rotate by 31, multiply by kPrime1; value() also uses
// round(0, x) to mix a finished lane or an 8-byte tail word.
std::uint64_t round(std::uint64_t acc, std::uint64_t input) {
    return rotl(acc + input * kPrime2, 31) * kPrime1;
}

// Little-endian reads, as the algorithm defines them (our targets are little-endian).
std::uint64_t read64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

std::uint32_t read32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

}  // namespace

// seed_ is kept because inputs under 32 bytes never use the lanes and value() starts from the seed
// instead.
Xxh64::Xxh64(std::uint64_t seed)
    : lanes_{seed + kPrime1 + kPrime2, seed + kPrime2, seed, seed - kPrime1}, seed_(seed) {}

// Each of the four 8-byte words of one 32-byte stripe goes into its own lane.
void Xxh64::stripe(const std::uint8_t* p) {
    for (int i = 0; i < 4; ++i) lanes_[i] = round(lanes_[i], read64(p + 8 * i));
}

// Example: with 20 bytes buffered and 50 given, 12 complete the buffered stripe, one full stripe
// is hashed straight from `bytes`, and the last 6 are buffered.
void Xxh64::update(std::span<const std::uint8_t> bytes) {
    const std::uint8_t* p = bytes.data();
    std::size_t n = bytes.size();
    total_ += n;
    // Fewer than 32 bytes in all only extend the buffer; an empty span changes nothing but is
    // allowed.
    if (buffered_ + n < 32) {
        if (n) std::memcpy(buffer_ + buffered_, p, n);
        buffered_ += n;
        return;
    }
    // The pending stripe is completed first so stripes always start at multiples of 32 in the
    // whole stream, which is why the split of the input does not change the value.
    if (buffered_) {
        const std::size_t fill = 32 - buffered_;
        std::memcpy(buffer_ + buffered_, p, fill);
        stripe(buffer_);
        p += fill;
        n -= fill;
        buffered_ = 0;
    }
    for (; n >= 32; p += 32, n -= 32) stripe(p);
    if (n) std::memcpy(buffer_, p, n);
    buffered_ = n;
}

void Xxh64::update(std::string_view bytes) {
    update(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// Const, so it can be read part way through and update can continue after; only the 0 to 31
// buffered bytes are the tail, taken 8, then 4, then 1 at a time before the final mixing.
std::uint64_t Xxh64::value() const {
    std::uint64_t h;
    if (total_ >= 32) {
        h = rotl(lanes_[0], 1) + rotl(lanes_[1], 7) + rotl(lanes_[2], 12) + rotl(lanes_[3], 18);
        for (std::uint64_t lane : lanes_) h = (h ^ round(0, lane)) * kPrime1 + kPrime4;
    } else {
        h = seed_ + kPrime5;
    }
    // total_ is the length of the whole input, not of the tail, and wraps modulo 2^64.
    h += total_;
    const std::uint8_t* p = buffer_;
    std::size_t n = buffered_;
    for (; n >= 8; p += 8, n -= 8) h = rotl(h ^ round(0, read64(p)), 27) * kPrime1 + kPrime4;
    if (n >= 4) {
        h = rotl(h ^ (std::uint64_t(read32(p)) * kPrime1), 23) * kPrime2 + kPrime3;
        p += 4;
        n -= 4;
    }
    for (; n > 0; ++p, --n) h = rotl(h ^ (*p * kPrime5), 11) * kPrime1;
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime3;
    h ^= h >> 32;
    return h;
}

std::optional<FileChecksum> fileChecksum(const std::filesystem::path& file, LVError* error) {
    // O_NOFOLLOW makes open fail with ELOOP when the path itself is a symbolic link, and
    // O_NONBLOCK keeps opening a FIFO from waiting for a writer; the S_ISREG check below then
    // refuses such files.
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (fd.get() < 0) {
        // ELOOP is reported as EINVAL so a link is refused with the same code as any other
        // non-regular file.
        fail(error, file, errno == ELOOP ? EINVAL : errno);
        return std::nullopt;
    }
    // fstat on the open descriptor checks the very file that is then read, not whatever the path
    // names later.
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        fail(error, file, errno);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        fail(error, file, EINVAL);
        return std::nullopt;
    }
    Xxh64 hash;
    FileChecksum result;
    // 262144 bytes (256 KiB) per read.
    std::vector<std::uint8_t> buffer(1 << 18);
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        if (n < 0) {
            // A read interrupted by a signal is retried rather than reported.
            if (errno == EINTR) continue;
            fail(error, file, errno);
            return std::nullopt;
        }
        if (n == 0) break;
        hash.update(std::span(buffer.data(), std::size_t(n)));
        // The size counts the bytes actually read, so it matches the checksummed content even if
        // the file changed since fstat.
        result.size += std::uint64_t(n);
    }
    result.checksum = hash.value();
    return result;
}

std::string checksumText(std::uint64_t checksum) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    // Fills the digits right to left, one nibble each: 255 gives "00000000000000ff".
    for (int i = 15; i >= 0; --i, checksum >>= 4) text[std::size_t(i)] = kDigits[checksum & 15];
    return text;
}

// Upper-case digits are accepted too; exactly 16 digits shift in exactly 64 bits, so the value
// cannot overflow.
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
