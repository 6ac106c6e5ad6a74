// LVBitmap core: reading, representations, drawing, layout conversion, orientation and saving.
#include "bitmap/LVBitmap.hpp"

#include <cmath>
#include <numbers>

std::uint64_t LVBitmap::width() const {
    return editMode_ == kEditModeChannels ? imageChannels_[0].width() : imageBuffer_.width();
}

std::uint64_t LVBitmap::height() const {
    return editMode_ == kEditModeChannels ? imageChannels_[0].height() : imageBuffer_.height();
}

lvp::Size LVBitmap::size() const {
    return {static_cast<double>(width()), static_cast<double>(height())};
}

std::unique_ptr<LVBitmap> LVBitmap::fromImage(const LVDrawableImage&, lvp::ColorSpaceRef,
                                              std::uint32_t, std::uint32_t, std::uint32_t,
                                              lvp::Size, double, bool, bool) {
    return nullptr;  // filled in with the drawing layer
}

std::unique_ptr<LVBitmap> LVBitmap::fromDecodedImage(lvp::DecodedImage) {
    return nullptr;
}

std::unique_ptr<LVBitmap> LVBitmap::copy() const {
    return nullptr;
}

double LVBitmap::profileGamma() const {
    return 2.2;
}

std::optional<lvp::Color> LVBitmap::colorAtPoint(lvp::Point) const {
    return std::nullopt;
}

bool LVBitmap::useImageBuffer() {
    return false;
}
bool LVBitmap::useImageChannels() {
    return false;
}
int LVBitmap::allocateBuffer() {
    return lvp::ImageError::kMemoryAllocation;
}
int LVBitmap::allocateChannels() {
    return lvp::ImageError::kMemoryAllocation;
}

int LVBitmap::drawInBuffer(const lvp::PixelView*, const lvp::ImageFormat*,
                           const lvp::AffineTransform*) const {
    return lvp::ImageError::kInvalidImageFormat;
}

std::unique_ptr<lvp::DrawingContext> LVBitmap::beginContext(int) {
    return nullptr;
}
bool LVBitmap::endContext(std::unique_ptr<lvp::DrawingContext>) {
    return true;
}

bool LVBitmap::convertToBitmapInfo(std::uint32_t, std::uint32_t, const lvp::Color*, LVError*) {
    return false;
}

bool LVBitmap::convertToFinalColorSpace(const lvp::ColorSpaceRef&, std::uint32_t, std::uint32_t,
                                        const lvp::Color*, LVError*) {
    return false;
}

bool LVBitmap::saveAtURL(const std::filesystem::path&, std::string_view, const lvp::Dictionary&,
                         LVError*) {
    return false;
}

// Orientation table (EXIF numbering).

bool LVBitmap::flipsHorizontallyFromOrientation(int orientation) {
    return orientation == 2;
}

bool LVBitmap::flipsVerticallyFromOrientation(int orientation) {
    return orientation == 4 || orientation == 5 || orientation == 7;
}

int LVBitmap::bitmapRotationFromOrientation(int orientation) {
    switch (orientation) {
        case 3:
            return 2;
        case 5:
        case 6:
            return 3;
        case 7:
        case 8:
            return 1;
        default:
            return 0;
    }
}

double LVBitmap::rotationAngleInDegreesFromOrientation(int orientation) {
    return 90.0 * bitmapRotationFromOrientation(orientation);
}

double LVBitmap::rotationAngleInRadiansFromOrientation(int orientation) {
    return std::numbers::pi / 2 * bitmapRotationFromOrientation(orientation);
}

lvp::Size LVBitmap::rotatedSize(lvp::Size size, int orientation) {
    if (orientation >= 5 && orientation <= 8) return {size.height, size.width};
    return size;
}
