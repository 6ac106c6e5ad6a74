// LVUTType: the shared registry of type-identifier objects, each with its description, file-name
// extensions and the user's "available" switch (whether photos of that type are imported).
//
// The facts come from the platform's type table (platform/imageio/TypeIdentifiers.hpp); this
// registry adds identity (one object per identifier, created on first request and kept for the
// life of the process) and the switch. Types are identified by content where it matters:
// typeForPath() sniffs the file's first bytes, so a photo with a wrong extension keeps its type.
//
// Ownership: objects are shared (std::shared_ptr) and never destroyed while the process runs.
// Threads: every member may be called from any thread; the registry is guarded by a lock, the
// switch is atomic, the cached texts are computed once.
// Errors: unknown or empty identifiers give no object (nullptr) or empty results.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class LVUTType {
  public:
    using Ref = std::shared_ptr<LVUTType>;

    // The registered object for `identifier`, created and registered on first request; nullptr
    // for an empty identifier. Identifiers the platform table does not know still get an object
    // (with no description or extensions), as a file type reported by content may be new to us.
    static Ref typeWithIdentifier(std::string_view identifier);
    // The type of a file's content (its first bytes; the extension only breaks ties between
    // formats sharing a container). nullptr when the file cannot be read or is no type we decode.
    static Ref typeForPath(const std::filesystem::path& path);
    // The decodable type whose extensions include `extension` (with or without the dot, any case).
    static Ref typeForExtension(std::string_view extension);
    // Identifiers of every registered type whose switch is on.
    static std::set<std::string> allowedTypeIdentifiers();
    // Every registered object (a snapshot of the registry, in no particular order).
    static std::vector<Ref> typesContainer();

    const std::string& typeIdentifier() const { return identifier_; }
    // The type's description ("JPEG image"); "" when the table has none.
    const std::string& typeDescription() const { return description_; }
    // The extensions, lower case, preferred first.
    const std::vector<std::string>& typeExtensions() const { return extensions_; }
    // Display form: the description (else the identifier), then " (jpg, jpeg, jpe)" when there are
    // extensions.
    const std::string& description() const { return displayDescription_; }

    // Whether the user allows this type to be imported; false until set.
    bool isAvailable() const { return available_.load(std::memory_order_acquire); }
    void setAvailable(bool available) { available_.store(available, std::memory_order_release); }

    // Reflexive and transitive conformance ("public.jpeg" conforms to "public.image").
    bool comformsToType(const LVUTType& other) const;
    bool comformsToIdentifier(std::string_view identifier) const;

    // Objects are unique per identifier, so equality is identity of the identifiers.
    friend bool operator==(const LVUTType& a, const LVUTType& b) {
        return a.identifier_ == b.identifier_;
    }

    LVUTType(const LVUTType&) = delete;
    LVUTType& operator=(const LVUTType&) = delete;

  private:
    explicit LVUTType(std::string identifier);

    const std::string identifier_;
    std::string description_;
    std::vector<std::string> extensions_;
    std::string displayDescription_;
    std::atomic<bool> available_{false};
};
