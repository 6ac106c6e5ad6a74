// The lazily decoded picture of a stage's file reference.
#include "convert/stages/LVStageImageFile.hpp"

#include <cstdio>

#include "bitmap/LVImage.hpp"
#include "convert/LVBitmapConverter.hpp"

std::shared_ptr<LVImage> LVStageImageFile::image(const std::string& path) const {
    std::lock_guard<std::mutex> guard(lock_);
    if (loaded_ && path == path_) return image_;
    path_ = path;
    loaded_ = true;
    image_.reset();
    if (path.empty()) return nullptr;
    LVError error;
    image_ = LVBitmapConverter::newImageFromFile(path, nullptr, &error);
    // A picture that cannot be read leaves the photo unchanged; say so once, since the
    // conversion itself succeeds.
    if (!image_)
        std::fprintf(stderr, "lumivorant: %s %s\n", error.description.c_str(),
                     error.failureReason.c_str());
    return image_;
}

void LVStageImageFile::releaseImage() {
    std::lock_guard<std::mutex> guard(lock_);
    loaded_ = false;
    image_.reset();
}
