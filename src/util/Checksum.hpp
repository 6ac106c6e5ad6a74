// Content checksums: XXH64 (seed 0) over bytes and over a whole file, to tell later whether a file
// we wrote is still the one we wrote (not for security: anyone can forge a collision). Our own
// implementation of the published algorithm, its values those of the reference (zstd's frame
// checksums are its low 32 bits); it reads several GB/s, so checking a copy costs little beside
// writing it.
//
// Threads: safe from any thread. Errors: fileChecksum returns nullopt and fills the LVError
// (lvp::kFileErrorDomain, errno) naming the file; a symbolic link or anything but a regular file
// is refused (EINVAL), so a link swapped in later never passes for the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/foundation/Error.hpp"

namespace lv {

// Incremental XXH64: feeding the bytes in pieces gives the value of feeding them at once.
class Xxh64 {
  public:
    explicit Xxh64(std::uint64_t seed = 0);

    void update(std::span<const std::uint8_t> bytes);
    void update(std::string_view bytes);
    std::uint64_t value() const;

  private:
    void stripe(const std::uint8_t* p);

    std::uint64_t lanes_[4];
    std::uint64_t seed_;
    std::uint64_t total_ = 0;
    std::uint8_t buffer_[32];  // the bytes of an incomplete stripe
    std::size_t buffered_ = 0;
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
