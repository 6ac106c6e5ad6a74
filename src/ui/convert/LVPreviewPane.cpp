// The convert view's preview pane: mode switch, image view, compare button and output line.
#include "ui/convert/LVPreviewPane.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "ui/convert/LVPreviewImageView.hpp"
#include "ui/convert/LVPreviewRenderer.hpp"
#include "util/Localization.hpp"
#include "util/Strings.hpp"

namespace lv::ui {
namespace {

QString localizedQ(const char* english) {
    return QString::fromStdString(lv::localized(english));
}

// Releases sooner than this after a press keep the original on screen until this much time has
// passed since the press.
constexpr int kCompareHoldMs = 500;

}  // namespace

LVPreviewPane::LVPreviewPane(LVPreviewRenderer& renderer, QWidget* parent)
    : QWidget(parent), renderer_(renderer) {
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    mode_ = new QTabBar(this);
    mode_->addTab(localizedQ("Result"));
    mode_->addTab(localizedQ("Before/After"));
    compare_ = new QPushButton(localizedQ("Show Original"), this);
    compare_->setToolTip(localizedQ("Hold to see the original photo"));
    busy_ = new QLabel(localizedQ("Rendering…"), this);
    busy_->setEnabled(false);
    busy_->hide();
    bar->addWidget(mode_);
    bar->addStretch(1);
    bar->addWidget(busy_);
    bar->addWidget(compare_);
    layout->addLayout(bar);

    view_ = new LVPreviewImageView(this);
    layout->addWidget(view_, 1);
    // The filter passes the view's resizes on to the renderer, which renders for that area.
    view_->installEventFilter(this);
    output_ = new QLabel(this);
    output_->setObjectName("outputSize");
    output_->setAlignment(Qt::AlignCenter);
    output_->setToolTip(
        localizedQ("The size of the converted photo, and of its file estimated from the preview "
                   "encoded with the chosen format and quality"));
    layout->addWidget(output_);
    notes_ = new QLabel(this);
    notes_->setObjectName("previewNotes");
    notes_->setAlignment(Qt::AlignCenter);
    notes_->setWordWrap(true);
    notes_->hide();
    layout->addWidget(notes_);

    connect(mode_, &QTabBar::currentChanged, this, [this](int index) {
        // The button that shows the original works only in the Result mode.
        compare_->setEnabled(index == 0);
        showImages();
    });
    connect(compare_, &QPushButton::pressed, this, [this] {
        compareHeld_.start();
        setShowsOriginal(true);
    });
    connect(compare_, &QPushButton::released, this, [this] {
        // A click shows the original for a moment; holding shows it until released.
        const qint64 held = compareHeld_.elapsed();
        // For example, a release after 200 ms starts a 300 ms timer; if the button is pressed
        // again by then, the original stays.
        if (held >= kCompareHoldMs)
            setShowsOriginal(false);
        else
            QTimer::singleShot(int(kCompareHoldMs - held), this, [this] {
                if (!compare_->isDown()) setShowsOriginal(false);
            });
    });
    connect(&renderer_, &LVPreviewRenderer::previewReady, this,
            [this](const QImage& original, const QImage& converted, bool failed) {
                original_ = original;
                converted_ = converted;
                failed_ = failed;
                hasImage_ = true;
                busy_->hide();
                showImages();
                // A failed conversion ends the estimate too, since there is no file to measure.
                if (failed) {
                    estimating_ = false;
                    estimate_ = -1;
                    showOutput();
                }
            });
    connect(&renderer_, &LVPreviewRenderer::renderingStarted, this, [this] {
        busy_->show();
        // The previous estimate stays shown until a new one or a size change replaces it; only the
        // busy label and the estimating flag change.
        estimating_ = true;
        showOutput();
    });
    connect(&renderer_, &LVPreviewRenderer::previewCleared, this, [this] {
        original_ = converted_ = QImage();
        failed_ = false;
        hasImage_ = false;
        busy_->hide();
        outputSize_ = QSize();
        estimate_ = -1;
        estimating_ = false;
        showImages();
        showOutput();
    });
    connect(&renderer_, &LVPreviewRenderer::outputSizeChanged, this, [this](QSize pixels) {
        // Another size is another file: the old estimate no longer holds. (Edits that keep the
        // size keep it shown until the new one arrives.)
        if (pixels != outputSize_) estimate_ = -1;
        outputSize_ = pixels;
        showOutput();
    });
    connect(&renderer_, &LVPreviewRenderer::notesChanged, this, [this](const QStringList& notes) {
        notes_->setText(notes.join('\n'));
        notes_->setVisible(!notes.isEmpty());
    });
    // A second handler of the same signal clears the notes.
    connect(&renderer_, &LVPreviewRenderer::previewCleared, this, [this] {
        notes_->clear();
        notes_->hide();
    });
    connect(&renderer_, &LVPreviewRenderer::fileSizeEstimated, this, [this](qint64 bytes) {
        estimate_ = bytes;
        // The result of the estimation clears the estimating flag.
        estimating_ = false;
        showOutput();
    });
}

bool LVPreviewPane::showsBeforeAfter() const {
    return mode_->currentIndex() == 1;
}

void LVPreviewPane::setShowsBeforeAfter(bool on) {
    mode_->setCurrentIndex(on ? 1 : 0);
}

void LVPreviewPane::setShowsOriginal(bool on) {
    showsOriginal_ = on;
    showImages();
}

void LVPreviewPane::showImages() {
    if (showsBeforeAfter()) {
        // In comparison, the whole view shows the warning only when the original is missing.
        // hasImage_ keeps warnings away before the first preview.
        view_->setComparison(original_, converted_, hasImage_ && failed_);
        view_->setShowsWarning(hasImage_ && original_.isNull());
    } else {
        const bool original = showsOriginal_;
        view_->setImage(original ? original_ : converted_);
        // The warning follows the image shown: a missing original, or a failed result.
        view_->setShowsWarning(hasImage_ && (original ? original_.isNull() : failed_));
    }
}

QString LVPreviewPane::outputText(QSize pixels, qint64 bytes, bool estimating) {
    // No pixels gives no text. A negative byte count means no estimate, and the text then tells
    // only that one is on its way, while estimating.
    if (pixels.isEmpty()) return {};
    QString text = QString::fromStdString(
        lv::formatText(lv::localized("%@ × %@ pixels"),
                       {std::to_string(pixels.width()), std::to_string(pixels.height())}));
    if (bytes >= 0)
        text += QString::fromStdString(lv::formatText(
            lv::localized(" · about %@"), {lv::stringFromFileSize(std::uint64_t(bytes), 1)}));
    else if (estimating)
        text += localizedQ(" · estimating the file size…");
    return text;
}

void LVPreviewPane::showOutput() {
    // A failed conversion makes no file: no size to tell.
    output_->setText(hasImage_ && failed_ ? QString()
                                          : outputText(outputSize_, estimate_, estimating_));
}

void LVPreviewPane::updateArea() {
    // The view's size in points is turned into device pixels, rounded; for example, 401×301 points
    // at a ratio of 1.5 become 602×452.
    const double dpr = devicePixelRatioF();
    renderer_.setAreaSize(
        QSize(int(std::lround(view_->width() * dpr)), int(std::lround(view_->height() * dpr))));
}

bool LVPreviewPane::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && watched == view_) updateArea();
    // The event is passed on, so the view still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

}  // namespace lv::ui
