// LVHistogramView: draws the red, green and blue histograms of a picture as three half-transparent
// filled outlines, so overlaps mix (a gray picture shows one gray shape).
//
// The histograms are counted on a background queue when the picture changes; the view draws
// nothing until they arrive, and a result for a picture that has since been replaced is dropped.
// Threads: main thread only (the counting runs on the shared histogram queue).
#pragma once

#include <QImage>
#include <QPainterPath>
#include <QWidget>
#include <array>
#include <cstdint>
#include <optional>

#include "ui/panels/LVRGBHistogram.hpp"

class LVHistogramView : public QWidget {
    Q_OBJECT

  public:
    explicit LVHistogramView(QWidget* parent = nullptr);

    // A null image empties the view.
    void setImage(const QImage& image);
    const QImage& image() const { return image_; }
    // The counted histograms of the current picture, once they have arrived.
    const std::optional<LVRGBHistogram>& histogram() const { return histogram_; }

    QSize sizeHint() const override { return {256, 128}; }

  signals:
    // The histograms of the current picture arrived (or the picture was emptied).
    void histogramChanged();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void takeHistogram(std::uint64_t generation, std::optional<LVRGBHistogram> histogram);

    QImage image_;
    std::optional<LVRGBHistogram> histogram_;
    std::array<QPainterPath, 3> paths_;
    std::uint64_t generation_ = 0;
};
