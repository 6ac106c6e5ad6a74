// Content checksums: 64-bit FNV-1a over bytes and over a whole file, to tell later whether a file
// we wrote is still the one we wrote (not for security: anyone can forge a collision).
//
// Threads: safe from any thread. Errors: fileChecksum returns nullopt and fills the LVError
// (lvp::kFileErrorDomain, errno) naming the file; a symbolic link or anything but a regular file
// is refused (EINVAL), so a link swapped in later never passes for the file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/foundation/Error.hpp"

namespace lv {

// Incremental FNV-1a (64 bit): feeding the bytes in pieces gives the value of feeding them at once.
class Fnv1a64 {
  public:
    static constexpr std::uint64_t kOffsetBasis = 0xcbf29ce484222325ull;
    static constexpr std::uint64_t kPrime = 0x100000001b3ull;

    void update(std::span<const std::uint8_t> bytes);
    void update(std::string_view bytes);
    std::uint64_t value() const { return state_; }

  private:
    std::uint64_t state_ = kOffsetBasis;
};

struct FileChecksum {
    std::uint64_t size = 0;  // bytes read
    std::uint64_t checksum = 0;
};

std::optional<FileChecksum> fileChecksum(const std::filesystem::path& file,
                                         LVError* error = nullptr);

// 16 lower-case hexadecimal digits, and back (nullopt unless exactly 16 hex digits).
std::string checksumText(std::uint64_t checksum);
std::optional<std::uint64_t> checksumFromText(std::string_view text);

}  // namespace lv
