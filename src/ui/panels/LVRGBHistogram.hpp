// LVRGBHistogram: the red, green and blue histograms of a picture as fractions of its pixels (256
// bins each), their peak and the closed step outlines the histogram view fills.
//
// Counting goes through the platform's planar split and 8-bit histogram kernel.
// Threads: plain values; compute() may run on any thread.
// Errors: compute() gives nullopt for an empty picture or when the planes cannot be allocated.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "platform/graphics/PixelBuffer.hpp"

class LVRGBHistogram {
  public:
    using Bins = std::array<double, 256>;
    struct Point {
        double x = 0, y = 0;
        friend bool operator==(const Point&, const Point&) = default;
    };

    // `rgba`: 8-bit samples, 4 per pixel, red, green, blue then one ignored byte.
    static std::optional<LVRGBHistogram> compute(const lvp::PixelView& rgba);

    const std::array<Bins, 3>& channels() const { return channels_; }
    // The largest bin over bins 1 to 254 of all channels: the extremes (clipped black and white)
    // would flatten everything else.
    double peak() const;
    // The closed step outline of one channel in a 256 × 256 space, y up from the baseline; empty
    // when the peak is 0 (nothing to draw).
    std::vector<Point> outline(int channel) const;

  private:
    std::array<Bins, 3> channels_{};
};
