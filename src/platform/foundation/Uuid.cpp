// Version-4 UUIDs from the kernel's random source, formatted and parsed in canonical form.
#include "platform/foundation/Uuid.hpp"

#include <sys/random.h>

#include <cerrno>
#include <random>

namespace lvp {

Uuid Uuid::random() {
    std::array<std::uint8_t, 16> b{};
    std::size_t filled = 0;
    // getrandom may fill fewer bytes than asked, so the loop continues from where it stopped, and
    // an interrupted call is retried.
    while (filled < b.size()) {
        ssize_t n = ::getrandom(b.data() + filled, b.size() - filled, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        filled += static_cast<std::size_t>(n);
    }
    // After any other error, all 16 bytes are replaced from random_device, discarding a partial
    // fill.
    if (filled < b.size()) {
        // getrandom is missing only on ancient kernels; fall back to the library's source.
        std::random_device device;
        for (auto& byte : b) byte = static_cast<std::uint8_t>(device());
    }
    // The high nibble of byte 6 becomes 4 and the top two bits of byte 8 become 10, e.g. 0xA7
    // becomes 0x47 and 0xFF becomes 0xBF.
    b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return Uuid(b);
}

std::string Uuid::string() const {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < 16; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 groups: 32 hex digits plus 4
        // dashes make 36 characters.
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += kDigits[bytes_[i] >> 4];
        out += kDigits[bytes_[i] & 0x0F];
    }
    return out;
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    // With exactly 36 characters, the loop reads 32 digits and 4 dashes, so text[pos + 1] never
    // passes the end.
    if (text.size() != 36) return std::nullopt;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::array<std::uint8_t, 16> b{};
    std::size_t pos = 0;
    for (std::size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            if (text[pos] != '-') return std::nullopt;
            ++pos;
        }
        int hi = nibble(text[pos]), lo = nibble(text[pos + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        b[i] = static_cast<std::uint8_t>(hi << 4 | lo);
        pos += 2;
    }
    // Version and variant bits are not checked, so any UUID in this form parses, the nil one
    // included.
    return Uuid(b);
}

}  // namespace lvp
