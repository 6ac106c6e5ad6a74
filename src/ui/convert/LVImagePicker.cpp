/*
 * A tool button that shows the chosen image's thumbnail and name, and opens a pop-up grid of
 * candidate pictures plus a "Choose…" button for any other file. Thumbnails are asked once per
 * path from the shared image service; the cache holds a null image until the reply arrives, and
 * the reply updates both the button and any grid item for that path. Ids of requests still pending
 * are kept and cancelled when the picker is destroyed. A choice from the grid or the file panel
 * goes through choose(), which remembers the folder, updates the button and emits pathChosen. The
 * pop-up is built on the first showGrid() and refilled on every call.
 */
#include "ui/convert/LVImagePicker.hpp"

#include <QFileDialog>
#include <QFileInfo>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "library/LVImageService.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "ui/browser/LVThumbnailImage.hpp"
#include "ui/common/ImageFileFilters.hpp"
#include "util/Localization.hpp"

namespace lv::ui {
namespace {

// Thumbnail edge in pixels; grid cells are 24 wider and 36 taller to leave room for the caption.
constexpr int kThumbnail = 96;

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// One panel shared by every picker; an empty function means the desktop file dialog is used.
LVImagePicker::FilePanel& installedPanel() {
    static LVImagePicker::FilePanel panel;
    return panel;
}

QIcon iconFor(const QImage& image) {
    // A null image, before a reply or after a failed one, shows the missing-file picture.
    if (image.isNull()) return QIcon(QPixmap::fromImage(missingFileImage(kThumbnail)));
    return QIcon(QPixmap::fromImage(image));
}

}  // namespace

LVImagePicker::LVImagePicker(std::string folderKey, QWidget* parent)
    : QToolButton(parent), folderKey_(std::move(folderKey)) {
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIconSize(QSize(40, 40));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setToolTip(qs(lv::localized("Choose an Image")));
    connect(this, &QToolButton::clicked, this, [this] { showGrid(); });
    // An empty path shows "None" with no icon.
    setPath({});
}

LVImagePicker::~LVImagePicker() {
    for (const std::string& r : requests_) LVImageService::sharedService().cancelRequest(r);
}

void LVImagePicker::setPath(const std::string& path) {
    path_ = path;
    setText(path.empty() ? qs(lv::localized("None")) : QFileInfo(qs(path)).fileName());
    setToolTip(qs(path));
    if (path.empty()) {
        setIcon(QIcon());
        return;
    }
    // A path already in the cache, even with its null placeholder, gets its icon without a new
    // request.
    if (auto it = thumbnails_.find(path); it != thumbnails_.end())
        setIcon(iconFor(it->second));
    else
        requestThumbnail(path);
}

void LVImagePicker::setCandidates(std::vector<std::filesystem::path> candidates) {
    candidates_ = std::move(candidates);
}

QFrame* LVImagePicker::showGrid() {
    if (!popup_) {
        // As a Qt::Popup the frame closes on a click outside it or on Escape.
        popup_ = new QFrame(this, Qt::Popup);
        popup_->setFrameShape(QFrame::StyledPanel);
        auto* layout = new QVBoxLayout(popup_);
        grid_ = new QListWidget(popup_);
        grid_->setViewMode(QListView::IconMode);
        grid_->setIconSize(QSize(kThumbnail, kThumbnail));
        grid_->setGridSize(QSize(kThumbnail + 24, kThumbnail + 36));
        grid_->setResizeMode(QListView::Adjust);
        grid_->setMovement(QListView::Static);
        grid_->setWordWrap(true);
        grid_->setSelectionMode(QAbstractItemView::SingleSelection);
        // Room for four columns and two rows of cells: 4 × 120 + 24 by 2 × 132 + 8, that is 504 by
        // 272.
        grid_->setMinimumSize(4 * (kThumbnail + 24) + 24, 2 * (kThumbnail + 36) + 8);
        auto* other = new QPushButton(qs(lv::localized("Choose…")), popup_);
        layout->addWidget(grid_, 1);
        layout->addWidget(other, 0, Qt::AlignRight);
        // A click chooses, and so do Return and Enter on the current picture (the keyboard's way;
        // Escape closes the grid as any pop-up).
        auto chosen = [this](QListWidgetItem* item) {
            // The pop-up is hidden before choosing, so a second signal for the same click finds it
            // closed and does nothing.
            if (!item || !popup_->isVisible()) return;
            popup_->hide();
            choose(item->data(Qt::UserRole).toString().toStdString());
        };
        connect(grid_, &QListWidget::itemClicked, this, chosen);
        connect(grid_, &QListWidget::itemActivated, this, chosen);
        connect(other, &QPushButton::clicked, this, [this] {
            popup_->hide();
            chooseFile();
        });
    }
    // Rebuilt from the candidates on every opening, so changes made with setCandidates show.
    grid_->clear();
    for (const auto& p : candidates_) {
        auto* item = new QListWidgetItem(qs(p.filename().string()), grid_);
        item->setData(Qt::UserRole, qs(p.string()));
        item->setToolTip(qs(p.string()));
        if (auto it = thumbnails_.find(p); it != thumbnails_.end())
            item->setIcon(iconFor(it->second));
        else
            requestThumbnail(p);
        // The picture already chosen starts selected and current, so Return chooses it again.
        if (p.string() == path_) {
            item->setSelected(true);
            grid_->setCurrentItem(item);
        }
    }
    popup_->adjustSize();
    // Placed just below the button's bottom edge.
    popup_->move(mapToGlobal(QPoint(0, height())));
    popup_->show();
    grid_->setFocus(Qt::PopupFocusReason);
    return popup_;
}

void LVImagePicker::setFilePanel(FilePanel panel) {
    installedPanel() = std::move(panel);
}

void LVImagePicker::chooseFile() {
    lvp::UserDefaults& defaults = lvp::UserDefaults::standard();
    // The remembered folder comes first, then the current image's folder; otherwise the start
    // folder is empty.
    std::string start = defaults.string(folderKey_);
    if (start.empty() && !path_.empty())
        start = std::filesystem::path(path_).parent_path().string();
    // The QPointer lets the callback do nothing if the picker was destroyed before the installed
    // panel answered.
    QPointer<LVImagePicker> self(this);
    auto chosen = [self](const std::string& path) {
        if (self && !path.empty()) self->choose(path);
    };
    // A std::function is true only when a panel was installed.
    if (const FilePanel& panel = installedPanel()) {
        panel(this, start, chosen);
        return;
    }
    const QString path = QFileDialog::getOpenFileName(
        this, qs(lv::localized("Choose an Image")), qs(start),
        imageNameFilter(qs(lv::localized("Images")), decodableImageNamePatterns()), nullptr,
        QFileDialog::HideNameFilterDetails);
    // A cancelled dialog returns an empty path, which the callback ignores.
    chosen(path.toStdString());
}

void LVImagePicker::choose(const std::string& path) {
    if (path.empty()) return;
    // The chosen file's folder becomes the start of the next "Choose…".
    lvp::UserDefaults::standard().set(
        folderKey_, lvp::Value(std::filesystem::path(path).parent_path().string()));
    setPath(path);
    emit pathChosen(path);
}

void LVImagePicker::requestThumbnail(const std::filesystem::path& path) {
    thumbnails_.emplace(path, QImage());  // asked once; a failure stays the missing picture
    QPointer<LVImagePicker> self(this);
    // Asks for twice the thumbnail size; showThumbnail scales the result down to fit.
    auto uuid = LVImageService::sharedService().requestThumbnail(
        {path}, 2 * kThumbnail, [self, path](const LVImageServiceReply& reply) {
            // A reply arriving after the picker is gone is dropped.
            if (!self) return;
            std::erase(self->requests_, reply.actionUUID);
            self->showThumbnail(path, reply.image ? imageFromThumbnail(*reply.image) : QImage());
        });
    // Only a returned id is recorded for cancelling.
    if (uuid) requests_.push_back(*uuid);
}

void LVImagePicker::showThumbnail(const std::filesystem::path& path, const QImage& image) {
    // Scaled to fit 96 by 96 keeping its shape: 192 by 128 becomes 96 by 64.
    const QImage scaled = image.isNull() ? image
                                         : image.scaled(kThumbnail, kThumbnail, Qt::KeepAspectRatio,
                                                        Qt::SmoothTransformation);
    thumbnails_[path] = scaled;
    if (path.string() == path_) setIcon(iconFor(scaled));
    // Grid items are matched by the full path stored in their data.
    if (grid_)
        for (int i = 0; i < grid_->count(); ++i)
            if (grid_->item(i)->data(Qt::UserRole).toString().toStdString() == path.string())
                grid_->item(i)->setIcon(iconFor(scaled));
}

}  // namespace lv::ui
