#include "ui/shell/LVPhotoListViewController.hpp"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QVBoxLayout>
#include <algorithm>
#include <unordered_set>

#include "library/LVFileContainer.hpp"
#include "library/LVFileNotification.hpp"
#include "library/LVImportOperation.hpp"
#include "library/LVImportScreen.hpp"
#include "library/LVUTType.hpp"
#include "library/LVUpdateOperation.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "ui/common/NotificationBridge.hpp"
#include "ui/shell/LVAlertPresenter.hpp"
#include "ui/shell/LVAppDefaults.hpp"
#include "ui/shell/LVDropPaths.hpp"
#include "ui/shell/LVImportPanel.hpp"
#include "ui/shell/LVPhotoCountText.hpp"
#include "ui/shell/LVPhotoSorting.hpp"
#include "ui/shell/LVText.hpp"
#include "util/Localization.hpp"

namespace {

constexpr int kZoomSteps = 100;  // the slider's 0.25…1.0 in hundredths

lvp::UserDefaults& defaults() {
    return lvp::UserDefaults::standard();
}

// A titled box standing in for a panel until the panel itself lands.
QWidget* placeholderPanel(const QString& title, QWidget* parent) {
    auto* panel = new QFrame(parent);
    panel->setFrameShape(QFrame::StyledPanel);
    auto* label = new QLabel(title, panel);
    label->setAlignment(Qt::AlignCenter);
    label->setEnabled(false);
    auto* layout = new QVBoxLayout(panel);
    layout->addWidget(label);
    return panel;
}

}  // namespace

LVPhotoListViewController::LVPhotoListViewController(QWidget* parent) : LVViewController(parent) {
    setAcceptDrops(true);
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setChildrenCollapsible(true);
    groups_ = placeholderPanel(lv::ui::text("Groups"), splitter_);

    auto* center = new QWidget(splitter_);
    browser_ = new QListWidget(center);
    browser_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    browser_->setFrameShape(QFrame::NoFrame);
    count_ = new QLabel(center);
    progress_ = new QProgressBar(center);
    progress_->setRange(0, 1000);
    progress_->setMaximumWidth(200);
    cancel_ = new QPushButton(QIcon::fromTheme("process-stop"), QString(), center);
    cancel_->setToolTip(lv::ui::text("Cancel"));
    cancel_->setFlat(true);
    zoom_ = new QSlider(Qt::Horizontal, center);
    zoom_->setRange(25, kZoomSteps);
    zoom_->setMaximumWidth(160);
    zoom_->setToolTip(lv::ui::text("Thumbnail size"));
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 2, 8, 4);
    bar->addWidget(progress_);
    bar->addWidget(cancel_);
    bar->addStretch();
    bar->addWidget(count_);
    bar->addStretch();
    bar->addWidget(zoom_);
    auto* column = new QVBoxLayout(center);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(browser_, 1);
    column->addLayout(bar);

    info_ = placeholderPanel(lv::ui::text("Info"), splitter_);
    splitter_->addWidget(groups_);
    splitter_->addWidget(center);
    splitter_->addWidget(info_);
    splitter_->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter_);

    progress_->hide();
    cancel_->hide();
    zoom_->setValue(
        int(std::clamp(defaults().real(LVDefaultsKey::kPhotoListScale), 0.25, 1.0) * kZoomSteps));
    connect(zoom_, &QSlider::valueChanged, this, [](int v) {
        defaults().set(LVDefaultsKey::kPhotoListScale, lvp::Value(double(v) / kZoomSteps));
    });
    connect(cancel_, &QPushButton::clicked, this, &LVPhotoListViewController::cancelLoading);
    connect(browser_, &QListWidget::itemSelectionChanged, this, [this] {
        updateCountLabel();
        emit stateChanged();
    });
    connect(splitter_, &QSplitter::splitterMoved, this,
            &LVPhotoListViewController::storePanelWidths);

    const void* container = &LVFileContainer::sharedContainer();
    lv::ui::observeNotification(this, std::string(kLVFileContainerDidAddFiles), container,
                                [this](const lvp::Notification&) { reloadFromContainer(); });
    lv::ui::observeNotification(this, std::string(kLVFileContainerDidRemoveFiles), container,
                                [this](const lvp::Notification&) {
                                    reloadFromContainer();
                                    // Removed or cleared to the last photo: back to the start.
                                    if (LVFileContainer::sharedContainer().numberOfFiles() == 0 &&
                                        !isLoading() && onListEmptied)
                                        onListEmptied();
                                });
    restorePanels();
    reloadFromContainer();
}

LVPhotoListViewController::~LVPhotoListViewController() {
    queue_.cancelAllOperations();
    queue_.waitUntilAllOperationsAreFinished();
}

QString LVPhotoListViewController::navigationTitle() const {
    return lv::ui::text("Lumivorant - Photo Browser");
}

void LVPhotoListViewController::importItemsAtURLs(const std::vector<std::filesystem::path>& paths) {
    if (paths.empty()) return;
    auto operation = std::make_shared<LVImportOperation>(LVFileContainer::sharedContainer());
    operation->setImportPaths(paths);
    operation->setImportTypes(LVUTType::allowedTypeIdentifiers());
    lv::ui::observeNotification(this, std::string(kLVImportOperationDidStartNotification),
                                operation.get(), [this](const lvp::Notification&) {
                                    progress_->setRange(0, 0);
                                    progress_->show();
                                    cancel_->show();
                                });
    lv::ui::observeNotification(this, std::string(kLVImportOperationDidFinishNotification),
                                operation.get(), [this](const lvp::Notification& n) {
                                    const LVFileArray& created = LVFileNotification::files(n);
                                    // The update is queued before this one counts off, so the
                                    // list never looks idle in between.
                                    if (!created.empty()) updateFiles(created);
                                    operationDidFinish(false);
                                });
    ++pending_;
    queue_.addOperation(operation);
}

void LVPhotoListViewController::addPhotosToList() {
    lv::ui::beginImportPanel(
        window(), [this](std::vector<std::filesystem::path> paths) { importItemsAtURLs(paths); });
}

void LVPhotoListViewController::updateFiles(const LVFileArray& files) {
    if (files.empty()) return;
    auto operation = std::make_shared<LVUpdateOperation>(files);
    const void* sender = operation.get();
    lv::ui::observeNotification(
        this, std::string(kLVUpdateOperationNotificationDidProgress), sender,
        [this](const lvp::Notification& n) {
            double fraction = 0;
            if (const lvp::Value* v = n.userInfo.find(kLVUpdateOperationProgressKey))
                fraction = v->realOr(0.0);
            progress_->setRange(0, 1000);
            progress_->setValue(int(fraction * 1000));
            progress_->show();
            cancel_->show();
            LVImportScreen screen =
                LVImportScreen::fromDefaults(defaults(), LVUTType::allowedTypeIdentifiers());
            LVFileContainer::sharedContainer().addFiles(
                screen.screen(LVFileNotification::files(n)));
        });
    lv::ui::observeNotification(
        this, std::string(kLVUpdateOperationNotificationDidFinish), sender,
        [this](const lvp::Notification& n) {
            bool cancelled = false;
            if (const lvp::Value* v = n.userInfo.find(kLVUpdateOperationIsCancelledKey))
                cancelled = v->boolOr(false);
            if (updating_ > 0) --updating_;
            operationDidFinish(cancelled);
        });
    ++pending_;
    ++updating_;
    queue_.addOperation(operation);
    emit stateChanged();
}

void LVPhotoListViewController::cancelLoading() {
    queue_.cancelAllOperations();
    // Operations cancelled before they started post nothing: finish the books here. A running
    // update still reports its end, as cancelled, and finds nothing left to count.
    pending_ = 0;
    updating_ = 0;
    lastUpdateCancelled_ = true;
    operationDidFinish(true);
}

void LVPhotoListViewController::operationDidFinish(bool updateCancelled) {
    if (pending_ > 0) --pending_;
    if (updateCancelled) lastUpdateCancelled_ = true;
    if (pending_ > 0) return;
    progress_->hide();
    cancel_->hide();
    bool cancelled = lastUpdateCancelled_;
    lastUpdateCancelled_ = false;
    reloadFromContainer();
    emit stateChanged();
    if (LVFileContainer::sharedContainer().numberOfFiles() > 0 || cancelled) {
        if (LVFileContainer::sharedContainer().numberOfFiles() == 0 && onListEmptied)
            onListEmptied();
        return;
    }
    LVAlert alert;
    alert.style = LVAlert::Style::Warning;
    alert.messageText = lv::localized("No photos were added.");
    alert.informativeText = lv::localized(
        "Check “Minumum File Size” and “Minumum Photo Size” settings in the Preferences window.");
    alert.buttons = {lv::localized("OK"), lv::localized("Show Preferences")};
    LVAlertPresenter::shared().beginSheet(window(), alert, [this](const LVAlertAnswer& answer) {
        if (answer.button == 1 && onShowPreferencesFiltering) onShowPreferencesFiltering();
        if (onListEmptied) onListEmptied();
    });
}

LVFileArray LVPhotoListViewController::selectedFiles() const {
    LVFileArray selected;
    for (int row = 0; row < browser_->count() && row < int(shown_.size()); ++row)
        if (browser_->item(row)->isSelected()) selected.push_back(shown_[std::size_t(row)]);
    return selected;
}

void LVPhotoListViewController::selectFiles(const LVFileArray& files) {
    std::unordered_set<const LVFile*> wanted;
    for (const LVFileRef& f : files) wanted.insert(f.get());
    QSignalBlocker block(browser_);
    for (int row = 0; row < browser_->count() && row < int(shown_.size()); ++row)
        browser_->item(row)->setSelected(wanted.count(shown_[std::size_t(row)].get()) > 0);
    updateCountLabel();
    emit stateChanged();
}

void LVPhotoListViewController::reloadFromContainer() {
    // Keep the selection near where it was: the same row, or the last one.
    LVFileArray previouslySelected = selectedFiles();
    int anchor = browser_->currentRow();
    shown_ = LVFileContainer::sharedContainer().allFiles();
    shown_ = LVPhotoSorting::sorted(std::move(shown_), defaults());
    std::unordered_set<const LVFile*> stillSelected;
    for (const LVFileRef& f : previouslySelected) stillSelected.insert(f.get());
    {
        QSignalBlocker block(browser_);
        browser_->clear();
        bool any = false;
        for (const LVFileRef& f : shown_) {
            auto* item = new QListWidgetItem(QIcon::fromTheme("image-x-generic"),
                                             QString::fromStdString(f->browserItemTitle()));
            item->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(f->fileID()));
            item->setToolTip(QString::fromStdString(f->filePath()));
            browser_->addItem(item);
            if (stillSelected.count(f.get())) {
                item->setSelected(true);
                any = true;
            }
        }
        if (!any && !previouslySelected.empty() && !shown_.empty() && anchor >= 0) {
            int row = std::min(anchor, int(shown_.size()) - 1);
            browser_->item(row)->setSelected(true);
            browser_->setCurrentRow(row, QItemSelectionModel::NoUpdate);
        }
    }
    updateCountLabel();
    emit stateChanged();
}

void LVPhotoListViewController::updateCountLabel() {
    count_->setText(
        QString::fromStdString(LVPhotoCountText::text(shown_.size(), selectedFiles().size())));
}

void LVPhotoListViewController::removePhotosFromList() {
    LVFileArray selected = selectedFiles();
    if (selected.empty()) return;
    auto remove = [this](const LVFileArray& files) {
        int row = browser_->currentRow();
        LVFileContainer::sharedContainer().removeFiles(files);
        if (!shown_.empty()) {
            int keep = std::clamp(row, 0, int(shown_.size()) - 1);
            browser_->setCurrentRow(keep);
        }
    };
    if (!defaults().boolValue(LVDefaultsKey::kShowMessageBeforeRemovingPhotosFromList)) {
        remove(selected);
        return;
    }
    LVAlert alert;
    alert.style = LVAlert::Style::Critical;
    alert.messageText =
        lv::localized("Would you like to remove the selected photos from the Photo List?");
    alert.informativeText = lv::localized(
        "The photos will be removed from the Photo List, but they will stay on your hard drive.");
    alert.buttons = {lv::localized("Remove"), lv::localized("Cancel")};
    alert.suppressionText = lv::localized("Don't show again");
    LVAlertPresenter::shared().beginSheet(
        window(), alert, [selected, remove](const LVAlertAnswer& answer) {
            if (answer.suppressed)
                defaults().set(LVDefaultsKey::kShowMessageBeforeRemovingPhotosFromList, false);
            if (answer.button == 0) remove(selected);
        });
}

void LVPhotoListViewController::clearPhotoList() {
    queue_.cancelAllOperations();
    pending_ = 0;
    updating_ = 0;
    progress_->hide();
    cancel_->hide();
    LVFileContainer& container = LVFileContainer::sharedContainer();
    container.removeFiles(container.allFiles());
}

void LVPhotoListViewController::sortBy(std::int64_t tag) {
    LVPhotoSorting::choose(defaults(), tag);
    reloadFromContainer();
}

bool LVPhotoListViewController::isInfoPanelVisible() const {
    return defaults().boolValue(LVDefaultsKey::kInfoPanelIsVisible);
}

bool LVPhotoListViewController::isGroupsPanelVisible() const {
    return defaults().boolValue(LVDefaultsKey::kTreePanelIsVisible);
}

void LVPhotoListViewController::toggleImageInfo() {
    defaults().set(LVDefaultsKey::kInfoPanelIsVisible, !isInfoPanelVisible());
    restorePanels();
    emit stateChanged();
}

void LVPhotoListViewController::toggleGroupsPanel() {
    defaults().set(LVDefaultsKey::kTreePanelIsVisible, !isGroupsPanelVisible());
    restorePanels();
    emit stateChanged();
}

void LVPhotoListViewController::restorePanels() {
    int total = std::max(splitter_->width(), 900);
    int tree = isGroupsPanelVisible() ? int(defaults().real(LVDefaultsKey::kTreePanelWidth)) : 0;
    int info = isInfoPanelVisible() ? int(defaults().real(LVDefaultsKey::kInfoPanelWidth)) : 0;
    groups_->setVisible(tree > 0);
    info_->setVisible(info > 0);
    splitter_->setSizes({tree, std::max(total - tree - info, 200), info});
}

void LVPhotoListViewController::storePanelWidths() {
    QList<int> sizes = splitter_->sizes();
    if (sizes.size() != 3) return;
    if (sizes[0] > 0) defaults().set(LVDefaultsKey::kTreePanelWidth, double(sizes[0]));
    if (sizes[2] > 0) defaults().set(LVDefaultsKey::kInfoPanelWidth, double(sizes[2]));
}

void LVPhotoListViewController::dragEnterEvent(QDragEnterEvent* event) {
    // Drops from the list itself are refused.
    if (event->source() && isAncestorOf(qobject_cast<QWidget*>(event->source()))) return;
    if (!lv::ui::droppedPaths(event->mimeData()).empty()) event->acceptProposedAction();
}

void LVPhotoListViewController::dropEvent(QDropEvent* event) {
    if (event->source() && isAncestorOf(qobject_cast<QWidget*>(event->source()))) return;
    std::vector<std::filesystem::path> paths = lv::ui::droppedPaths(event->mimeData());
    if (paths.empty()) return;
    event->acceptProposedAction();
    importItemsAtURLs(paths);
}
