#include "ui/shell/LVFullSizeViewer.hpp"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>

#include "bitmap/LVBitmap.hpp"
#include "bitmap/LVImage.hpp"
#include "library/LVImageService.hpp"
#include "operations/LVDefaults.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/graphics/Orientation.hpp"
#include "platform/imageio/PropertyKeys.hpp"
#include "ui/convert/LVPreviewRenderer.hpp"
#include "ui/shell/LVText.hpp"

LVFullSizeViewer::LVFullSizeViewer(QWidget* parent)
    : QWidget(parent, Qt::Window),
      queue_(std::make_unique<lvp::DispatchQueue>("lumivorant.full-size-viewer")) {
    setObjectName("LVFullSizeViewer");
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
    setMinimumSize(200, 150);
}

LVFullSizeViewer::~LVFullSizeViewer() {
    cancelRequest();
    ++generation_;
    queue_.reset();  // waits for a reduction in progress
}

void LVFullSizeViewer::showFiles(const LVFileArray& files, std::size_t index) {
    if (files.empty()) return;
    files_ = files;
    index_ = std::min(index, files_.size() - 1);
    if (!isVisible()) {
        // Three quarters of the screen, over the window it came from.
        const QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen();
        const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
        resize(area.size() * 3 / 4);
        const QPoint centre = parentWidget() ? parentWidget()->geometry().center() : area.center();
        move(centre - rect().center());
    }
    load();
    show();
    raise();
    activateWindow();
}

bool LVFullSizeViewer::step(int delta) {
    const auto target = std::int64_t(index_) + delta;
    if (files_.empty() || target < 0 || target >= std::int64_t(files_.size())) return false;
    index_ = std::size_t(target);
    load();
    return true;
}

void LVFullSizeViewer::cancelRequest() {
    if (request_) LVImageService::sharedService().cancelRequest(*request_);
    request_.reset();
}

void LVFullSizeViewer::load() {
    cancelRequest();
    const std::uint64_t generation = ++generation_;
    image_ = QImage();
    loading_ = true;
    message_ = lv::ui::text("Loading…");
    updateTitle();
    update();
    const LVFileRef file = currentFile();
    if (!file) return;

    // Reduced to the screen once, so resizing the window never decodes again.
    const QScreen* screen = this->screen();
    const QSize pixels = screen ? screen->size() * screen->devicePixelRatio() : QSize(1920, 1080);
    const bool autorotate = LVDefaults().shouldAutorotate();
    QPointer<LVFullSizeViewer> self(this);
    request_ = LVImageService::sharedService().requestImage(
        {file->filePath()}, [self, generation, pixels, autorotate](const LVImageServiceReply& r) {
            if (!self || self->generation_ != generation) return;
            self->request_.reset();
            if (!r.image) {
                self->showFailure(r.error ? r.error->description : std::string());
                return;
            }
            int orientation = 1;
            if (autorotate)
                if (const lvp::Value* o = r.metadata.find(lvp::prop::kOrientation))
                    orientation = int(o->integerOr(1));
            orientation = lvp::Orientation::fromExif(orientation).exif();
            std::shared_ptr<const LVImage> image = r.image;
            self->queue_->async([self, generation, image, orientation, pixels] {
                std::unique_ptr<LVBitmap> bitmap = LVBitmap::fromImage(
                    *image, lvp::ColorSpace::sRGB(), lvp::BitmapInfo::kAlphaPremultipliedLast, 8,
                    32, lvp::Size{double(pixels.width()), double(pixels.height())},
                    LVBitmap::rotationAngleInRadiansFromOrientation(orientation),
                    LVBitmap::flipsHorizontallyFromOrientation(orientation),
                    LVBitmap::flipsVerticallyFromOrientation(orientation));
                QImage shown;
                if (bitmap && bitmap->useImageBuffer()) shown = lv::ui::imageForDisplay(*bitmap);
                lvp::MainQueue::async([self, generation, shown] {
                    if (!self || self->generation_ != generation) return;
                    if (shown.isNull()) {
                        self->showFailure({});
                        return;
                    }
                    self->image_ = shown;
                    self->loading_ = false;
                    self->message_.clear();
                    self->update();
                    emit self->photoShown();
                });
            });
        });
    if (!request_) showFailure({});
}

void LVFullSizeViewer::showFailure(const std::string& detail) {
    loading_ = false;
    image_ = QImage();
    const LVFileRef file = currentFile();
    message_ = lv::ui::text(
        "“%@” couldn't be shown.",
        {file ? std::filesystem::path(file->filePath()).filename().string() : std::string()});
    if (!detail.empty()) message_ += "\n" + QString::fromStdString(detail);
    update();
    emit photoShown();
}

void LVFullSizeViewer::updateTitle() {
    const LVFileRef file = currentFile();
    if (!file) return;
    const std::string name = std::filesystem::path(file->filePath()).filename().string();
    setWindowTitle(files_.size() == 1
                       ? QString::fromStdString(name)
                       : lv::ui::text("%@ (%@ of %@)", {name, std::to_string(index_ + 1),
                                                        std::to_string(files_.size())}));
}

void LVFullSizeViewer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (image_.isNull()) {
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(rect().adjusted(16, 16, -16, -16), Qt::AlignCenter | Qt::TextWordWrap,
                         message_);
        return;
    }
    // Fitted, never enlarged past its own pixels.
    const qreal ratio = devicePixelRatioF();
    QSizeF size = QSizeF(image_.size()) / ratio;
    if (size.width() > width() || size.height() > height())
        size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
    QRectF target(QPointF(0, 0), size);
    target.moveCenter(QRectF(rect()).center());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image_);
}

void LVFullSizeViewer::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Space:
        case Qt::Key_Escape:
            close();
            return;
        case Qt::Key_Right:
        case Qt::Key_Down:
        case Qt::Key_PageDown:
            step(1);
            return;
        case Qt::Key_Left:
        case Qt::Key_Up:
        case Qt::Key_PageUp:
            step(-1);
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void LVFullSizeViewer::closeEvent(QCloseEvent* event) {
    cancelRequest();
    ++generation_;
    image_ = QImage();  // a full-screen photo is not kept while nobody looks
    QWidget::closeEvent(event);
}
