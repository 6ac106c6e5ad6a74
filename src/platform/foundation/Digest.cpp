// MD5 through Nettle.
#include "platform/foundation/Digest.hpp"

#include <nettle/md5.h>

#include <cstdint>

namespace lvp {

std::string md5Hex(std::string_view bytes) {
    md5_ctx context;
    md5_init(&context);
    // Nettle takes the length before the data pointer, and any byte values, including NULs.
    md5_update(&context, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
    std::uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&context, sizeof digest, digest);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * MD5_DIGEST_SIZE);
    // Each byte becomes two digits, high nibble first: 0xa5 gives "a5", so 16 bytes give 32
    // characters.
    for (std::uint8_t b : digest) {
        text.push_back(kHex[b >> 4]);
        text.push_back(kHex[b & 15]);
    }
    return text;
}

}  // namespace lvp
