// Red, green and blue histograms through the platform's histogram kernel, and their outlines.
#include "ui/panels/LVRGBHistogram.hpp"

#include <algorithm>

#include "platform/graphics/PixelConversion.hpp"
#include "platform/kernels/PlaneKernels.hpp"

std::optional<LVRGBHistogram> LVRGBHistogram::compute(const lvp::PixelView& rgba) {
    // A null or empty picture gives nullopt instead of dividing by zero pixels below.
    if (rgba.data == nullptr || rgba.width == 0 || rgba.height == 0) return std::nullopt;
    // All four samples are split (the fourth one is not counted).
    std::array<lvp::PixelBuffer, 4> planes;
    std::array<lvp::PixelView, 4> views;
    for (int c = 0; c < 4; ++c) {
        planes[c] = lvp::PixelBuffer::allocate(rgba.width, rgba.height, 8);
        // Any plane that cannot be allocated makes the whole computation give nullopt.
        if (planes[c].empty()) return std::nullopt;
        views[c] = planes[c].view();
    }
    if (lvp::splitPlanes(rgba, 4, 1, views) != lvp::ImageError::kNoError) return std::nullopt;

    LVRGBHistogram result;
    // Bins hold fractions: in a 100 × 50 picture, 1250 pixels with red 128 make red bin 128 equal
    // 0.25.
    const double pixels = static_cast<double>(rgba.width) * static_cast<double>(rgba.height);
    for (int c = 0; c < 3; ++c) {
        std::uint64_t counts[256] = {};
        if (lvp::histogram8(views[c], counts) != lvp::ImageError::kNoError) return std::nullopt;
        for (int b = 0; b < 256; ++b)
            result.channels_[c][b] = static_cast<double>(counts[b]) / pixels;
    }
    return result;
}

double LVRGBHistogram::peak() const {
    double peak = 0;
    for (const Bins& bins : channels_) {
        // The range begin()+1 to begin()+255 covers bins 1 to 254.
        peak = std::max(peak, *std::max_element(bins.begin() + 1, bins.begin() + 255));
    }
    return peak;
}

std::vector<LVRGBHistogram::Point> LVRGBHistogram::outline(int channel) const {
    const double top = peak();
    if (top <= 0 || channel < 0 || channel > 2) return {};
    const Bins& bins = channels_[channel];
    // Scales so that the peak bin reaches the top at 256; for a peak of 0.5 the scale is 512.
    const double scale = 256.0 / top;
    std::vector<Point> points;
    points.reserve(2 * 254 + 3);
    points.push_back({0, 0});
    // Each bin b becomes a flat step from x = b to b + 1 at its height, giving 508 step points;
    // bins 0 and 255 are not drawn.
    for (int b = 1; b <= 254; ++b) {
        const double height = bins[b] * scale;
        points.push_back({static_cast<double>(b), height});
        points.push_back({static_cast<double>(b + 1), height});
    }
    // Ends on the baseline so the closed path returns along y = 0.
    points.push_back({255, 0});
    return points;
}
