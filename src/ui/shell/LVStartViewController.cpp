/*
 * Builds the start page's drop zone (icon, message, busy bar with Cancel, Add Photos button) and
 * turns dropped or chosen paths into LVImportOperation runs on the page's queue_.
 * importFilesAndFolders remembers the paths, configures an operation, observes its start and
 * finish notifications, counts it in pending_ and queues it. importDidStart shows the busy bar;
 * importDidFinish counts the operation off, keeps the walk's folders and hands the created records
 * to onFilesImported. pending_ is shared by queuing, cancelImport and the finish handler, and only
 * its reaching zero hides the bar.
 */
#include "ui/shell/LVStartViewController.hpp"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QMimeData>
#include <QStyle>
#include <QVBoxLayout>

#include "library/LVFileContainer.hpp"
#include "library/LVFileNotification.hpp"
#include "library/LVImportOperation.hpp"
#include "library/LVImportScreen.hpp"
#include "library/LVMetadataCache.hpp"
#include "library/LVUTType.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "ui/common/NotificationBridge.hpp"
#include "ui/shell/LVAlertPresenter.hpp"
#include "ui/shell/LVDropPaths.hpp"
#include "ui/shell/LVImportPanel.hpp"
#include "ui/shell/LVImportedFolders.hpp"
#include "ui/shell/LVText.hpp"
#include "util/Localization.hpp"

LVStartViewController::LVStartViewController(QWidget* parent) : LVViewController(parent) {
    // Without this Qt never delivers dragEnterEvent and dropEvent to the page.
    setAcceptDrops(true);
    auto* zone = new QFrame(this);
    zone->setFrameShape(QFrame::StyledPanel);
    zone->setFrameShadow(QFrame::Sunken);
    auto* icon = new QLabel(zone);
    // A theme icon with a second theme name to fall back on; when the theme has neither, the
    // style's folder icon is used so the zone never shows an empty pixmap.
    QIcon pictures = QIcon::fromTheme("folder-pictures", QIcon::fromTheme("image-x-generic"));
    if (pictures.isNull()) pictures = style()->standardIcon(QStyle::SP_DirIcon);
    icon->setPixmap(pictures.pixmap(96, 96));
    icon->setAlignment(Qt::AlignCenter);
    label_ = new QLabel(zone);
    label_->setAlignment(Qt::AlignCenter);
    label_->setWordWrap(true);
    QFont big = label_->font();
    // 1.4 times the default size, e.g. 10 pt becomes 14 pt.
    big.setPointSizeF(big.pointSizeF() * 1.4);
    label_->setFont(big);
    progress_ = new QProgressBar(zone);
    progress_->setRange(0, 0);  // busy: the walk does not know how much is left
    progress_->setMaximumWidth(320);
    cancel_ = new QPushButton(lv::ui::text("Cancel"), zone);
    add_ = new QPushButton(QIcon::fromTheme("list-add"), lv::ui::text("Add Photos…"), zone);
    connect(cancel_, &QPushButton::clicked, this, &LVStartViewController::cancelImport);
    connect(add_, &QPushButton::clicked, this, &LVStartViewController::addPhotosToList);

    // Progress bar and Cancel sit between two stretches so they stay centred; the Add button row
    // below does the same.
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(progress_);
    row->addWidget(cancel_);
    row->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(add_);
    buttons->addStretch();
    auto* column = new QVBoxLayout(zone);
    // Stretch 2 above and 3 below puts the content a little above the middle: two fifths of the
    // free height go on top.
    column->addStretch(2);
    column->addWidget(icon);
    column->addWidget(label_);
    column->addLayout(row);
    column->addSpacing(12);
    column->addLayout(buttons);
    column->addStretch(3);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addWidget(zone);

    // The same text importDidFinish puts back after an import that found photos.
    label_->setText(lv::ui::text("drag and drop photos or folders with photos here"));
    // The page starts idle: busy bar and Cancel hidden, Add enabled.
    showProgress(false);
}

LVStartViewController::~LVStartViewController() {
    // Queued operations are cancelled and the running one is waited for; the finish handler
    // captures this, so the page must outlive every operation that can still post.
    queue_.cancelAllOperations();
    queue_.waitUntilAllOperationsAreFinished();
}

QString LVStartViewController::navigationTitle() const {
    return lv::ui::text("Welcome to Lumivorant");
}

void LVStartViewController::showProgress(bool shown) {
    progress_->setVisible(shown);
    cancel_->setVisible(shown);
    // Add is disabled while the bar shows; drops are not blocked and queue further operations.
    add_->setEnabled(!shown);
}

void LVStartViewController::importFilesAndFolders(const std::vector<std::filesystem::path>& paths) {
    // An empty list remembers nothing, queues nothing and leaves pending_ as it is.
    if (paths.empty()) return;
    // The paths are remembered before the walk runs, so they stay remembered even if it is
    // cancelled.
    LVImportedFolders::shared().remember(paths);
    auto operation = std::make_shared<LVImportOperation>(LVFileContainer::sharedContainer());
    operation->setImportPaths(paths);
    operation->setImportTypes(LVUTType::allowedTypeIdentifiers());
    // The walk drops the cache's records of files gone from the folders it lists.
    operation->setMetadataCache(LVMetadataCache::shared(lvp::UserDefaults::standard()));
    lv::ui::observeNotification(this, std::string(kLVImportOperationDidStartNotification),
                                operation.get(),
                                [this](const lvp::Notification&) { importDidStart(); });
    lv::ui::observeNotification(
        this, std::string(kLVImportOperationDidFinishNotification), operation.get(),
        [this, walk = operation.get()](const lvp::Notification& n) {
            // Issues are stored before importDidFinish so onFilesImported can already read
            // walkIssues(); walkedFolders_ is set inside importDidFinish for the same reason.
            walkIssues_ = walk->issues();
            importDidFinish(LVFileNotification::files(n), walk->walkedFolders());
        });
    // Counted before queuing so the count covers the operation from the moment the queue may run
    // it.
    ++pending_;
    queue_.addOperation(operation);
    // A cancelled operation never runs and posts nothing: count it off here instead.
    if (operation->isFinished()) --pending_;
}

void LVStartViewController::addPhotosToList() {
    // Whatever paths the panel hands back go through importFilesAndFolders, whose empty check
    // ignores an empty choice.
    lv::ui::beginImportPanel(window(), [this](std::vector<std::filesystem::path> paths) {
        importFilesAndFolders(paths);
    });
}

void LVStartViewController::cancelImport() {
    queue_.cancelAllOperations();
    // Operations cancelled before they started post nothing; the running one still reports.
    pending_ = 0;
    // The bar hides at once instead of waiting for the running walk; when that walk reports,
    // importDidFinish finds pending_ at 0, keeps it there, and still updates the label and passes
    // on what it created.
    showProgress(false);
}

void LVStartViewController::importDidStart() {
    // Runs as each queued operation starts; with two queued, the bar stays through both since only
    // pending_ reaching 0 hides it.
    label_->setText(lv::ui::text("please wait while finding photos…"));
    showProgress(true);
}

void LVStartViewController::importDidFinish(const LVFileArray& created,
                                            std::vector<std::string> folders) {
    // Overwritten by every finish, so after several walks only the last one's folders remain.
    walkedFolders_ = std::move(folders);
    // Guarded so a finish arriving after cancelImport zeroed the count cannot push it below zero.
    // Two queued: first finish 2 → 1, bar stays; second 1 → 0, bar hides.
    if (pending_ > 0) --pending_;
    if (pending_ == 0) showProgress(false);
    // No records: the zone says so and onFilesImported is not called.
    if (created.empty()) {
        label_->setText(lv::ui::text("no photos were found, try to add other photos or folders"));
        return;
    }
    label_->setText(lv::ui::text("drag and drop photos or folders with photos here"));
    if (onFilesImported) onFilesImported(created);
}

void LVStartViewController::dragEnterEvent(QDragEnterEvent* event) {
    // Accepting only when the data yields paths; otherwise the drop is refused and dropEvent is
    // not delivered.
    if (!lv::ui::droppedPaths(event->mimeData()).empty()) event->acceptProposedAction();
}

void LVStartViewController::dropEvent(QDropEvent* event) {
    std::vector<std::filesystem::path> paths = lv::ui::droppedPaths(event->mimeData());
    if (paths.empty()) {
        // Tells Qt the drop was not taken.
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    importFilesAndFolders(paths);
}
