// Random (version 4) UUIDs in their canonical upper-case text form.
//
// Threads: safe from any thread. Errors: parsing returns nullopt for anything but 36 characters of
// 8-4-4-4-12 hexadecimal digits (either case).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lvp {

class Uuid {
  public:
    // The nil UUID (all zeros).
    Uuid() = default;
    explicit Uuid(const std::array<std::uint8_t, 16>& bytes) : bytes_(bytes) {}

    // A new random version-4 UUID from the system's random source.
    static Uuid random();
    static std::optional<Uuid> parse(std::string_view text);

    // "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"
    std::string string() const;
    const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }
    bool isNil() const { return *this == Uuid(); }

    friend auto operator<=>(const Uuid&, const Uuid&) = default;

  private:
    std::array<std::uint8_t, 16> bytes_{};
};

}  // namespace lvp
