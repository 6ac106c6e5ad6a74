/*
 * Builds the convert screen over one borrowed converter: a bar with Back, the preset pop-up, Send
 * To… and Convert…, the action list with format and metadata controls on the left, and the preview
 * above the output-names table on the right. Choosing a row in the names table asks the image
 * service for that photo and hands the image to the preview renderer; only the reply for the
 * current previewRow_ is used, and a pending request is cancelled when another row is chosen or
 * the view goes away. Chain edits, converter settings and two user defaults rescale the preview
 * and refresh names and presets. convertItems gathers rows and names and starts an asynchronous
 * conversion whose start and end are reported by signals.
 */
#include "ui/convert/LVConvertView.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "bitmap/LVImage.hpp"
#include "convert/LVBitmapConverter.hpp"
#include "convert/LVConvertPresetStore.hpp"
#include "library/LVImageService.hpp"
#include "operations/LVDefaults.hpp"
#include "operations/LVFileConvertItem.hpp"
#include "operations/LVFileManager.hpp"
#include "platform/foundation/UndoManager.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "rename/LVBatchRenamer.hpp"
#include "ui/common/NotificationBridge.hpp"
#include "ui/convert/LVActionList.hpp"
#include "ui/convert/LVConvertPresetMenu.hpp"
#include "ui/convert/LVFormatControls.hpp"
#include "ui/convert/LVMetadataControls.hpp"
#include "ui/convert/LVOutputNames.hpp"
#include "ui/convert/LVPreviewPane.hpp"
#include "ui/convert/LVPreviewRenderer.hpp"
#include "ui/convert/LVWatermarkTextField.hpp"
#include "util/Localization.hpp"

namespace lv::ui {
namespace {

// Converts with the view's explicit size, so the text need not be null-terminated.
QString q(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// The photos' paths in list order, for the image pickers and the names table.
std::vector<std::filesystem::path> pathsOf(const LVFileArray& items) {
    std::vector<std::filesystem::path> out;
    for (const auto& f : items) out.emplace_back(f->filePath());
    return out;
}

}  // namespace

// Uses the converter's shared preset store and the default batch renamer's presets.
LVConvertView::LVConvertView(LVFileArray items, LVBitmapConverter& converter, QWidget* parent)
    : LVConvertView(std::move(items), converter, LVBitmapConverter::presetStore(),
                    &LVBatchRenamer::defaultBatchRenamer().presets(), parent) {}

LVConvertView::LVConvertView(LVFileArray items, LVBitmapConverter& converter,
                             LVConvertPresetStore& presets, LVBatchRenamePresetStore* renamePresets,
                             QWidget* parent)
    : QWidget(parent), items_(std::move(items)), converter_(converter) {
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    back_ = new QPushButton(QIcon::fromTheme(QStringLiteral("go-previous")),
                            q(lv::localized("Back")), this);
    convert_ = new QPushButton(QIcon::fromTheme(QStringLiteral("document-save-as")),
                               q(lv::localized("Convert…")), this);
    // Convert… is the default button, so Return triggers it.
    convert_->setDefault(true);
    send_ = new QPushButton(QIcon::fromTheme(QStringLiteral("mail-send")),
                            q(lv::localized("Send To…")), this);
    send_->setToolTip(q(lv::localized("Convert the photos and attach them to a new e-mail")));
    presets_ = new LVConvertPresetMenu(converter_, presets, this);
    bar->addWidget(back_);
    bar->addSpacing(12);
    bar->addWidget(new QLabel(q(lv::localized("Preset:")), this));
    bar->addWidget(presets_);
    bar->addStretch(1);
    bar->addWidget(send_);
    bar->addWidget(convert_);
    layout->addLayout(bar);

    auto* split = new QSplitter(Qt::Horizontal, this);
    auto* left = new QWidget(split);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    actions_ = new LVActionList(converter_, left);
    // The editors' image pickers offer the photos being converted; removeRows keeps this list
    // current.
    actions_->setPickerPhotos(pathsOf(items_));
    format_ = new LVFormatControls(converter_, left);
    metadata_ = new LVMetadataControls(converter_, left);
    leftLayout->addWidget(actions_, 1);
    leftLayout->addWidget(format_);
    leftLayout->addWidget(metadata_);

    auto* right = new QSplitter(Qt::Vertical, split);
    // The renderer is made before the preview pane, which takes it by reference.
    renderer_ = new LVPreviewRenderer(converter_, this);
    preview_ = new LVPreviewPane(*renderer_, right);
    names_ = new LVOutputNames(converter_, pathsOf(items_), renamePresets, right);
    right->addWidget(preview_);
    right->addWidget(names_);
    // The preview gets three parts of the height for each part the names table gets.
    right->setStretchFactor(0, 3);
    right->setStretchFactor(1, 1);
    split->addWidget(left);
    split->addWidget(right);
    // Extra width goes to the right side; the left keeps its size, with 440 pixels at least.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    left->setMinimumWidth(440);
    layout->addWidget(split, 1);

    connect(back_, &QPushButton::clicked, this, &LVConvertView::goBack);
    // The view gives the keyboard to Convert… (Return converts; Tab goes on to the actions), and
    // Alt+Left goes back, as in a web browser or a file manager.
    setFocusProxy(convert_);
    // Tab follows the bar as it reads (Back, Preset, Send To…, Convert…), then the action list.
    setTabOrder(back_, presets_);
    setTabOrder(presets_, send_);
    setTabOrder(send_, convert_);
    setTabOrder(convert_, actions_->addButton());
    auto* backKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), this);
    // The shortcut fires only while the focus is inside this view.
    backKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(backKey, &QShortcut::activated, this, &LVConvertView::goBack);
    // Convert… converts every row; the table's request below selects its rows first and converts
    // only the selection.
    connect(convert_, &QPushButton::clicked, this, [this] { emit convertClicked(false); });
    connect(send_, &QPushButton::clicked, this, &LVConvertView::sendClicked);
    // Stage edits reconvert the kept original; chain and output changes may change its scale.
    connect(actions_, &LVActionList::chainEdited, this, [this] {
        renderer_->rescalePreview();
        presets_->refresh();
        names_->refresh();
    });
    // Converter setting changes need only a rescale; chain edits arrive through chainEdited above.
    observeNotification(this, std::string(kLVBitmapConverterDidChangeSettings), &converter_,
                        [this](const lvp::Notification&) { renderer_->rescalePreview(); });
    connect(names_, &LVOutputNames::currentRowChanged, this, &LVConvertView::previewRow);
    connect(names_, &LVOutputNames::convertRowsRequested, this,
            [this](const std::vector<std::size_t>& rows) {
                names_->selectRows(rows);
                emit convertClicked(true);
            });
    connect(names_, &LVOutputNames::removeRowsRequested, this, &LVConvertView::removeRows);
    connect(names_, &LVOutputNames::namesChanged, this, [this] {
        // The stages see the name the photo will get.
        if (previewRow_ >= 0) renderer_->setOutputName(outputNameForRow(previewRow_));
    });
    observeSettings();
    // With no photos there is nothing to convert or send, and no row to preview.
    convert_->setEnabled(!items_.empty());
    send_->setEnabled(!items_.empty());
    if (!items_.empty()) previewRow(0);
}

void LVConvertView::observeSettings() {
    QPointer<LVConvertView> self(this);
    // A queued call to the application object runs the reaction on the main thread, and the
    // QPointer skips it once the view is gone.
    auto changed = [self](const std::string&, const lvp::Value&, const lvp::Value&) {
        // Settings may change on any thread; the view reacts on its own.
        QMetaObject::invokeMethod(
            qApp,
            [self] {
                if (!self) return;
                // Orientation changes the reduced original and the output sizes; the background
                // colour only the conversion, but the rebuild is the one path that covers both.
                self->renderer_->rescalePreview();
                self->names_->refresh();
            },
            Qt::QueuedConnection);
    };
    lvp::UserDefaults& defaults = lvp::UserDefaults::standard();
    // Only these two defaults are observed; their observers are held in settingsObservers_.
    for (std::string_view key : {LVDefaultsKey::kShouldAutorotate, LVDefaultsKey::kAlphaColor})
        settingsObservers_.push_back(defaults.observe(std::string(key), changed));
}

LVConvertView::~LVConvertView() {
    // A request still pending for the preview is cancelled with the view.
    if (request_) LVImageService::sharedService().cancelRequest(*request_);
}

lvp::UndoManager& LVConvertView::undoManager() const {
    return converter_.undoManager();
}

void LVConvertView::finishTyping() {
    // Every watermark text field finishes its typing before undo or redo runs.
    for (LVWatermarkTextField* field : findChildren<LVWatermarkTextField*>()) field->finishTyping();
}

bool LVConvertView::undo() {
    finishTyping();
    return undoManager().undo();
}

bool LVConvertView::redo() {
    finishTyping();
    return undoManager().redo();
}

QString LVConvertView::titleForWindow() const {
    // The count is substituted into the localized text: three items give "Convert (3 photos)", one
    // gives "Convert (1 photo)".
    QString count = q(lv::localized(items_.size() == 1 ? " (1 photo)" : " (%ld photos)"));
    count.replace(QStringLiteral("%ld"), QString::number(items_.size()));
    // The window adds the program's name.
    return q(lv::localized("Convert")) + count;
}

std::string LVConvertView::outputNameForRow(int row) const {
    const auto& check = names_->check();
    // Names the table has computed win; otherwise the photo's own name with the converter's
    // extension, so "IMG_1.heic" with extension "jpg" becomes "IMG_1.jpg". Out-of-range rows give
    // an empty name.
    if (check && row >= 0 && std::size_t(row) < check->names.size())
        return check->names[std::size_t(row)];
    if (row < 0 || std::size_t(row) >= items_.size()) return {};
    return std::filesystem::path(items_[std::size_t(row)]->filePath())
        .replace_extension(converter_.imageFileExtension())
        .filename()
        .string();
}

void LVConvertView::removeRows(const std::vector<std::size_t>& rows) {
    std::vector<std::size_t> sorted;
    // Out-of-range rows are dropped and the rest sorted and deduplicated; erasing from the back
    // keeps earlier indexes valid, so {3,1,3,9} of five items removes 3 and then 1.
    for (std::size_t r : rows)
        if (r < items_.size()) sorted.push_back(r);
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    if (sorted.empty()) return;
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it)
        items_.erase(items_.begin() + std::ptrdiff_t(*it));
    // Row numbers changed: whatever is selected next is shown anew.
    previewRow_ = -2;
    names_->removeRows(sorted);
    if (previewRow_ == -2) previewRow(-1);
    actions_->setPickerPhotos(pathsOf(items_));
    convert_->setEnabled(!items_.empty());
    send_->setEnabled(!items_.empty());
    emit itemsChanged();
}

void LVConvertView::previewRow(int row) {
    // Asking for the row already shown does nothing.
    if (row == previewRow_) return;
    previewRow_ = row;
    if (request_) LVImageService::sharedService().cancelRequest(*request_);
    request_.reset();
    if (row < 0 || std::size_t(row) >= items_.size()) {
        // An invalid row empties the preview instead of requesting anything.
        renderer_->setSource(nullptr, {}, nullptr, {});
        return;
    }
    const LVFileRef file = items_[std::size_t(row)];
    QPointer<LVConvertView> self(this);
    // The reply is used only while this view exists and still previews this row; it carries a
    // convert item for the file and the row's output name.
    request_ = LVImageService::sharedService().requestImage(
        {file->filePath()}, [self, file, row](const LVImageServiceReply& reply) {
            if (!self || self->previewRow_ != row) return;  // a late reply for another photo
            self->request_.reset();
            if (!reply.image) {  // unreadable photo or no service: the warning, not an empty view
                self->renderer_->showFailure();
                return;
            }
            self->renderer_->setSource(reply.image, reply.metadata,
                                       std::make_shared<LVFileConvertItem>(file),
                                       self->outputNameForRow(row));
        });
}

std::vector<std::string> LVConvertView::uniqueNames(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    // Every original name is reserved, so a generated name never clashes with a later photo's own
    // name.
    std::set<std::string> taken(names.begin(), names.end());
    std::set<std::string> used;
    for (const std::string& name : names) {
        std::string unique = name;
        // A repeated name gets " 2", " 3"… before its extension until free: {"a.jpg", "a.jpg", "a
        // 2.jpg"} becomes {"a.jpg", "a 3.jpg", "a 2.jpg"}. Comparison is exact, so case
        // differences count as distinct.
        if (used.count(name)) {
            const std::filesystem::path p(name);
            const std::string stem = p.stem().string(), extension = p.extension().string();
            for (long k = 2;; ++k) {
                unique = stem + " " + std::to_string(k) + extension;
                if (!taken.count(unique) && !used.count(unique)) break;
            }
        }
        used.insert(unique);
        out.push_back(std::move(unique));
    }
    return out;
}

std::shared_ptr<LVConvertOperation> LVConvertView::convertItems(const std::filesystem::path& folder,
                                                                bool selectedOnly,
                                                                bool makeUnique) {
    LVFileArray files;
    std::vector<std::string> names;
    const auto& check = names_->check();
    std::vector<std::size_t> rows;
    // Selected rows for a partial conversion, else every row; rows beyond the items are skipped.
    if (selectedOnly)
        rows = names_->selectedRows();
    else
        for (std::size_t i = 0; i < items_.size(); ++i) rows.push_back(i);
    for (std::size_t i : rows) {
        if (i >= items_.size()) continue;
        files.push_back(items_[i]);
        // Table names are taken only where the table has them, so a count below the file count
        // means they are incomplete.
        if (check && i < check->names.size()) names.push_back(check->names[i]);
    }
    // No files gives no operation and no signal.
    if (files.empty()) return nullptr;
    if (makeUnique) {
        // Without computed names yet, each photo's own name with the output's extension.
        if (names.size() != files.size()) {
            names.clear();
            for (const LVFileRef& f : files)
                names.push_back(std::filesystem::path(f->filePath())
                                    .filename()
                                    .replace_extension(converter_.imageFileExtension())
                                    .string());
        }
        names = uniqueNames(names);
    }
    QPointer<LVConvertView> self(this);
    auto completion = [self, folder](LVFileOperation& operation, bool cancelled,
                                     const LVFileArray& done,
                                     const std::vector<std::filesystem::path>&) {
        // The completion may run after the view is gone; then nothing is reported.
        if (!self) return;
        // The finished operation is handed back as a shared pointer, or null when it is not a
        // convert operation.
        auto* op = dynamic_cast<LVConvertOperation*>(&operation);
        emit self->conversionFinished(
            op ? std::static_pointer_cast<LVConvertOperation>(op->shared_from_this()) : nullptr,
            cancelled, done, folder);
    };
    // With names only when the table has produced all of them.
    std::shared_ptr<LVConvertOperation> operation =
        names.size() == files.size() ? LVFileManager::defaultManager().asyncConvertFiles(
                                           files, folder, names, converter_, completion)
                                     : LVFileManager::defaultManager().asyncConvertFiles(
                                           files, folder, converter_, completion);
    // Only a started operation is announced; the caller gets null otherwise.
    if (operation) emit convertRequested(operation);
    return operation;
}

}  // namespace lv::ui
