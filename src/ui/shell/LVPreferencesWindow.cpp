/*
 * Builds the preferences dialog as a set of tabs, each pane made by its own method. The general
 * and grouping panes are separate widgets; the filtering, file types, thumbnails and copying panes
 * are built here from Qt controls, and each writes every edit to the user defaults at once, with
 * no apply step. Each control is given its value from the defaults before its signal is connected,
 * so filling it in writes nothing back. All the show methods go through present, which re-reads
 * values other parts of the program may change and brings the chosen tab forward.
 */
#include "ui/shell/LVPreferencesWindow.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "library/LVGroupRulePresetsManager.hpp"
#include "library/LVImportScreen.hpp"
#include "library/LVMetadataCache.hpp"
#include "library/LVResourceManager.hpp"
#include "library/LVThumbnailCache.hpp"
#include "library/LVUTType.hpp"
#include "operations/LVDefaults.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "ui/shell/LVGeneralPreferencesPane.hpp"
#include "ui/shell/LVGroupingPresetsPane.hpp"
#include "ui/shell/LVText.hpp"

namespace {

// Shorthand for the standard user defaults, so the lambdas below can reach them without capturing
// anything.
lvp::UserDefaults& defaults() {
    return lvp::UserDefaults::standard();
}

}  // namespace

// tabs_ must exist before the make methods run, because each pane is parented to it; the tab order
// follows the order of these addTab calls.
LVPreferencesWindow::LVPreferencesWindow(QWidget* parent) : QDialog(parent) {
    setObjectName("LVPreferencesWindow");
    setWindowTitle(lv::ui::text("Preferences"));
    tabs_ = new QTabWidget(this);
    general_ = new LVGeneralPreferencesPane(tabs_);
    tabs_->addTab(general_, QIcon::fromTheme("preferences-system"), lv::ui::text("General"));
    filtering_ = makeFilteringPane();
    tabs_->addTab(filtering_, QIcon::fromTheme("view-filter"), lv::ui::text("Filtering"));
    fileTypes_ = makeFileTypesPane();
    tabs_->addTab(fileTypes_, QIcon::fromTheme("image-x-generic"), lv::ui::text("File Types"));
    grouping_ = new LVGroupingPresetsPane(LVGroupRulePresetsManager::defaultManager(), tabs_);
    tabs_->addTab(grouping_, QIcon::fromTheme("view-list-tree"), lv::ui::text("Grouping"));
    thumbnails_ = makeThumbnailsPane();
    tabs_->addTab(thumbnails_, QIcon::fromTheme("view-preview"), lv::ui::text("Thumbnails"));
    copying_ = makeCopyingPane();
    tabs_->addTab(copying_, QIcon::fromTheme("edit-copy"), lv::ui::text("Copying"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    resize(640, 440);
}

QWidget* LVPreferencesWindow::makeFilteringPane() {
    auto* pane = new QWidget(tabs_);
    minImage_ = new QDoubleSpinBox(pane);
    minImage_->setRange(0.0, 10.0);
    minImage_->setSingleStep(0.05);
    minImage_->setDecimals(2);
    minImage_->setValue(LVDefaults().minImageSize());
    minImageText_ = new QLabel(pane);
    minFile_ = new QDoubleSpinBox(pane);
    minFile_->setRange(0.0, 1e6);
    minFile_->setDecimals(1);
    minFile_->setValue(LVDefaults().minFileSize());
    minFileUnit_ = new QComboBox(pane);
    for (const char* unit : {"bytes", "KB", "MB", "GB", "TB"})
        minFileUnit_->addItem(lv::ui::text(unit));
    // The stored unit is used as the row index, and the row index is stored back on change, so
    // both sides depend on the order of this list.
    minFileUnit_->setCurrentIndex(int(LVDefaults().minFileSizeUnit()));

    auto* imageRow = new QHBoxLayout;
    imageRow->addWidget(minImage_);
    imageRow->addWidget(minImageText_, 1);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(minFile_);
    fileRow->addWidget(minFileUnit_);
    fileRow->addStretch(1);
    auto* form = new QFormLayout(pane);
    form->addRow(lv::ui::text("Minimum Photo Size:"), imageRow);
    form->addRow(lv::ui::text("Minimum File Size:"), fileRow);
    auto* note = new QLabel(
        lv::ui::text("Photos smaller than these are left out when photos are added."), pane);
    note->setWordWrap(true);
    note->setEnabled(false);
    form->addRow(note);

    // The value is stored before updateImageSizeText runs, because that text is built from the
    // defaults rather than read from the spin box.
    connect(minImage_, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        defaults().set(LVDefaultsKey::kMinImageSize, v);
        updateImageSizeText();
    });
    connect(minFile_, &QDoubleSpinBox::valueChanged, this,
            [](double v) { defaults().set(LVDefaultsKey::kMinFileSize, v); });
    connect(minFileUnit_, &QComboBox::currentIndexChanged, this,
            [](int unit) { defaults().set(LVDefaultsKey::kMinFileSizeUnit, unit); });
    // Fills the label once here, since the initial values were set before any connection existed.
    updateImageSizeText();
    return pane;
}

QWidget* LVPreferencesWindow::makeFileTypesPane() {
    auto* pane = new QWidget(tabs_);
    auto* label = new QLabel(lv::ui::text("Photos of the checked types are added:"), pane);
    types_ = new QListWidget(pane);
    // Each row keeps its type identifier under Qt::UserRole, which the handlers use to find the
    // type again; its check box starts from whether the type is available.
    for (const LVUTType::Ref& type : LVResourceManager::availableFileTypes()) {
        auto* item = new QListWidgetItem(QString::fromStdString(type->description()), types_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(type->isAvailable() ? Qt::Checked : Qt::Unchecked);
        item->setData(Qt::UserRole, QString::fromStdString(type->typeIdentifier()));
    }
    // itemChanged fires for a single click, so each click stores the whole set of unwanted types;
    // an identifier with no matching type changes nothing.
    connect(types_, &QListWidget::itemChanged, this, [](QListWidgetItem* item) {
        if (LVUTType::Ref type =
                LVUTType::typeWithIdentifier(item->data(Qt::UserRole).toString().toStdString())) {
            type->setAvailable(item->checkState() == Qt::Checked);
            LVResourceManager::storeUndesirableFileTypes(defaults());
        }
    });
    auto* commands = new QHBoxLayout;
    struct Command {
        const char* title;
        bool checked, rawOnly;
    };
    // Four buttons from two flags: checked is the state to set, and rawOnly limits it to RAW
    // types. Each button is kept in typeButtons_ under those same flags, and its lambda copies the
    // command so the lambda still has it after the loop ends.
    for (const Command& c :
         {Command{"Check All", true, false}, Command{"Uncheck All", false, false},
          Command{"Check RAW", true, true}, Command{"Uncheck RAW", false, true}}) {
        auto* button = new QPushButton(lv::ui::text(c.title), pane);
        typeButtons_[c.checked][c.rawOnly] = button;
        connect(button, &QPushButton::clicked, this,
                [this, c] { setFileTypesChecked(c.checked, c.rawOnly); });
        commands->addWidget(button);
    }
    commands->addStretch(1);
    auto* layout = new QVBoxLayout(pane);
    layout->addWidget(label);
    layout->addWidget(types_);
    layout->addLayout(commands);
    return pane;
}

// The blocker is scoped so that it is released before the repaint and the single store below. With
// rawOnly, rows whose type is not RAW are skipped and keep their state.
void LVPreferencesWindow::setFileTypesChecked(bool checked, bool rawOnly) {
    {
        // One store for the whole change, not one per row.
        const QSignalBlocker block(types_);
        for (int i = 0; i < types_->count(); ++i) {
            QListWidgetItem* item = types_->item(i);
            const std::string identifier = item->data(Qt::UserRole).toString().toStdString();
            if (rawOnly && !LVResourceManager::isRAWImageType(identifier)) continue;
            if (LVUTType::Ref type = LVUTType::typeWithIdentifier(identifier))
                type->setAvailable(checked);
            item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
        }
    }
    // Asks for a repaint of the rows changed while the list's signals were blocked.
    types_->viewport()->update();
    LVResourceManager::storeUndesirableFileTypes(defaults());
}

// Returns the button made for that pair of flags; for example, (false, true) gives Uncheck RAW.
QPushButton* LVPreferencesWindow::fileTypesButton(bool checked, bool rawOnly) const {
    return typeButtons_[checked][rawOnly];
}

// Both check boxes fall back to true when their key has never been stored, and each toggle writes
// its key at once.
QWidget* LVPreferencesWindow::makeThumbnailsPane() {
    auto* pane = new QWidget(tabs_);
    sharedThumbnails_ = new QCheckBox(
        lv::ui::text("Save thumbnails in the desktop's shared thumbnail cache"), pane);
    // The image service reads the same key with the same fallback for every request.
    sharedThumbnails_->setChecked(defaults().value(kLVWriteSharedThumbnailsKey).boolOr(true));
    auto* note = new QLabel(
        lv::ui::text("File managers and other viewers then show these photos without decoding "
                     "them again. Thumbnails already in the cache are used either way."),
        pane);
    note->setWordWrap(true);
    note->setEnabled(false);
    connect(sharedThumbnails_, &QCheckBox::toggled, this,
            [](bool on) { defaults().set(kLVWriteSharedThumbnailsKey, on); });
    metadataCache_ = new QCheckBox(
        lv::ui::text("Keep what importing learns about each photo in the library cache"), pane);
    metadataCache_->setChecked(defaults().value(kLVUsesMetadataCacheKey).boolOr(true));
    auto* cacheNote = new QLabel(
        lv::ui::text("Large folders then open again without reading every photo; a photo is read "
                     "again when it changes. “lumivorant cache --info” shows the cache."),
        pane);
    cacheNote->setWordWrap(true);
    cacheNote->setEnabled(false);
    connect(metadataCache_, &QCheckBox::toggled, this,
            [](bool on) { defaults().set(kLVUsesMetadataCacheKey, on); });
    auto* layout = new QVBoxLayout(pane);
    layout->addWidget(sharedThumbnails_);
    layout->addWidget(note);
    layout->addSpacing(12);
    layout->addWidget(metadataCache_);
    layout->addWidget(cacheNote);
    layout->addStretch(1);
    return pane;
}

// One check box for keeping the folder structure when copying; it is read through LVDefaults and
// written back there on each toggle.
QWidget* LVPreferencesWindow::makeCopyingPane() {
    auto* pane = new QWidget(tabs_);
    keepStructure_ = new QCheckBox(lv::ui::text("Keep Folder Structure"), pane);
    keepStructure_->setChecked(LVDefaults().keepsFolderStructure());
    auto* note = new QLabel(
        lv::ui::text("Photos added with their folders are copied and converted into the same "
                     "subfolders below the chosen folder."),
        pane);
    note->setWordWrap(true);
    note->setEnabled(false);
    connect(keepStructure_, &QCheckBox::toggled, this,
            [](bool on) { LVDefaults().set(LVDefaultsKey::kKeepsFolderStructure, on); });
    auto* layout = new QVBoxLayout(pane);
    layout->addWidget(keepStructure_);
    layout->addWidget(note);
    layout->addStretch(1);
    return pane;
}

// Builds an import screen from the current defaults, with an empty second argument, only to ask
// how it words the minimum image size.
void LVPreferencesWindow::updateImageSizeText() {
    LVImportScreen screen = LVImportScreen::fromDefaults(defaults(), {});
    minImageText_->setText(QString::fromStdString(screen.minimumImageSizeText()));
}

// Shared by every show method: selects the tab and brings the window forward, whether it was
// hidden or already open.
void LVPreferencesWindow::present(QWidget* pane) {
    // Centres the window on its parent only while it is not shown, so an open window the user has
    // moved stays where it is.
    if (!isVisible() && parentWidget()) move(parentWidget()->geometry().center() - rect().center());
    // The File menu, the alerts and the tips may have changed them since the window was made.
    keepStructure_->setChecked(LVDefaults().keepsFolderStructure());
    general_->reload();
    tabs_->setCurrentWidget(pane);
    show();
    raise();
    activateWindow();
}

// Keeps whichever tab was current last; before any change that is General, the first tab added.
void LVPreferencesWindow::showPreferences() {
    present(tabs_->currentWidget());
}

void LVPreferencesWindow::showGeneral() {
    present(general_);
}

void LVPreferencesWindow::showFiltering() {
    present(filtering_);
}

void LVPreferencesWindow::showGroupingPresets() {
    present(grouping_);
}

void LVPreferencesWindow::showCopying() {
    present(copying_);
}
