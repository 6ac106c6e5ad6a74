// LVPreviewImageView: draws the preview over a checkerboard, fitted into the view keeping its
// aspect ratio and never enlarged, then zoomed (1…4, Ctrl+wheel or pinch steps of √2) and panned
// (drag or wheel; the location in −0.5…0.5 of the overflow on each axis). A warning icon replaces
// the image when its conversion failed. Images are in device pixels.
//
// Comparison (before/after): the original and the result share one place — the same rectangle,
// zoom and pan — split by a vertical divider: the original left of it, the result right of it.
// The divider is dragged anywhere along its line (elsewhere a drag pans); it divides the part of
// the picture in view, so it stays in sight at any zoom. The rectangle is the
// original's, enlarged to the result's size when the result is the larger, and the result is
// fitted into it, so a reducing chain is compared at the original's scale instead of its own.
// Threads: main thread only.
#pragma once

#include <QImage>
#include <QPointF>
#include <QWidget>

namespace lv::ui {

class LVPreviewImageView : public QWidget {
    Q_OBJECT
  public:
    static constexpr double kMinZoom = 1.0;
    static constexpr double kMaxZoom = 4.0;

    explicit LVPreviewImageView(QWidget* parent = nullptr);

    // One image (leaves comparison).
    void setImage(const QImage& image);
    const QImage& image() const { return image_; }
    void setShowsWarning(bool warning);
    bool showsWarning() const { return warning_; }

    // The original and the result side by side at the divider; a null result with `failed`
    // shows the warning on the result's side.
    void setComparison(const QImage& before, const QImage& after, bool failed);
    bool isComparing() const { return comparing_; }
    const QImage& afterImage() const { return after_; }
    // Where the divider is, as a fraction of the width of the image's part in view (0.5
    // initially): zoomed in, the divider stays in sight.
    double splitPosition() const { return split_; }
    void setSplitPosition(double position);
    // The divider's x in view coordinates.
    double dividerX() const;

    double zoom() const { return zoom_; }
    void setZoom(double zoom);
    QPointF location() const { return location_; }
    void setLocation(QPointF location);
    // Where the image (in comparison: both images) is drawn, in view coordinates.
    QRectF imageRect() const;
    // Where the result is drawn in comparison.
    QRectF afterRect() const;
    // The part of imageRect() inside the view.
    QRectF visibleImageRect() const;

  signals:
    void zoomChanged(double zoom, QPointF location);
    void splitPositionChanged(double position);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    // The size the drawing is fitted from, in device pixels.
    QSizeF naturalSize() const;
    bool nearDivider(QPointF position) const;
    void paintWarning(QPainter& painter, const QRectF& area);

    QImage image_;  // the single image, or the original in comparison
    QImage after_;
    bool comparing_ = false;
    bool afterFailed_ = false;
    bool warning_ = false;
    double split_ = 0.5;
    double zoom_ = 1.0;
    QPointF location_;
    QPointF dragFrom_;
    QPointF locationFrom_;
    bool draggingDivider_ = false;
};

}  // namespace lv::ui
