// Message digests of byte strings (for cache file names, not for security).
//
// Threads: safe from any thread. Errors: none.
#pragma once

#include <string>
#include <string_view>

namespace lvp {

// The MD5 digest of `bytes` as 32 lower-case hexadecimal digits.
std::string md5Hex(std::string_view bytes);

}  // namespace lvp
