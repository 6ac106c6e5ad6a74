// The photo viewer page: thumbnail first, decoded photos ahead, zoom and pan.
#include "ui/shell/LVFullSizeViewer.hpp"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "bitmap/LVBitmap.hpp"
#include "bitmap/LVImage.hpp"
#include "library/LVImageService.hpp"
#include "library/LVImageServiceRequest.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/graphics/Orientation.hpp"
#include "platform/imageio/PropertyKeys.hpp"
#include "ui/browser/LVThumbnailImage.hpp"
#include "ui/shell/LVDisplayProfile.hpp"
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

// The screen's size in device pixels: what a photo is reduced to first.
QSize screenPixels(const QWidget* widget) {
    const QScreen* screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->size() * screen->devicePixelRatio() : QSize(1920, 1080);
}

QString fileName(const LVFileRef& file) {
    return file ? QString::fromStdString(std::filesystem::path(file->filePath()).filename())
                : QString();
}

}  // namespace

LVFullSizeViewer::LVFullSizeViewer(QWidget* parent)
    : LVViewController(parent),
      queue_(std::make_unique<lvp::DispatchQueue>("lumivorant.full-size-viewer")) {
    setObjectName("LVFullSizeViewer");
    setFocusPolicy(Qt::StrongFocus);
    setBackgroundRole(QPalette::Dark);
    setAutoFillBackground(true);
    setMouseTracking(false);
}

LVFullSizeViewer::~LVFullSizeViewer() {
    for (auto& [file, decoded] : decoded_) cancelRequests(decoded);
    ++generation_;
    queue_.reset();  // waits for work in progress; its results find no viewer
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
    for (std::optional<std::string>* slot : {&decoded.screenRequest, &decoded.fullRequest}) {
        if (*slot) LVImageService::sharedService().cancelRequest(**slot);
        slot->reset();
    }
}

void LVFullSizeViewer::lvViewWillDisappear() {
    // Decoded photos are large: none is kept while nobody looks.
    for (auto& [file, decoded] : decoded_) cancelRequests(decoded);
    decoded_.clear();
    ++generation_;
    thumbnail_.reset();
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

void LVFullSizeViewer::forgetOthers() {
    const auto first = index_ >= std::size_t(kDecodedAhead) ? index_ - kDecodedAhead : 0;
    const auto last = std::min(files_.size() - 1, index_ + kDecodedAhead);
    for (auto it = decoded_.begin(); it != decoded_.end();) {
        bool near = false;
        for (std::size_t i = first; i <= last; ++i) near = near || files_[i].get() == it->first;
        if (!near) {
            cancelRequests(it->second);
            it = decoded_.erase(it);
            continue;
        }
        // Only the current photo keeps (or waits for) its full-size picture.
        if (it->first != files_[index_].get()) {
            if (it->second.fullRequest)
                LVImageService::sharedService().cancelRequest(*it->second.fullRequest);
            it->second.fullRequest.reset();
            it->second.full = QImage();
        }
        ++it;
    }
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
    // Ahead: the next photo first (the way people go), then the previous one; the current
    // photo's full size after them, so that stepping stays quick.
    for (int delta : {1, -1}) {
        const auto i = std::int64_t(index_) + delta * kDecodedAhead;
        if (i < 0 || i >= std::int64_t(files_.size())) continue;
        const LVFileRef& near = files_[std::size_t(i)];
        const Decoded& d = decoded_[near.get()];
        if (d.screen.isNull() && !d.failed) request(near, Size::Screen);
    }
    Decoded* again = decodedFor(file.get());
    if (again && !again->failed && again->full.isNull()) request(file, Size::Full);
    if (again && !again->screen.isNull()) emit photoShown();
    emit stateChanged();
    update();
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
        slot = LVImageService::sharedService().enqueue(LVImageServiceRequest::thumbnailRequest(
            {file->filePath()}, longest, std::move(handler), false));
    } else {
        slot = LVImageService::sharedService().requestImage({file->filePath()}, std::move(handler));
    }
    if (!slot) failed(file, {});
}

void LVFullSizeViewer::received(const LVFileRef& file, Size size,
                                std::shared_ptr<const LVImage> image, int orientation) {
    const lvp::ColorSpaceRef space = displaySpace_;
    const std::uint64_t generation = generation_;
    QPointer<LVFullSizeViewer> self(this);
    queue_->async([self, file, size, generation, image, orientation, space] {
        QImage picture = drawPhoto(*image, orientation, {}, space);
        lvp::MainQueue::async([self, file, size, generation, picture] {
            if (self && self->generation_ == generation) self->shown(file, size, picture);
        });
    });
}

void LVFullSizeViewer::shown(const LVFileRef& file, Size size, const QImage& picture) {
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
    if (!current) return;
    if (photoSize_.isEmpty()) {
        photoSize_ = picture.size();
        zoom_.setImageSize(photoSize_);
        updateZoomGeometry();
    }
    message_.clear();
    update();
    emit photoShown();
}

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

void LVFullSizeViewer::zoomIn() {
    zoom_.zoomIn(toDevice(QPointF(width(), height()) / 2));
    setCursorForZoom();
    update();
}

void LVFullSizeViewer::zoomOut() {
    zoom_.zoomOut(toDevice(QPointF(width(), height()) / 2));
    setCursorForZoom();
    update();
}

void LVFullSizeViewer::zoomToActualSize() {
    zoom_.setZoom(1.0);
    setCursorForZoom();
    update();
}

void LVFullSizeViewer::zoomToFit() {
    zoom_.zoomToFit();
    setCursorForZoom();
    update();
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
    const QRectF target(zoom_.imageRect().topLeft() / ratio, zoom_.imageRect().size() / ratio);
    // Only the part in view is drawn (a 24-megapixel photo at 100 % is mostly outside).
    const QRectF visible = target.intersected(QRectF(rect()));
    if (visible.isEmpty()) return;
    const double sx = shown.width() / target.width(), sy = shown.height() / target.height();
    const QRectF source((visible.left() - target.left()) * sx, (visible.top() - target.top()) * sy,
                        visible.width() * sx, visible.height() * sy);
    // Photo pixels stay crisp from 100 % up, so focus can be judged; smaller is smoothed.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, zoom_.zoom() < 0.999);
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
    setCursorForZoom();
    update();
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
    setCursorForZoom();
    update();
}
