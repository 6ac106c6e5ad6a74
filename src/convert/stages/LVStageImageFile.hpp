// LVStageImageFile: the picture a stage reads from a file (the watermark image, the alpha mask),
// decoded on first use and kept until the path changes or it is released; and its pixel size read
// from the file's header alone, for editors that need the size on the main thread without
// decoding a large picture there.
//
// Threads: image() may be called from several conversions and the preview at once; loading is
// guarded by the object's own lock. pixelSize() has a lock of its own, so it never waits for a
// decode in progress. Ownership: the decoded image is shared with its callers, so a
// release does not pull it from under a conversion that is still drawing it.
// Errors: a file that cannot be read gives nullptr (reported once per path on stderr).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

class LVImage;

class LVStageImageFile {
  public:
    LVStageImageFile() = default;
    LVStageImageFile(const LVStageImageFile&) = delete;
    LVStageImageFile& operator=(const LVStageImageFile&) = delete;

    // The first image of the file at `path`, or nullptr (empty path, unreadable file).
    std::shared_ptr<LVImage> image(const std::string& path) const;
    void releaseImage();
    // The pixel size (width, height) of the first image of the file at `path`, as image() would
    // decode it, from the header only; nullopt for an empty path or an unreadable file.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> pixelSize(const std::string& path) const;

  private:
    mutable std::mutex lock_;
    mutable std::string path_;
    mutable bool loaded_ = false;
    mutable std::shared_ptr<LVImage> image_;
    mutable std::mutex sizeLock_;
    mutable std::string sizePath_;
    mutable std::optional<std::pair<std::uint64_t, std::uint64_t>> size_;
};
