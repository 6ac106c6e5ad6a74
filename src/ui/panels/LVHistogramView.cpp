// The histogram view: background counting and the drawing of the three outlines.
#include "ui/panels/LVHistogramView.hpp"

#include <QPainter>
#include <QPointer>

#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/dispatch/MainQueue.hpp"

namespace {

lvp::DispatchQueue& histogramQueue() {
    static lvp::DispatchQueue queue("lumivorant.histogram");
    return queue;
}

}  // namespace

// Sixty-four pixels is the smallest height the view accepts; the fixed vertical policy keeps
// layouts from stretching it beyond its size hint.
LVHistogramView::LVHistogramView(QWidget* parent) : QWidget(parent) {
    setMinimumHeight(64);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void LVHistogramView::setImage(const QImage& image) {
    // Bumping the generation first makes any counting still running for the previous picture
    // stale, since takeHistogram drops every result whose generation no longer matches.
    ++generation_;
    image_ = image;
    histogram_.reset();
    // With the paths cleared, paintEvent draws only the background until the new histograms
    // arrive.
    paths_ = {};
    update();
    // A null image has nothing to count, so listeners learn at once that the view is now empty.
    if (image.isNull()) {
        emit histogramChanged();
        return;
    }
    const std::uint64_t generation = generation_;
    // The QPointer lets the reply notice that the view was destroyed while counting ran; the image
    // is captured by value for the task.
    QPointer<LVHistogramView> self(this);
    histogramQueue().async([self, generation, image] {
        // Qt draws any format into plain 8-bit RGB with one padding byte.
        const QImage rgbx = image.convertToFormat(QImage::Format_RGBX8888);
        // PixelView takes a mutable pointer; rgbx lives until the end of this task, so the view
        // stays valid through compute().
        lvp::PixelView view{const_cast<uchar*>(rgbx.constBits()),
                            static_cast<std::uint64_t>(rgbx.height()),
                            static_cast<std::uint64_t>(rgbx.width()),
                            static_cast<std::uint64_t>(rgbx.bytesPerLine())};
        std::optional<LVRGBHistogram> histogram = LVRGBHistogram::compute(view);
        // Back on the main thread through the engine's main queue, which Qt's loop drives.
        lvp::MainQueue::async([self, generation, histogram = std::move(histogram)]() mutable {
            if (self) self->takeHistogram(generation, std::move(histogram));
        });
    });
}

void LVHistogramView::takeHistogram(std::uint64_t generation,
                                    std::optional<LVRGBHistogram> histogram) {
    // For example, picture A sets generation 1 and picture B sets 2 before A's counts return; A's
    // reply carries 1 and is dropped.
    if (generation != generation_) return;
    histogram_ = std::move(histogram);
    // When compute() gave nullopt the paths stay empty, so the view keeps only its background but
    // still emits.
    if (histogram_) {
        for (int c = 0; c < 3; ++c) {
            QPainterPath path;
            const auto points = histogram_->outline(c);
            for (std::size_t i = 0; i < points.size(); ++i) {
                const QPointF p(points[i].x, points[i].y);
                if (i == 0) {
                    path.moveTo(p);
                } else {
                    path.lineTo(p);
                }
            }
            // Closing returns to the first point, (0, 0) on the baseline, so the fill covers the
            // area under the steps.
            path.closeSubpath();
            paths_[c] = path;
        }
    }
    update();
    emit histogramChanged();
}

void LVHistogramView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), palette().base());
    // The 256 × 256 histogram space, y up, stretched over the view.
    painter.translate(0, height());
    painter.scale(width() / 256.0, -height() / 256.0);
    painter.setPen(Qt::NoPen);
    const std::array<QColor, 3> colors{QColor(255, 0, 0, 128), QColor(0, 255, 0, 128),
                                       QColor(0, 0, 255, 128)};
    for (int c = 0; c < 3; ++c) {
        if (!paths_[c].isEmpty()) painter.fillPath(paths_[c], colors[c]);
    }
}
