// The info panel: preview request and reply, histogram and metadata table.
#include "ui/panels/LVInfoPanel.hpp"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QStackedLayout>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>

#include "library/LVImageService.hpp"
#include "operations/LVDefaults.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "ui/browser/LVThumbnailImage.hpp"
#include "ui/panels/LVFramedImageView.hpp"
#include "ui/panels/LVHistogramView.hpp"
#include "util/Localization.hpp"

namespace {

// Looks up the localized text for an English string and converts it for Qt.
QString text(std::string_view english) {
    return QString::fromStdString(lv::localized(english));
}

lvp::UserDefaults& defaults() {
    return lvp::UserDefaults::standard();
}

}  // namespace

// The child widgets are created without a parent and become the panel's children when they are
// added to its layouts.
LVInfoPanel::LVInfoPanel(QWidget* parent)
    : QWidget(parent),
      imageView_(new LVFramedImageView),
      histogramView_(new LVHistogramView),
      messageLabel_(new QLabel),
      table_(new QTableWidget(0, 2)),
      showEmpty_(new QCheckBox(text("Show empty fields"))) {
    messageLabel_->setAlignment(Qt::AlignCenter);
    messageLabel_->setForegroundRole(QPalette::PlaceholderText);
    messageLabel_->setWordWrap(true);

    // The message sits where the picture would be.
    auto* preview = new QWidget;
    auto* stack = new QStackedLayout(preview);
    // StackAll keeps both the message and the picture in the same place; which one shows is chosen
    // by hide() and show() below.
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
    // Reached by Tab (a keyboard or screen reader user reads the values there), not by clicks,
    // which leave the keyboard with the grid.
    table_->setFocusPolicy(Qt::TabFocus);
    table_->setAccessibleName(text("Metadata"));
    table_->setShowGrid(false);
    table_->setAlternatingRowColors(true);
    // Values of several words wrap onto more lines; one word too long for the column ("a file
    // name") is elided in the middle, keeping both ends readable; the tooltip has it all.
    table_->setWordWrap(true);
    table_->setTextElideMode(Qt::ElideMiddle);

    table_->horizontalHeader()->setMinimumSectionSize(40);
    // The panel may be made narrow; the table scrolls instead of pushing the window wider.
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMinimumWidth(160);

    // The switch is set before it is connected, so restoring the saved state neither writes the
    // default back nor refills the table.
    showEmpty_->setChecked(defaults().boolValue(LVDefaultsKey::kInfoPanelShowsEmptyFields));
    connect(showEmpty_, &QCheckBox::toggled, this, [this](bool on) {
        defaults().set(LVDefaultsKey::kInfoPanelShowsEmptyFields, lvp::Value(on));
        // The choice is saved, then the table is rebuilt from the same info_ with the new setting.
        fillTable();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(preview, 3);
    layout->addWidget(histogramView_);
    layout->addWidget(table_, 4);
    layout->addWidget(showEmpty_);
    // Starts in the no-photo state; because filled_ is still false, showInfo fills the table even
    // though the rows are empty.
    hidePreview();
}

LVInfoPanel::~LVInfoPanel() {
    // Cancels the outstanding request; the reply callback also holds a QPointer, so a reply that
    // still comes finds no panel.
    cancelRequest();
}

void LVInfoPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Wrapped values take more or fewer lines at the new width, once the table has its own.
    QTimer::singleShot(0, table_, [table = table_] { table->resizeRowsToContents(); });
}

LVImageService& LVInfoPanel::service() const {
    // An injected service wins; without one every call goes to the shared service.
    return service_ != nullptr ? *service_ : LVImageService::sharedService();
}

void LVInfoPanel::cancelRequest() {
    if (loadingUUID_) service().cancelRequest(*loadingUUID_);
    // Reset even when nothing was pending, so a late reply with the old id fails the check in
    // receiveThumbnail.
    loadingUUID_.reset();
}

void LVInfoPanel::setPreviewItem(LVFileRef item) {
    // An equal item keeps its pending request and the current preview.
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
    // The callback is made before the request id exists, so it shares a string filled in
    // afterwards; a reply arriving before that assignment finds loadingUUID_ empty and is ignored.
    auto uuid = std::make_shared<std::string>();
    loadingUUID_ = service().requestThumbnail(std::move(paths), kPreviewPixelSize,
                                              [self, uuid](const LVImageServiceReply& reply) {
                                                  if (self) self->receiveThumbnail(*uuid, reply);
                                              });
    // No id means no request was made, so the preview is settled here at once.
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
    // Replies for a cancelled or replaced request, or with no photo, are dropped.
    if (!loadingUUID_ || *loadingUUID_ != uuid || !item_) return;
    loadingUUID_.reset();
    // The image stays null when the reply carries none; the histogram view then empties.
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
    // The table is refilled only here or in the no-request branch, so while a request is pending
    // it still shows the previous photo's fields.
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
    // Skips the rebuild when the rows are unchanged and the table already shows them; the first
    // call always fills.
    if (info == info_ && filled_) return;
    info_ = info;
    fillTable();
}

void LVInfoPanel::fillTable() {
    filled_ = true;
    const bool showEmpty = showEmpty_->isChecked();
    // The map row is recognised by its localized label together with an https value.
    const std::string mapLabel = lv::localized("Map");
    table_->clearContents();
    // clearContents keeps the rows, so the row count is reset too before rows are appended.
    table_->setRowCount(0);
    for (std::size_t i = 0; i < info_.count(); ++i) {
        const std::string& label = *info_.keyAtIndex(i);
        const std::string& value = *info_.objectAtIndex(i);
        // Fields the file info counts as empty are left out unless the switch is on.
        if (!showEmpty && LVFileInfo::isEmptyRowValue(value)) continue;
        const int row = table_->rowCount();
        table_->insertRow(row);
        auto* key = new QTableWidgetItem(QString::fromStdString(label));
        key->setForeground(palette().color(QPalette::PlaceholderText));
        key->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table_->setItem(row, 0, key);
        const QString full = QString::fromStdString(value);
        auto* item = new QTableWidgetItem(full);
        item->setToolTip(full);
        table_->setItem(row, 1, item);
        if (label == mapLabel && full.startsWith("https://")) {
            // The position opens in the browser; the cell shows a name, not the address.
            auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>")
                                        .arg(full.toHtmlEscaped(), text("Show on OpenStreetMap")));
            link->setOpenExternalLinks(true);
            link->setToolTip(full);
            link->setContentsMargins(3, 0, 3, 0);
            // The item's text is cleared so it does not show beneath the label; its tooltip keeps
            // the full address.
            item->setText(QString());
            table_->setCellWidget(row, 1, link);
        }
    }
    // Rows are sized after all are inserted, so wrapped values get their full height.
    table_->resizeRowsToContents();
}
