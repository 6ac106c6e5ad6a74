// The info panel: preview request and reply, histogram and metadata table.
#include "ui/panels/LVInfoPanel.hpp"

#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QStackedLayout>
#include <QTableWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "library/LVImageService.hpp"
#include "ui/browser/LVThumbnailImage.hpp"
#include "ui/panels/LVFramedImageView.hpp"
#include "ui/panels/LVHistogramView.hpp"
#include "util/Localization.hpp"

namespace {

QString text(std::string_view english) {
    return QString::fromStdString(lv::localized(english));
}

}  // namespace

LVInfoPanel::LVInfoPanel(QWidget* parent)
    : QWidget(parent),
      imageView_(new LVFramedImageView),
      histogramView_(new LVHistogramView),
      messageLabel_(new QLabel),
      table_(new QTableWidget(0, 2)) {
    messageLabel_->setAlignment(Qt::AlignCenter);
    messageLabel_->setForegroundRole(QPalette::PlaceholderText);
    messageLabel_->setWordWrap(true);

    // The message sits where the picture would be.
    auto* preview = new QWidget;
    auto* stack = new QStackedLayout(preview);
    stack->setStackingMode(QStackedLayout::StackAll);
    stack->addWidget(messageLabel_);
    stack->addWidget(imageView_);
    preview->setMinimumHeight(200);

    table_->setHorizontalHeaderLabels({text("key"), QString()});
    table_->horizontalHeader()->setVisible(false);
    table_->verticalHeader()->setVisible(false);
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setFocusPolicy(Qt::NoFocus);
    table_->setShowGrid(false);
    table_->setAlternatingRowColors(true);
    table_->setWordWrap(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(preview, 3);
    layout->addWidget(histogramView_);
    layout->addWidget(table_, 4);
    hidePreview();
}

LVInfoPanel::~LVInfoPanel() {
    cancelRequest();
}

LVImageService& LVInfoPanel::service() const {
    return service_ != nullptr ? *service_ : LVImageService::sharedService();
}

void LVInfoPanel::cancelRequest() {
    if (loadingUUID_) service().cancelRequest(*loadingUUID_);
    loadingUUID_.reset();
}

void LVInfoPanel::setPreviewItem(LVFileRef item) {
    if (item == item_) return;
    cancelRequest();
    item_ = std::move(item);
    if (!item_) {
        hidePreview();
        return;
    }
    std::vector<std::filesystem::path> paths;
    for (const std::string& path : item_->browserItemThumbnailPaths()) paths.emplace_back(path);
    QPointer<LVInfoPanel> self(this);
    auto uuid = std::make_shared<std::string>();
    loadingUUID_ = service().requestThumbnail(std::move(paths), kPreviewPixelSize,
                                              [self, uuid](const LVImageServiceReply& reply) {
                                                  if (self) self->receiveThumbnail(*uuid, reply);
                                              });
    if (loadingUUID_) {
        *uuid = *loadingUUID_;
    } else {
        // Nothing to read the picture from: show what is known without one.
        imageView_->setImage(QImage());
        imageView_->hide();
        histogramView_->setImage(QImage());
        messageLabel_->setText(text("No photo preview"));
        messageLabel_->show();
        showInfo(item_->browserItemMetadata());
    }
}

void LVInfoPanel::receiveThumbnail(const std::string& uuid, const LVImageServiceReply& reply) {
    if (!loadingUUID_ || *loadingUUID_ != uuid || !item_) return;
    loadingUUID_.reset();
    const QImage image = reply.image ? lv::ui::imageFromThumbnail(*reply.image) : QImage();
    histogramView_->setImage(image);
    histogramView_->show();
    if (!image.isNull()) {
        imageView_->setImage(image);
        imageView_->show();
        messageLabel_->clear();
        messageLabel_->hide();
    } else {
        imageView_->setImage(QImage());
        imageView_->hide();
        messageLabel_->setText(text("No photo preview"));
        messageLabel_->show();
    }
    showInfo(item_->browserItemMetadata());
    emit previewShown();
}

void LVInfoPanel::hidePreview() {
    imageView_->setImage(QImage());
    imageView_->hide();
    histogramView_->setImage(QImage());
    messageLabel_->setText(text("No photo selected"));
    messageLabel_->show();
    showInfo(LVInfoRows());
}

void LVInfoPanel::showInfo(const LVInfoRows& info) {
    if (info == info_ && table_->rowCount() == static_cast<int>(info.count())) return;
    info_ = info;
    table_->setRowCount(static_cast<int>(info_.count()));
    for (std::size_t row = 0; row < info_.count(); ++row) {
        auto* key = new QTableWidgetItem(QString::fromStdString(*info_.keyAtIndex(row)));
        key->setForeground(palette().color(QPalette::PlaceholderText));
        key->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* value = new QTableWidgetItem(QString::fromStdString(*info_.objectAtIndex(row)));
        value->setToolTip(value->text());
        table_->setItem(static_cast<int>(row), 0, key);
        table_->setItem(static_cast<int>(row), 1, value);
    }
    table_->resizeRowsToContents();
}
