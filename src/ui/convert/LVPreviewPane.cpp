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

namespace lv::ui {
namespace {

QString localizedQ(const char* english) {
    return QString::fromStdString(lv::localized(english));
}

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

    single_ = new LVPreviewImageView(this);
    pair_ = new QWidget(this);
    auto* pairLayout = new QHBoxLayout(pair_);
    pairLayout->setContentsMargins(0, 0, 0, 0);
    before_ = new LVPreviewImageView(pair_);
    after_ = new LVPreviewImageView(pair_);
    pairLayout->addWidget(before_);
    pairLayout->addWidget(after_);
    layout->addWidget(single_, 1);
    layout->addWidget(pair_, 1);
    pair_->hide();
    single_->installEventFilter(this);
    before_->installEventFilter(this);

    connect(before_, &LVPreviewImageView::zoomChanged, after_, [this](double z, QPointF at) {
        after_->setZoom(z);
        after_->setLocation(at);
    });
    connect(after_, &LVPreviewImageView::zoomChanged, before_, [this](double z, QPointF at) {
        before_->setZoom(z);
        before_->setLocation(at);
    });
    connect(mode_, &QTabBar::currentChanged, this, [this](int index) {
        single_->setVisible(index == 0);
        pair_->setVisible(index == 1);
        compare_->setEnabled(index == 0);
        updateArea();
        showImages();
    });
    connect(compare_, &QPushButton::pressed, this, [this] {
        compareHeld_.start();
        setShowsOriginal(true);
    });
    connect(compare_, &QPushButton::released, this, [this] {
        // A click shows the original for a moment; holding shows it until released.
        const qint64 held = compareHeld_.elapsed();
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
            });
    connect(&renderer_, &LVPreviewRenderer::renderingStarted, busy_, &QLabel::show);
    connect(&renderer_, &LVPreviewRenderer::previewCleared, this, [this] {
        original_ = converted_ = QImage();
        failed_ = false;
        hasImage_ = false;
        busy_->hide();
        showImages();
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
        single_->setImage({});
        before_->setImage(original_);
        before_->setShowsWarning(hasImage_ && original_.isNull());
        after_->setImage(converted_);
        after_->setShowsWarning(hasImage_ && failed_);
    } else {
        const bool original = showsOriginal_;
        single_->setImage(original ? original_ : converted_);
        single_->setShowsWarning(hasImage_ && (original ? original_.isNull() : failed_));
        before_->setImage({});
        after_->setImage({});
    }
}

void LVPreviewPane::updateArea() {
    const LVPreviewImageView* view = showsBeforeAfter() ? before_ : single_;
    const double dpr = devicePixelRatioF();
    renderer_.setAreaSize(
        QSize(int(std::lround(view->width() * dpr)), int(std::lround(view->height() * dpr))));
}

bool LVPreviewPane::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize &&
        watched == (showsBeforeAfter() ? static_cast<QObject*>(before_) : single_))
        updateArea();
    return QWidget::eventFilter(watched, event);
}

}  // namespace lv::ui
