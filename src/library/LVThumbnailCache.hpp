// LVThumbnailCache: the freedesktop thumbnail cache shared with file managers and other viewers
// ($XDG_CACHE_HOME/thumbnails/{normal,large,x-large,xx-large}/<md5 of the file URI>.png).
//
// An entry is valid for a file when its "Thumb::URI" is the file's URI and its "Thumb::MTime" the
// file's modification time in whole seconds (and "Thumb::Size", when present, its size); anything
// else is stale and replaced on the next write. Files that failed to decode get an entry under
// fail/lumivorant-<version>/, valid by the same rule, so they are not decoded again until they
// change. Entries are written to a private name, given mode 0600 and renamed into place; folders
// are made with mode 0700.
// Threads: the functions touch only the files named; separate processes may read and write the
// same cache (renames are atomic).
// Errors: lookups answer nullopt / false for anything missing, stale or unreadable; writes return
// false with the error naming the entry's path.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/foundation/Error.hpp"
#include "platform/graphics/ImageFormat.hpp"

// The setting that lets the program write the shared cache (bool, default true).
inline constexpr std::string_view kLVWriteSharedThumbnailsKey = "WriteSharedThumbnails";

enum class LVThumbnailFlavor : std::uint32_t {
    Normal = 128,
    Large = 256,
    XLarge = 512,
    XXLarge = 1024,
};

class LVThumbnailCache {
  public:
    // The facts an entry is checked against.
    struct FileFacts {
        std::string uri;
        std::int64_t mtime = 0;  // whole seconds
        std::uint64_t size = 0;
    };

    // $XDG_CACHE_HOME/thumbnails (tests relocate it with XDG_CACHE_HOME).
    LVThumbnailCache();
    explicit LVThumbnailCache(std::filesystem::path base) : base_(std::move(base)) {}

    const std::filesystem::path& base() const { return base_; }

    static std::uint32_t pixelSize(LVThumbnailFlavor flavor) {
        return static_cast<std::uint32_t>(flavor);
    }
    static std::string_view folderName(LVThumbnailFlavor flavor);
    // Every flavour, smallest first.
    static std::span<const LVThumbnailFlavor> allFlavors();
    static std::optional<LVThumbnailFlavor> flavorNamed(std::string_view name);
    // The smallest flavour at least `maxPixelSize` big; nullopt above 1024.
    static std::optional<LVThumbnailFlavor> flavorForSize(std::uint32_t maxPixelSize);
    // The flavour of exactly this size, if any.
    static std::optional<LVThumbnailFlavor> flavorOfSize(std::uint32_t maxPixelSize);

    // "file:///…" with the path escaped as GLib escapes it (so the digest names the same file
    // other programs use).
    static std::string uriForPath(const std::filesystem::path& absolutePath);
    // The file's URI, mtime and size; nullopt when it cannot be stat'ed.
    static std::optional<FileFacts> factsForFile(const std::filesystem::path& absolutePath);

    std::filesystem::path entryPath(const FileFacts& facts, LVThumbnailFlavor flavor) const;
    std::filesystem::path failureEntryPath(const FileFacts& facts) const;

    // The path of a valid entry of `flavor` or a bigger one (smallest first); nullopt if none.
    std::optional<std::filesystem::path> lookup(const FileFacts& facts,
                                                LVThumbnailFlavor flavor) const;
    // True when a valid failure entry says this very file (same mtime) failed before.
    bool hasFailed(const FileFacts& facts) const;

    // Writes `thumbnail` (8-bit RGBA, longer side at most the flavour's size) as the entry.
    bool store(const FileFacts& facts, LVThumbnailFlavor flavor, const lvp::DecodedImage& thumbnail,
               LVError* error = nullptr) const;
    // Writes the failure entry (a 1×1 PNG carrying the keys).
    bool storeFailure(const FileFacts& facts, LVError* error = nullptr) const;

  private:
    bool isValidEntry(const std::filesystem::path& entry, const FileFacts& facts) const;
    bool write(const std::filesystem::path& entry, const FileFacts& facts,
               const lvp::DecodedImage& image, LVError* error) const;

    std::filesystem::path base_;
};
