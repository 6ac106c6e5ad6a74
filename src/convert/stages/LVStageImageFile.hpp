// LVStageImageFile: the picture a stage reads from a file (the watermark image, the alpha mask),
// decoded on first use and kept until the path changes or it is released.
//
// Threads: image() may be called from several conversions and the preview at once; loading is
// guarded by the object's own lock. Ownership: the decoded image is shared with its callers, so a
// release does not pull it from under a conversion that is still drawing it.
// Errors: a file that cannot be read gives nullptr (reported once per path on stderr).
#pragma once

#include <memory>
#include <mutex>
#include <string>

class LVImage;

class LVStageImageFile {
  public:
    LVStageImageFile() = default;
    LVStageImageFile(const LVStageImageFile&) = delete;
    LVStageImageFile& operator=(const LVStageImageFile&) = delete;

    // The first image of the file at `path`, or nullptr (empty path, unreadable file).
    std::shared_ptr<LVImage> image(const std::string& path) const;
    void releaseImage();

  private:
    mutable std::mutex lock_;
    mutable std::string path_;
    mutable bool loaded_ = false;
    mutable std::shared_ptr<LVImage> image_;
};
