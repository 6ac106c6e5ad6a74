// LVPreviewImageView: draws one preview image over a checkerboard, fitted into the view keeping
// its aspect ratio and never enlarged, then zoomed (1…4, Ctrl+wheel or pinch steps of √2) and
// panned (drag or wheel; the location in −0.5…0.5 of the overflow on each axis). A warning icon
// replaces the image when its conversion failed. Images are in device pixels.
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

    void setImage(const QImage& image);
    const QImage& image() const { return image_; }
    void setShowsWarning(bool warning);
    bool showsWarning() const { return warning_; }

    double zoom() const { return zoom_; }
    void setZoom(double zoom);
    QPointF location() const { return location_; }
    void setLocation(QPointF location);
    // Where the image is drawn, in view coordinates.
    QRectF imageRect() const;

  signals:
    void zoomChanged(double zoom, QPointF location);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    QImage image_;
    bool warning_ = false;
    double zoom_ = 1.0;
    QPointF location_;
    QPointF dragFrom_;
    QPointF locationFrom_;
};

}  // namespace lv::ui
