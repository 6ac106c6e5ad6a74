// LVFullSizeViewerZoom: where the full-size viewer draws its photo — the zoom (device pixels per
// photo pixel: 1 is 100 %), the fitted zoom, and the part of the photo in view — as plain
// arithmetic that tests drive without a display.
//
// Fit: the whole photo in the view, never enlarged (a small photo is shown at 100 %), centred.
// Zoomed: the photo keeps the point under the pointer (or the view's centre) where it was while the
// zoom changes; it can be panned, but never so far that an edge comes away from the view's edge
// while the photo overfills the view along that axis; along an axis where it is smaller than the
// view it is centred. Zooms are kept between kMinimumZoom (or the fitted zoom, if smaller) and
// kMaximumZoom.
// Units: device pixels for the view, photo pixels for the photo (upright).
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

class LVFullSizeViewerZoom {
  public:
    static constexpr double kMaximumZoom = 16.0;
    static constexpr double kMinimumZoom = 0.05;
    static constexpr double kStep = 1.25;  // one zoom in or out

    // The photo's size; the zoom goes back to fit.
    void setImageSize(const QSizeF& size);
    // The view's size; a fitted photo stays fitted, a zoomed one keeps its centre.
    void setViewSize(const QSizeF& size);
    const QSizeF& imageSize() const { return image_; }
    const QSizeF& viewSize() const { return view_; }

    bool isFit() const { return fit_; }
    double zoom() const;
    double fitZoom() const;

    void zoomToFit();
    // `anchor` (view coordinates) stays over the same photo point; the view's centre without one.
    void setZoom(double zoom, const QPointF& anchor);
    void setZoom(double zoom) { setZoom(zoom, viewCentre()); }
    void zoomIn(const QPointF& anchor) { setZoom(zoom() * kStep, anchor); }
    void zoomOut(const QPointF& anchor);
    // Moves the photo by `delta` view pixels (as a drag does), within the limits above.
    void pan(const QPointF& delta);

    // Where the photo lies in the view.
    QRectF imageRect() const;
    // True when the photo overfills the view in some direction (there is something to pan to).
    bool canPan() const;

  private:
    QPointF viewCentre() const { return {view_.width() / 2, view_.height() / 2}; }
    void clampOrigin();

    QSizeF image_;
    QSizeF view_;
    bool fit_ = true;
    double zoom_ = 1.0;
    QPointF origin_;  // the photo's top-left corner in the view, when not fitted
};
