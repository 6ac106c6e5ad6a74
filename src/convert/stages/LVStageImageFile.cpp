// The lazily decoded picture of a stage's file reference.
#include "convert/stages/LVStageImageFile.hpp"

#include <cstdio>

#include "bitmap/LVImage.hpp"
#include "convert/LVBitmapConverter.hpp"
#include "platform/imageio/ImageSource.hpp"
#include "platform/imageio/PropertyKeys.hpp"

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

std::optional<std::pair<std::uint64_t, std::uint64_t>> LVStageImageFile::pixelSize(
    const std::string& path) const {
    std::lock_guard<std::mutex> guard(sizeLock_);
    if (path == sizePath_ && size_) return size_;
    sizePath_ = path;
    size_.reset();
    if (path.empty()) return std::nullopt;
    // Creating the source reads the header; the properties are read without the metadata blocks.
    const auto source = lvp::ImageSource::createWithPath(path);
    if (!source || source->status() != lvp::ImageSource::Status::Complete) return std::nullopt;
    const std::optional<lvp::Dictionary> properties =
        source->properties(0, nullptr, lvp::ImageSource::SourceBlocks::Skip);
    if (!properties) return std::nullopt;
    const lvp::Value* width = properties->find(lvp::prop::kPixelWidth);
    const lvp::Value* height = properties->find(lvp::prop::kPixelHeight);
    const std::int64_t w = width ? width->integerOr(0) : 0;
    const std::int64_t h = height ? height->integerOr(0) : 0;
    if (w <= 0 || h <= 0) return std::nullopt;
    size_ = std::pair{std::uint64_t(w), std::uint64_t(h)};
    return size_;
}

void LVStageImageFile::releaseImage() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        loaded_ = false;
        image_.reset();
    }
    // The file may have changed since: its size is read again too.
    std::lock_guard<std::mutex> guard(sizeLock_);
    sizePath_.clear();
    size_.reset();
}
