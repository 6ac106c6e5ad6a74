// LVFullSizeViewer: the photo viewer — a page of the main window over the photo list that shows
// one photo at a time, fitted or zoomed, and steps through the photos it was given.
//
// Showing a photo: its cached grid thumbnail at once (drawn where the photo will be), then the
// photo reduced to the screen — asked of the image service as a screen-sized rendition, which
// JPEG decodes at a reduced scale — and, for the current photo only, the photo at full size for
// zooming past that: asked at once when the view zooms, else once the photo has been looked at
// for a moment (stepping quickly decodes no full sizes), and kept while it is shown. The next and
// the previous photo are reduced ahead, and each reduced photo is also drawn once, off the main
// thread, at the size and place it takes in the fitted view, so a step paints a ready frame.
// The viewer has its own two decoding services, one for the reduced renditions and one for full
// sizes: stepping never waits on the grid's or the info panel's thumbnails, nor on a full size.
// Pictures the decoder gave in a layout Qt draws as it is (8-bit RGB, RGBX, grey; upright, in the
// display's colours) are drawn straight from the service's shared memory, without a copy.
// Photos are shown upright, as the grid shows them, and drawn in the display's colours
// (LVDisplayProfile; sRGB when the desktop publishes no profile).
//
// Keys: 0 fit, 1 100 %, + and − zoom, Left/Right (Up/Down) step when fitted and pan when zoomed,
// Page Up/Page Down step, Home/End go to the first/last photo, Escape or Space go back. The wheel
// zooms around the pointer; dragging pans; a double click flips between fit and 100 % there.
//
// Threads: main thread; decoded images are reduced and converted on the viewer's queue and a
// result for a photo no longer wanted is dropped.
#pragma once

#include <QImage>
#include <QTimer>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/LVFile.hpp"
#include "platform/color/ColorSpace.hpp"
#include "ui/shell/LVFullSizeViewerZoom.hpp"
#include "ui/shell/LVViewController.hpp"

class LVImage;
class LVImageService;
class QPainter;
namespace lvp {
class DispatchQueue;
}

class LVFullSizeViewer : public LVViewController {
    Q_OBJECT
  public:
    explicit LVFullSizeViewer(QWidget* parent = nullptr);
    ~LVFullSizeViewer() override;

    // "IMG_4102.jpg (2 of 10)"; the name alone for one photo.
    QString navigationTitle() const override;
    void lvViewWillDisappear() override;

    // Shows `files[index]`, fitted.
    void showFiles(const LVFileArray& files, std::size_t index);
    // Moves by `delta` photos; false (and nothing changes) past either end.
    bool step(int delta);
    bool showIndex(std::size_t index);

    std::size_t currentIndex() const { return index_; }
    LVFileRef currentFile() const { return index_ < files_.size() ? files_[index_] : nullptr; }
    std::size_t numberOfFiles() const { return files_.size(); }

    // The picture drawn now: the photo reduced to the screen (or at full size once zoomed past
    // it), the grid's thumbnail while it decodes, or null (nothing yet, or a failure).
    const QImage& image() const;
    // True once the decoded photo (not the thumbnail) is shown.
    bool isShowingPhoto() const;
    // True once the full-size picture is ready for zooming.
    bool hasFullSizeImage() const;
    // True when the fitted view paints the current photo's ready frame (drawn ahead at the view's
    // size) rather than scaling its picture in the paint.
    bool hasFittedFrame() const;
    const QString& message() const { return message_; }
    bool isLoading() const;

    // The photo's size upright, in pixels (from its metadata, else the decoded photo).
    QSize photoSize() const;
    const LVFullSizeViewerZoom& zoom() const { return zoom_; }
    void zoomIn();
    void zoomOut();
    void zoomToActualSize();
    void zoomToFit();
    void pan(const QPointF& deltaInDevicePixels);

    // The colours photos are drawn in (the display's; tests set one).
    void setDisplayColorSpace(lvp::ColorSpaceRef space);
    const lvp::ColorSpaceRef& displayColorSpace() const { return displaySpace_; }
    // Photos kept decoded around the current one (1: the next and the previous).
    static constexpr int kDecodedAhead = 1;
    // How long a photo is looked at before its full size is decoded without being asked for.
    static constexpr int kFullSizeAfterMilliseconds = 300;
    // Photos whose decoded pictures are kept now, and of those, the ones whose fitted frame is
    // drawn for the view as it is (for tests and the benchmark).
    std::size_t numberOfDecodedPhotos() const;
    std::size_t numberOfFramedPhotos() const;

  signals:
    // The current photo changed (stepping); the grid selects it.
    void currentFileChanged(const LVFileRef& file);
    // The decoded photo, or its failure, is shown for the current photo.
    void photoShown();
    // The full-size picture of the current photo is ready.
    void fullSizeImageReady();
    // Escape or Space: back to the photo list.
    void closeRequested();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // Where a reduced photo lies in the fitted view, in device pixels.
    struct FrameGeometry {
        QRectF imageRect;
        QSizeF viewSize;
        qreal ratio = 1;
        double zoom = 1;  // device pixels per photo pixel
        bool operator==(const FrameGeometry&) const = default;
    };
    // A reduced photo drawn as the fitted view of that geometry shows it: `image` goes at `origin`
    // (device pixels) unscaled.
    struct Frame {
        QImage image;
        QPoint origin;
        FrameGeometry geometry;
    };
    static Frame drawFrame(const QImage& picture, const FrameGeometry& geometry);
    // One photo's pictures as they arrive.
    struct Decoded {
        std::optional<std::string> screenRequest;  // service requests in flight
        std::optional<std::string> fullRequest;
        QImage screen;             // reduced to the screen
        QImage full;               // full size (the current photo only)
        Frame frame;               // `screen` as the fitted view shows it
        bool frameWanted = false;  // being drawn
        bool failed = false;
        QString failure;
    };
    enum class Size { Screen, Full };
    void load();
    void request(const LVFileRef& file, Size size);
    void requestFullSize();
    void received(const LVFileRef& file, Size size, std::shared_ptr<const LVImage> image,
                  int orientation);
    void shown(const LVFileRef& file, Size size, const QImage& picture, Frame frame);
    void failed(const LVFileRef& file, const std::string& reason);
    void cancelRequests(Decoded& decoded);
    void forgetOthers();
    void releaseLater(std::vector<QImage> pictures);
    Decoded* decodedFor(const LVFile* file);
    void showFailureIfCurrent(const LVFileRef& file);
    void updateZoomGeometry();
    QPointF toDevice(const QPointF& p) const;
    void setCursorForZoom();
    void zoomChanged();
    void paintStatus(QPainter& painter) const;
    // The fitted view's geometry for a photo of `photoSize` (upright); none while the page is not
    // shown.
    std::optional<FrameGeometry> fittedGeometry(const QSize& photoSize) const;
    // The photo's size upright: the current one's, else its metadata's, else its picture's.
    QSize photoSizeOf(const LVFile* file, const QSize& pictureSize) const;
    void makeFrame(const LVFileRef& file);
    void makeStaleFrames();

    LVFileArray files_;
    std::size_t index_ = 0;
    std::map<const LVFile*, Decoded> decoded_;
    std::shared_ptr<const QImage> thumbnail_;
    QString message_;
    lvp::ColorSpaceRef displaySpace_;
    bool displaySpaceChosen_ = false;
    std::uint64_t generation_ = 0;  // bumped when decoded pictures are dropped
    LVFullSizeViewerZoom zoom_;
    QSize photoSize_;
    std::optional<QPointF> dragFrom_;
    QTimer fullSizeTimer_;  // the current photo looked at for a moment
    QTimer frameTimer_;     // frames to draw again after the view changed size
    std::unique_ptr<lvp::DispatchQueue> queue_;
    std::unique_ptr<LVImageService> renditions_;
    std::unique_ptr<LVImageService> fullSizes_;
};
