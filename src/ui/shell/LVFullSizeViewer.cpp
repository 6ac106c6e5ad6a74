// The photo viewer page: thumbnail first, decoded photos ahead with their fitted frames, zoom and
// pan, full sizes drawn from the service's shared memory.
#include "ui/shell/LVFullSizeViewer.hpp"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWheelEvent>
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "bitmap/LVBitmap.hpp"
#include "bitmap/LVImage.hpp"
#include "library/LVImageService.hpp"
#include "library/LVImageServiceRequest.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/graphics/ImageDrawing.hpp"
#include "platform/graphics/Orientation.hpp"
#include "platform/imageio/PropertyKeys.hpp"
#include "ui/browser/LVThumbnailImage.hpp"
#include "ui/shell/LVDisplayProfile.hpp"
#include "ui/shell/LVFullSizeViewerAccessible.hpp"
#include "ui/shell/LVText.hpp"

namespace {

// The photo drawn upright in `space`, fitted into `fitIn` pixels (empty: its own size), as a
// QImage over the bitmap's own pixels (no copy). Null on failure.
QImage drawPhoto(const LVImage& image, int orientation, const QSize& fitIn,
                 const lvp::ColorSpaceRef& space) {
    const lvp::Size size =
        fitIn.isEmpty() ? lvp::Size{} : lvp::Size{double(fitIn.width()), double(fitIn.height())};
    std::unique_ptr<LVBitmap> bitmap =
        LVBitmap::fromImage(image, space, lvp::BitmapInfo::kAlphaPremultipliedLast, 8, 32, size,
                            LVBitmap::rotationAngleInRadiansFromOrientation(orientation),
                            LVBitmap::flipsHorizontallyFromOrientation(orientation),
                            LVBitmap::flipsVerticallyFromOrientation(orientation));
    if (!bitmap || !bitmap->useImageBuffer()) return {};
    const lvp::PixelBuffer& buffer = bitmap->imageBuffer();
    auto* owner = bitmap.release();
    return QImage(
        static_cast<uchar*>(buffer.data()), int(owner->width()), int(owner->height()),
        qsizetype(buffer.rowBytes()), QImage::Format_RGBA8888_Premultiplied,
        [](void* bitmap) { delete static_cast<LVBitmap*>(bitmap); }, owner);
}

// The decoded image itself as a QImage, when Qt draws its samples as they are and they are the
// colours drawPhoto would give: upright, 8-bit RGB, RGBX or grey (or premultiplied RGBA), no
// decode array, and no colour matching into `space`. The QImage keeps the image (and so the
// service's shared memory) alive; nothing is copied. Null otherwise.
QImage borrowedPicture(const std::shared_ptr<const LVImage>& image, int orientation,
                       const lvp::ColorSpaceRef& space) {
    if (orientation != 1 || image->bitsPerComponent() != 8 ||
        !image->imageFormat().decode.empty() || !image->imageBuffer().data ||
        image->width() > INT_MAX || image->height() > INT_MAX || image->rowBytes() % 4 != 0 ||
        lvp::needsColorMatching(image->imageFormat(), space))
        return {};
    const lvp::ColorModel model =
        image->colorSpace() ? image->colorSpace()->model() : lvp::ColorModel::Unknown;
    const std::uint32_t info = image->bitmapInfo();
    if (info & (lvp::BitmapInfo::kByteOrder16Little | lvp::BitmapInfo::kByteOrder32Little))
        return {};
    const std::uint32_t alpha = lvp::BitmapInfo::alphaInfo(info);
    QImage::Format format = QImage::Format_Invalid;
    if (model == lvp::ColorModel::RGB && image->bitsPerPixel() == 24 &&
        alpha == lvp::BitmapInfo::kAlphaNone)
        format = QImage::Format_RGB888;
    else if (model == lvp::ColorModel::RGB && image->bitsPerPixel() == 32 &&
             alpha == lvp::BitmapInfo::kAlphaNoneSkipLast)
        format = QImage::Format_RGBX8888;
    else if (model == lvp::ColorModel::RGB && image->bitsPerPixel() == 32 &&
             alpha == lvp::BitmapInfo::kAlphaPremultipliedLast)
        format = QImage::Format_RGBA8888_Premultiplied;
    else if (model == lvp::ColorModel::Monochrome && image->bitsPerPixel() == 8 &&
             alpha == lvp::BitmapInfo::kAlphaNone)
        format = QImage::Format_Grayscale8;
    if (format == QImage::Format_Invalid) return {};
    auto* owner = new std::shared_ptr<const LVImage>(image);
    return QImage(
        static_cast<const uchar*>(image->imageBuffer().data), int(image->width()),
        int(image->height()), qsizetype(image->rowBytes()), format,
        [](void* keep) { delete static_cast<std::shared_ptr<const LVImage>*>(keep); }, owner);
}

// The screen's size in device pixels: what a photo is reduced to first.
QSize screenPixels(const QWidget* widget) {
    const QScreen* screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->size() * screen->devicePixelRatio() : QSize(1920, 1080);
}

// Whether the view smooths a picture drawn at this zoom (photo pixels stay crisp from 100 % up,
// so focus can be judged).
bool smoothAt(double zoom) {
    return zoom < 0.999;
}

QString fileName(const LVFileRef& file) {
    return file ? QString::fromStdString(std::filesystem::path(file->filePath()).filename())
                : QString();
}

}  // namespace

LVFullSizeViewer::LVFullSizeViewer(QWidget* parent)
    : LVViewController(parent),
      queue_(std::make_unique<lvp::DispatchQueue>("lumivorant.full-size-viewer")),
      renditions_(std::make_unique<LVImageService>()),
      fullSizes_(std::make_unique<LVImageService>()) {
    setObjectName("LVFullSizeViewer");
    setFocusPolicy(Qt::StrongFocus);
    lv::ui::installFullSizeViewerAccessibility();
    // A screen reader hears the photo stepped to, and its message once it shows or fails.
    connect(this, &LVViewController::stateChanged, this,
            [this] { lv::ui::noteFullSizeViewerPhotoChanged(this); });
    connect(this, &LVFullSizeViewer::photoShown, this,
            [this] { lv::ui::noteFullSizeViewerPhotoChanged(this); });
    setBackgroundRole(QPalette::Dark);
    setAutoFillBackground(true);
    setMouseTracking(false);
    fullSizeTimer_.setSingleShot(true);
    fullSizeTimer_.setInterval(kFullSizeAfterMilliseconds);
    connect(&fullSizeTimer_, &QTimer::timeout, this, &LVFullSizeViewer::requestFullSize);
    // Once a resize settles: while the window is dragged the paint scales the picture itself.
    frameTimer_.setSingleShot(true);
    frameTimer_.setInterval(60);
    connect(&frameTimer_, &QTimer::timeout, this, &LVFullSizeViewer::makeStaleFrames);
}

LVFullSizeViewer::~LVFullSizeViewer() {
    for (auto& [file, decoded] : decoded_) cancelRequests(decoded);
    ++generation_;
    queue_.reset();  // waits for work in progress; its results find no viewer
    // The services stop with their members: their processes are killed, replies dropped.
}

QString LVFullSizeViewer::navigationTitle() const {
    const LVFileRef file = currentFile();
    if (!file) return lv::ui::text("Viewer");
    const std::string name = fileName(file).toStdString();
    if (files_.size() == 1) return QString::fromStdString(name);
    return lv::ui::text("%@ (%@ of %@)",
                        {name, std::to_string(index_ + 1), std::to_string(files_.size())});
}

void LVFullSizeViewer::cancelRequests(Decoded& decoded) {
    if (decoded.screenRequest) renditions_->cancelRequest(*decoded.screenRequest);
    if (decoded.fullRequest) fullSizes_->cancelRequest(*decoded.fullRequest);
    decoded.screenRequest.reset();
    decoded.fullRequest.reset();
}

void LVFullSizeViewer::lvViewWillDisappear() {
    // Decoded photos are large: none is kept while nobody looks.
    std::vector<QImage> dropped;
    for (auto& [file, decoded] : decoded_) {
        cancelRequests(decoded);
        for (QImage* picture : {&decoded.screen, &decoded.full, &decoded.frame.image})
            dropped.push_back(std::move(*picture));
    }
    decoded_.clear();
    releaseLater(std::move(dropped));
    ++generation_;
    thumbnail_.reset();
    fullSizeTimer_.stop();
}

void LVFullSizeViewer::setDisplayColorSpace(lvp::ColorSpaceRef space) {
    displaySpace_ = space ? std::move(space) : lvp::ColorSpace::sRGB();
    displaySpaceChosen_ = true;
    // Pictures drawn in other colours are made again.
    lvViewWillDisappear();
    if (currentFile()) load();
}

void LVFullSizeViewer::showFiles(const LVFileArray& files, std::size_t index) {
    if (files.empty()) return;
    if (!displaySpaceChosen_) {
        displaySpace_ = LVDisplayProfile::forWindow(this).colorSpace;
        displaySpaceChosen_ = true;
    }
    files_ = files;
    index_ = std::min(index, files_.size() - 1);
    load();
}

bool LVFullSizeViewer::step(int delta) {
    const auto target = std::int64_t(index_) + delta;
    if (files_.empty() || target < 0 || target >= std::int64_t(files_.size())) return false;
    return showIndex(std::size_t(target));
}

bool LVFullSizeViewer::showIndex(std::size_t index) {
    if (index >= files_.size() || index == index_) return false;
    index_ = index;
    load();
    emit currentFileChanged(currentFile());
    return true;
}

LVFullSizeViewer::Decoded* LVFullSizeViewer::decodedFor(const LVFile* file) {
    const auto it = decoded_.find(file);
    return it == decoded_.end() ? nullptr : &it->second;
}

std::size_t LVFullSizeViewer::numberOfDecodedPhotos() const {
    return static_cast<std::size_t>(std::count_if(
        decoded_.begin(), decoded_.end(), [](const auto& d) { return !d.second.screen.isNull(); }));
}

void LVFullSizeViewer::releaseLater(std::vector<QImage> pictures) {
    // Giving back a full size's memory takes milliseconds (its pages are freed with it): not in
    // the step that drops it.
    if (!pictures.empty() && queue_)
        queue_->async([pictures = std::move(pictures)]() mutable { pictures.clear(); });
}

void LVFullSizeViewer::forgetOthers() {
    const auto first = index_ >= std::size_t(kDecodedAhead) ? index_ - kDecodedAhead : 0;
    const auto last = std::min(files_.size() - 1, index_ + kDecodedAhead);
    std::vector<QImage> dropped;
    for (auto it = decoded_.begin(); it != decoded_.end();) {
        bool near = false;
        for (std::size_t i = first; i <= last; ++i) near = near || files_[i].get() == it->first;
        if (!near) {
            cancelRequests(it->second);
            for (QImage* picture : {&it->second.screen, &it->second.full, &it->second.frame.image})
                dropped.push_back(std::move(*picture));
            it = decoded_.erase(it);
            continue;
        }
        // Only the current photo keeps (or waits for) its full-size picture.
        if (it->first != files_[index_].get()) {
            if (it->second.fullRequest) fullSizes_->cancelRequest(*it->second.fullRequest);
            it->second.fullRequest.reset();
            dropped.push_back(std::move(it->second.full));
            it->second.full = QImage();
        }
        ++it;
    }
    releaseLater(std::move(dropped));
}

void LVFullSizeViewer::load() {
    const LVFileRef file = currentFile();
    if (!file) return;
    forgetOthers();
    thumbnail_ = lv::ui::cachedThumbnail(file->browserItemUUID());
    // Upright, as the photo is shown.
    const auto [w, h] = file->browserItemImageSizeRotated();
    photoSize_ = w >= 1 && h >= 1 ? QSize(int(w), int(h))
                 : thumbnail_     ? thumbnail_->size()
                                  : QSize();
    zoom_.setImageSize(photoSize_);
    updateZoomGeometry();
    setCursorForZoom();
    message_.clear();

    Decoded& current = decoded_[file.get()];
    if (current.failed) {
        showFailureIfCurrent(file);
    } else {
        if (current.screen.isNull()) request(file, Size::Screen);
        if (!thumbnail_ && current.screen.isNull()) message_ = lv::ui::text("Loading…");
    }
    // Ahead: the next photo first (the way people go), then the previous one.
    for (int delta : {1, -1}) {
        const auto i = std::int64_t(index_) + delta * kDecodedAhead;
        if (i < 0 || i >= std::int64_t(files_.size())) continue;
        const LVFileRef& near = files_[std::size_t(i)];
        const Decoded& d = decoded_[near.get()];
        if (d.screen.isNull() && !d.failed) request(near, Size::Screen);
    }
    // The full size once the photo has been looked at for a moment (or at once when zoomed).
    fullSizeTimer_.stop();
    if (Decoded* again = decodedFor(file.get()); again && !again->screen.isNull()) {
        fullSizeTimer_.start();
        emit photoShown();
    }
    emit stateChanged();
    update();
}

void LVFullSizeViewer::requestFullSize() {
    const LVFileRef file = currentFile();
    Decoded* d = file ? decodedFor(file.get()) : nullptr;
    if (d && !d->failed && d->full.isNull()) request(file, Size::Full);
}

void LVFullSizeViewer::request(const LVFileRef& file, Size size) {
    Decoded& decoded = decoded_[file.get()];
    std::optional<std::string>& slot =
        size == Size::Screen ? decoded.screenRequest : decoded.fullRequest;
    if (slot) return;
    const std::uint64_t generation = generation_;
    QPointer<LVFullSizeViewer> self(this);
    auto handler = [self, file, size, generation](const LVImageServiceReply& r) {
        if (!self || self->generation_ != generation) return;
        Decoded* d = self->decodedFor(file.get());
        if (!d) return;
        (size == Size::Screen ? d->screenRequest : d->fullRequest).reset();
        if (!r.image) {
            self->failed(file, r.error ? r.error->description : std::string());
            return;
        }
        // The screen rendition comes upright; the full image as stored, its turn in the
        // metadata.
        int orientation = 1;
        if (size == Size::Full)
            if (const lvp::Value* o = r.metadata.find(lvp::prop::kOrientation))
                orientation = int(o->integerOr(1));
        orientation = lvp::Orientation::fromExif(orientation).exif();
        self->received(file, size, r.image, orientation);
    };
    if (size == Size::Screen) {
        // A screen's worth of pixels: JPEGs decode at a reduced scale. Not written to the shared
        // thumbnail cache (no flavour is this large).
        const QSize screen = screenPixels(this);
        const auto longest = std::uint32_t(std::max(screen.width(), screen.height()));
        slot = renditions_->enqueue(LVImageServiceRequest::thumbnailRequest(
            {file->filePath()}, longest, std::move(handler), false));
    } else {
        slot = fullSizes_->requestImage({file->filePath()}, std::move(handler));
    }
    if (!slot) failed(file, {});
}

void LVFullSizeViewer::received(const LVFileRef& file, Size size,
                                std::shared_ptr<const LVImage> image, int orientation) {
    const lvp::ColorSpaceRef space = displaySpace_;
    // The decoded image as it is, when Qt can draw it so: a full size is then ready at once.
    QImage borrowed = borrowedPicture(image, orientation, space);
    if (size == Size::Full && !borrowed.isNull()) {
        shown(file, size, borrowed, Frame{});
        return;
    }
    // A reduced photo comes upright and is shown at its own size: its frame can be drawn with it.
    std::optional<FrameGeometry> geometry;
    if (size == Size::Screen)
        geometry = fittedGeometry(
            photoSizeOf(file.get(), QSize(int(image->width()), int(image->height()))));
    const std::uint64_t generation = generation_;
    QPointer<LVFullSizeViewer> self(this);
    queue_->async([self, file, size, generation, image, orientation, space, geometry,
                   borrowed = std::move(borrowed)] {
        QImage picture = borrowed.isNull() ? drawPhoto(*image, orientation, {}, space) : borrowed;
        Frame frame = geometry && !picture.isNull() ? drawFrame(picture, *geometry) : Frame{};
        lvp::MainQueue::async([self, file, size, generation, picture, frame = std::move(frame)] {
            if (self && self->generation_ == generation) self->shown(file, size, picture, frame);
        });
    });
}

void LVFullSizeViewer::shown(const LVFileRef& file, Size size, const QImage& picture, Frame frame) {
    Decoded* d = decodedFor(file.get());
    if (!d) return;
    const bool current = file == currentFile();
    if (size == Size::Full) {
        // A photo no longer current does not keep its full size; one that fails it still has
        // its screen rendition.
        if (!current || picture.isNull()) return;
        d->full = picture;
        if (photoSize_ != picture.size()) {
            // The metadata's size was wrong or missing: the decoded photo's, fitted again.
            photoSize_ = picture.size();
            zoom_.setImageSize(photoSize_);
            updateZoomGeometry();
        }
        update();
        emit fullSizeImageReady();
        return;
    }
    if (picture.isNull()) {
        failed(file, {});
        return;
    }
    d->screen = picture;
    d->frame = std::move(frame);
    makeFrame(file);  // when the view changed meanwhile
    if (!current) return;
    if (photoSize_.isEmpty()) {
        photoSize_ = picture.size();
        zoom_.setImageSize(photoSize_);
        updateZoomGeometry();
    }
    message_.clear();
    fullSizeTimer_.start();
    update();
    emit photoShown();
}

// ---- Fitted frames ----

std::optional<LVFullSizeViewer::FrameGeometry> LVFullSizeViewer::fittedGeometry(
    const QSize& photoSize) const {
    if (!isVisible() || photoSize.isEmpty()) return std::nullopt;
    LVFullSizeViewerZoom fitted;
    fitted.setImageSize(photoSize);
    fitted.setViewSize(QSizeF(size()) * devicePixelRatioF());
    if (fitted.imageRect().isEmpty()) return std::nullopt;
    return FrameGeometry{fitted.imageRect(), fitted.viewSize(), devicePixelRatioF(), fitted.zoom()};
}

QSize LVFullSizeViewer::photoSizeOf(const LVFile* file, const QSize& pictureSize) const {
    if (const LVFileRef current = currentFile();
        current && current.get() == file && !photoSize_.isEmpty())
        return photoSize_;
    if (const auto it = std::find_if(files_.begin(), files_.end(),
                                     [&](const LVFileRef& f) { return f.get() == file; });
        it != files_.end()) {
        const auto [w, h] = (*it)->browserItemImageSizeRotated();
        if (w >= 1 && h >= 1) return QSize(int(w), int(h));
    }
    return pictureSize;
}

// The reduced photo drawn where the fitted view shows it, exactly as paintEvent would draw it
// (same painter, rectangle and smoothing), shifted by whole device pixels only: a step then paints
// the frame unscaled, in a fraction of a frame's time, with the same pixels.
LVFullSizeViewer::Frame LVFullSizeViewer::drawFrame(const QImage& picture,
                                                    const FrameGeometry& geometry) {
    const QRectF& r = geometry.imageRect;
    Frame frame;
    frame.geometry = geometry;
    frame.origin = QPoint(int(std::floor(r.left())), int(std::floor(r.top())));
    const QSize extent(int(std::ceil(r.right())) - frame.origin.x(),
                       int(std::ceil(r.bottom())) - frame.origin.y());
    frame.image = QImage(extent, QImage::Format_ARGB32_Premultiplied);
    if (frame.image.isNull()) return {};
    frame.image.fill(Qt::transparent);
    {
        QPainter painter(&frame.image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, smoothAt(geometry.zoom));
        painter.drawImage(r.translated(-frame.origin), picture, QRectF(picture.rect()));
    }
    frame.image.setDevicePixelRatio(geometry.ratio);
    return frame;
}

// Draws a decoded photo's frame again, on the queue, when the view it was drawn for has changed.
void LVFullSizeViewer::makeFrame(const LVFileRef& file) {
    Decoded* d = decodedFor(file.get());
    if (!d || d->screen.isNull() || d->frameWanted) return;
    const std::optional<FrameGeometry> geometry =
        fittedGeometry(photoSizeOf(file.get(), d->screen.size()));
    if (!geometry || (!d->frame.image.isNull() && d->frame.geometry == *geometry)) return;
    d->frameWanted = true;
    const std::uint64_t generation = generation_;
    QPointer<LVFullSizeViewer> self(this);
    queue_->async([self, file, generation, geometry = *geometry, picture = d->screen] {
        Frame frame = drawFrame(picture, geometry);
        lvp::MainQueue::async(
            [self, file, generation, key = picture.cacheKey(), frame = std::move(frame)] {
                if (!self || self->generation_ != generation) return;
                Decoded* d = self->decodedFor(file.get());
                // Dropped meanwhile (and perhaps decoded again): the frame is not its picture's.
                if (!d || d->screen.cacheKey() != key) return;
                d->frameWanted = false;
                d->frame = frame;
                if (file == self->currentFile()) self->update();
                self->makeFrame(file);  // the view changed again while it was drawn
            });
    });
}

void LVFullSizeViewer::makeStaleFrames() {
    // The current photo first: it is the one on screen.
    if (const LVFileRef current = currentFile()) makeFrame(current);
    for (const LVFileRef& file : files_)
        if (decodedFor(file.get())) makeFrame(file);
}

bool LVFullSizeViewer::hasFittedFrame() const {
    const LVFileRef file = currentFile();
    const auto it = file ? decoded_.find(file.get()) : decoded_.end();
    if (it == decoded_.end() || !zoom_.isFit()) return false;
    const Decoded& d = it->second;
    return !d.frame.image.isNull() && &image() == &d.screen &&
           d.frame.geometry == FrameGeometry{zoom_.imageRect(), zoom_.viewSize(),
                                             devicePixelRatioF(), zoom_.zoom()};
}

std::size_t LVFullSizeViewer::numberOfFramedPhotos() const {
    return static_cast<std::size_t>(
        std::count_if(decoded_.begin(), decoded_.end(), [&](const auto& entry) {
            const Decoded& d = entry.second;
            if (d.screen.isNull() || d.frame.image.isNull()) return false;
            return d.frame.geometry == fittedGeometry(photoSizeOf(entry.first, d.screen.size()));
        }));
}

// ---- Failures ----

void LVFullSizeViewer::failed(const LVFileRef& file, const std::string& reason) {
    Decoded* d = decodedFor(file.get());
    if (!d) return;
    // A full size that failed leaves the screen rendition shown.
    if (!d->screen.isNull()) return;
    d->failed = true;
    d->failure = QString::fromStdString(reason);
    cancelRequests(*d);
    showFailureIfCurrent(file);
}

void LVFullSizeViewer::showFailureIfCurrent(const LVFileRef& file) {
    if (file != currentFile()) return;
    const Decoded* d = decodedFor(file.get());
    message_ = lv::ui::text("“%@” couldn't be shown.", {fileName(file).toStdString()});
    if (d && !d->failure.isEmpty()) message_ += "\n" + d->failure;
    thumbnail_.reset();
    update();
    emit photoShown();
}

const QImage& LVFullSizeViewer::image() const {
    static const QImage none;
    const LVFileRef file = currentFile();
    const auto it = file ? decoded_.find(file.get()) : decoded_.end();
    if (it != decoded_.end()) {
        const Decoded& d = it->second;
        if (d.failed) return none;
        // Past the reduced picture's own size the full-size one is sharper.
        if (!d.full.isNull() &&
            (d.screen.isNull() || zoom_.zoom() * photoSize_.width() > d.screen.width() + 0.5))
            return d.full;
        if (!d.screen.isNull()) return d.screen;
    }
    return thumbnail_ ? *thumbnail_ : none;
}

bool LVFullSizeViewer::isShowingPhoto() const {
    const QImage& shown = image();
    return !shown.isNull() && (!thumbnail_ || &shown != thumbnail_.get());
}

bool LVFullSizeViewer::hasFullSizeImage() const {
    const LVFileRef file = currentFile();
    const auto it = file ? decoded_.find(file.get()) : decoded_.end();
    return it != decoded_.end() && !it->second.full.isNull();
}

bool LVFullSizeViewer::isLoading() const {
    const LVFileRef file = currentFile();
    const auto it = file ? decoded_.find(file.get()) : decoded_.end();
    return it != decoded_.end() && !it->second.failed && it->second.screen.isNull();
}

QSize LVFullSizeViewer::photoSize() const {
    return photoSize_;
}

// ---- Zoom ----

QPointF LVFullSizeViewer::toDevice(const QPointF& p) const {
    return p * devicePixelRatioF();
}

void LVFullSizeViewer::updateZoomGeometry() {
    zoom_.setViewSize(QSizeF(size()) * devicePixelRatioF());
}

void LVFullSizeViewer::setCursorForZoom() {
    setCursor(zoom_.canPan() ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

// Past the fitted view the full size is wanted now, not after the moment's wait.
void LVFullSizeViewer::zoomChanged() {
    if (!zoom_.isFit()) requestFullSize();
    setCursorForZoom();
    update();
    lv::ui::noteFullSizeViewerZoomChanged(this);
}

void LVFullSizeViewer::zoomIn() {
    zoom_.zoomIn(toDevice(QPointF(width(), height()) / 2));
    zoomChanged();
}

void LVFullSizeViewer::zoomOut() {
    zoom_.zoomOut(toDevice(QPointF(width(), height()) / 2));
    zoomChanged();
}

void LVFullSizeViewer::zoomToActualSize() {
    zoom_.setZoom(1.0);
    zoomChanged();
}

void LVFullSizeViewer::zoomToFit() {
    zoom_.zoomToFit();
    zoomChanged();
}

void LVFullSizeViewer::pan(const QPointF& delta) {
    zoom_.pan(delta);
    update();
}

// ---- Events ----

void LVFullSizeViewer::resizeEvent(QResizeEvent* event) {
    LVViewController::resizeEvent(event);
    updateZoomGeometry();
    setCursorForZoom();
    frameTimer_.start();
}

void LVFullSizeViewer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QImage& shown = image();
    if (shown.isNull() || zoom_.imageSize().isEmpty()) {
        painter.setPen(palette().color(QPalette::BrightText));
        painter.drawText(rect().adjusted(16, 16, -16, -16), Qt::AlignCenter | Qt::TextWordWrap,
                         message_);
        return;
    }
    const qreal ratio = devicePixelRatioF();
    if (hasFittedFrame()) {
        // Drawn ahead, as below, at this very size and place: copied, not scaled.
        const Frame& frame = decodedFor(currentFile().get())->frame;
        painter.drawImage(QPointF(frame.origin) / ratio, frame.image);
        paintStatus(painter);
        return;
    }
    // A fitted view whose frame is missing or was drawn for another size: drawn again once the
    // view has settled.
    if (zoom_.isFit() && !frameTimer_.isActive()) frameTimer_.start();
    const QRectF target(zoom_.imageRect().topLeft() / ratio, zoom_.imageRect().size() / ratio);
    // Only the part in view is drawn (a 24-megapixel photo at 100 % is mostly outside).
    const QRectF visible = target.intersected(QRectF(rect()));
    if (visible.isEmpty()) return;
    const double sx = shown.width() / target.width(), sy = shown.height() / target.height();
    const QRectF source((visible.left() - target.left()) * sx, (visible.top() - target.top()) * sy,
                        visible.width() * sx, visible.height() * sy);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smoothAt(zoom_.zoom()));
    painter.drawImage(visible, shown, source);
    paintStatus(painter);
}

// Where the walk is and how large the photo is shown, small, at the bottom.
void LVFullSizeViewer::paintStatus(QPainter& painter) const {
    QString status = QString::number(std::lround(zoom_.zoom() * 100)) + QStringLiteral(" %");
    if (files_.size() > 1)
        status =
            lv::ui::text("%@ of %@", {std::to_string(index_ + 1), std::to_string(files_.size())}) +
            QStringLiteral("   ") + status;
    const QFontMetrics metrics(font());
    const QSize box(metrics.horizontalAdvance(status) + 16, metrics.height() + 6);
    const QRect frame(QPoint((width() - box.width()) / 2, height() - box.height() - 10), box);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 140));
    painter.drawRoundedRect(frame, box.height() / 2.0, box.height() / 2.0);
    painter.setPen(Qt::white);
    painter.drawText(frame, Qt::AlignCenter, status);
}

void LVFullSizeViewer::keyPressEvent(QKeyEvent* event) {
    const bool zoomed = zoom_.canPan();
    const double distance = 64 * devicePixelRatioF();
    switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Space:
            emit closeRequested();
            return;
        case Qt::Key_0:
            zoomToFit();
            return;
        case Qt::Key_1:
            zoomToActualSize();
            return;
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            zoomIn();
            return;
        case Qt::Key_Minus:
            zoomOut();
            return;
        case Qt::Key_Right:
            zoomed ? pan({-distance, 0}) : void(step(1));
            return;
        case Qt::Key_Left:
            zoomed ? pan({distance, 0}) : void(step(-1));
            return;
        case Qt::Key_Down:
            zoomed ? pan({0, -distance}) : void(step(1));
            return;
        case Qt::Key_Up:
            zoomed ? pan({0, distance}) : void(step(-1));
            return;
        case Qt::Key_PageDown:
            step(1);
            return;
        case Qt::Key_PageUp:
            step(-1);
            return;
        case Qt::Key_Home:
            showIndex(0);
            return;
        case Qt::Key_End:
            if (!files_.empty()) showIndex(files_.size() - 1);
            return;
        default:
            LVViewController::keyPressEvent(event);
    }
}

void LVFullSizeViewer::wheelEvent(QWheelEvent* event) {
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0) return;
    const QPointF at = toDevice(event->position());
    zoom_.setZoom(zoom_.zoom() * std::pow(LVFullSizeViewerZoom::kStep, steps), at);
    // Zooming out past the fitted size settles on it.
    if (steps < 0 && zoom_.zoom() <= zoom_.fitZoom()) zoom_.zoomToFit();
    zoomChanged();
    event->accept();
}

void LVFullSizeViewer::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton && zoom_.canPan()) {
        dragFrom_ = event->position();
        setCursor(Qt::ClosedHandCursor);
    }
}

void LVFullSizeViewer::mouseMoveEvent(QMouseEvent* event) {
    if (!dragFrom_) return;
    pan(toDevice(event->position() - *dragFrom_));
    dragFrom_ = event->position();
}

void LVFullSizeViewer::mouseReleaseEvent(QMouseEvent*) {
    dragFrom_.reset();
    setCursorForZoom();
}

void LVFullSizeViewer::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (zoom_.isFit() && zoom_.fitZoom() < 1.0)
        zoom_.setZoom(1.0, toDevice(event->position()));
    else
        zoom_.zoomToFit();
    zoomChanged();
}
