/*
 * Lists the photos to convert with the output name each will get, and adds the rename pop-up and a
 * warning line. refresh merges repeated requests through pending_ and a zero-delay timer. The
 * timer rebuilds the pop-up and, the first time, reads the photos' rename items on a queue the
 * view owns. It then hands the items, the parsed rename settings and a converter copy to the
 * rename preview, whose result showNames writes into the table. removeRows keeps photos_, items_
 * and check_ aligned with the table rows by index. stopLoading_ and QPointer checks stop late
 * background results from reaching a destroyed view.
 */
#include "ui/convert/LVOutputNames.hpp"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

#include "convert/LVBitmapConverter.hpp"
#include "convert/LVConvertOutput.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "rename/LVBatchRenameFileItem.hpp"
#include "rename/LVBatchRenamePresetStore.hpp"
#include "rename/LVBatchRenamePreview.hpp"
#include "rename/LVBatchRenameSettings.hpp"
#include "ui/common/NotificationBridge.hpp"
#include "util/Localization.hpp"

namespace lv::ui {
namespace {

// Uses the view's explicit length, so the text needs no terminating null.
QString q(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// The fixed pop-up entries get negative tags so they never clash with preset indexes, which are 0
// or more and stored as the same item data.
enum RenameItem { kOriginal = -1, kCustom = -2, kEdit = -3, kNothing = -4 };
// The further outputs' names, shown only when the converter has some.
constexpr int kExtraColumn = 3;

}  // namespace

// Only column 0 (file names) is filled here; the name, badge and extra-output columns wait for
// showNames.
LVOutputNames::LVOutputNames(LVBitmapConverter& converter,
                             std::vector<std::filesystem::path> photos,
                             LVBatchRenamePresetStore* renamePresets, QWidget* parent)
    : QWidget(parent),
      converter_(converter),
      photos_(std::move(photos)),
      renamePresets_(renamePresets),
      preview_(std::make_unique<LVBatchRenamePreview>()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(q(lv::localized("Names:")), this));
    rename_ = new QComboBox(this);
    top->addWidget(rename_);
    warning_ = new QLabel(this);
    warning_->setForegroundRole(QPalette::Highlight);
    top->addWidget(warning_, 1, Qt::AlignRight);
    layout->addLayout(top);
    table_ = new QTableWidget(0, 4, this);
    table_->setAccessibleName(q(lv::localized("Output Names")));
    table_->setHorizontalHeaderLabels({q(lv::localized("Photo")), q(lv::localized("Output Name")),
                                       QString(), q(lv::localized("Also Written"))});
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(kExtraColumn, QHeaderView::Stretch);
    // Stays hidden until showNames finds further outputs on the converter.
    table_->setColumnHidden(kExtraColumn, true);
    table_->verticalHeader()->hide();
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setRowCount(int(photos_.size()));
    for (std::size_t i = 0; i < photos_.size(); ++i)
        table_->setItem(int(i), 0, new QTableWidgetItem(q(photos_[i].filename().string())));
    layout->addWidget(table_, 1);

    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table_, &QWidget::customContextMenuRequested, this, &LVOutputNames::showRowMenu);
    connect(rename_, &QComboBox::activated, this, &LVOutputNames::renameChosen);
    // Reports the lowest selected row, or -1 when nothing is selected.
    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] {
        const auto rows = selectedRows();
        emit currentRowChanged(rows.empty() ? -1 : int(rows.front()));
    });
    // A change in the stages and a change in the settings can both alter names, so both recompute.
    for (std::string_view name :
         {kLVBitmapConverterDidChangeStages, kLVBitmapConverterDidChangeSettings})
        observeNotification(this, std::string(name), &converter_,
                            [this](const lvp::Notification&) { refresh(); });
    refresh();
}

// The flag stops the reading task between files and makes its main-queue continuation return. The
// preview is also asked to cancel.
LVOutputNames::~LVOutputNames() {
    stopLoading_->store(true);
    preview_->cancel();
}

// Runs at most once, because itemsLoading_ is never reset. The task captures a copy of photos_ and
// the shared stop flag by value, so it touches neither the view's list nor the view.
void LVOutputNames::loadItems() {
    if (itemsLoading_) return;
    itemsLoading_ = true;
    loader_ = std::make_unique<lvp::DispatchQueue>("convert-view.output-names");
    // The QPointer turns null if the view is destroyed, and is tested on the main queue before any
    // use.
    QPointer<LVOutputNames> self(this);
    loader_->async([self, photos = photos_, stop = stopLoading_] {
        // Reading a photo's properties opens the file: a thousand of them stall a main thread.
        auto items = std::make_shared<std::vector<std::shared_ptr<const LVBatchRenameItem>>>();
        items->reserve(photos.size());
        for (const auto& p : photos) {
            // A stop drops every item read so far.
            if (stop->load()) return;
            items->push_back(std::make_shared<LVBatchRenameFileItem>(p));
        }
        lvp::MainQueue::async([self, items, stop] {
            if (stop->load() || !self) return;
            // Rows may have been removed meanwhile: the items follow the photos still listed.
            std::map<std::filesystem::path, std::shared_ptr<const LVBatchRenameItem>> byPath;
            // emplace keeps the first item for a path that appears twice.
            for (const auto& item : *items) byPath.emplace(item->filePath(), item);
            self->items_.clear();
            // operator[] yields a null item for a path with none, so items_ always ends up as long
            // as photos_, even after rows were removed during loading.
            for (const auto& p : self->photos_) self->items_.push_back(byPath[p]);
            self->itemsLoaded_ = true;
            // pending_ is cleared here because refresh's timer returned early without clearing it.
            // This refresh then does the real computation.
            self->pending_ = false;
            self->refresh();
        });
    });
}

std::vector<std::size_t> LVOutputNames::selectedRows() const {
    std::vector<std::size_t> rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows())
        rows.push_back(std::size_t(index.row()));
    // Sorted so the front is the lowest row, which the callers report as the current row.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void LVOutputNames::selectRows(const std::vector<std::size_t>& rows) {
    // Blocking the selection model suppresses itemSelectionChanged for each row selected. The
    // single currentRowChanged at the end replaces them. Rows past the table's end are skipped.
    const QSignalBlocker block(table_->selectionModel());
    table_->clearSelection();
    for (std::size_t r : rows)
        if (int(r) < table_->rowCount())
            table_->selectionModel()->select(
                table_->model()->index(int(r), 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const auto selected = selectedRows();
    emit currentRowChanged(selected.empty() ? -1 : int(selected.front()));
}

// With rows 2 and 5 selected: a command at row 5 acts on {2, 5}, at row 3 on {3} alone, and at -1
// (no row) on nothing.
std::vector<std::size_t> LVOutputNames::rowsForCommandAt(int row) const {
    if (row < 0 || row >= table_->rowCount()) return {};
    std::vector<std::size_t> rows = selectedRows();
    if (std::find(rows.begin(), rows.end(), std::size_t(row)) == rows.end())
        rows = {std::size_t(row)};
    return rows;
}

void LVOutputNames::showRowMenu(const QPoint& position) {
    // A click on empty space gives row -1, so no menu opens.
    const std::vector<std::size_t> rows = rowsForCommandAt(table_->indexAt(position).row());
    if (rows.empty()) return;
    QMenu menu(this);
    QAction* convert = menu.addAction(q(lv::localized("Convert…")));
    QAction* remove = menu.addAction(q(lv::localized("Remove from List")));
    // exec blocks until the menu closes. A dismissed menu returns null, which matches neither
    // action.
    QAction* chosen = menu.exec(table_->viewport()->mapToGlobal(position));
    if (chosen == convert)
        emit convertRowsRequested(rows);
    else if (chosen == remove)
        emit removeRowsRequested(rows);
}

void LVOutputNames::removeRows(const std::vector<std::size_t>& rows) {
    // Expects rows in ascending order.
    if (rows.empty()) return;
    // From the last, so the earlier indexes stay valid.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const std::size_t r = *it;
        // Out-of-range rows are skipped, as are repeated ones once the list has shrunk below them.
        if (r >= photos_.size()) continue;
        photos_.erase(photos_.begin() + std::ptrdiff_t(r));
        if (r < items_.size()) items_.erase(items_.begin() + std::ptrdiff_t(r));
        // The shown names and faults are trimmed with the rows, so they keep matching their rows
        // until the recomputation arrives.
        if (check_ && r < check_->names.size())
            check_->names.erase(check_->names.begin() + std::ptrdiff_t(r));
        if (check_ && r < check_->faults.size())
            check_->faults.erase(check_->faults.begin() + std::ptrdiff_t(r));
        table_->removeRow(int(r));
    }
    // Removing {3, 4} from 5 rows leaves 3 rows, so row min(3, 2) = 2 is selected.
    if (table_->rowCount() > 0)
        selectRows({std::min(rows.front(), std::size_t(table_->rowCount() - 1))});
    else
        emit currentRowChanged(-1);
    // Names depend on the whole list (counters, duplicates): recomputed.
    refresh();
}

void LVOutputNames::refresh() {
    // Calls made before the timer fires, or while the items load, are dropped; a single pass
    // covers them all.
    if (pending_) return;
    pending_ = true;
    // With this as the context object, the timer callback is dropped if the view is destroyed
    // first.
    QTimer::singleShot(0, this, [this] {
        rebuildRenamePopup();
        // pending_ stays true here, so later refresh calls are ignored until the loading
        // continuation clears it.
        if (!itemsLoaded_) {
            loadItems();  // refreshes again when the items are there
            return;
        }
        pending_ = false;
        std::shared_ptr<const LVBitmapConverter> copy = converter_.copy();
        const LVBatchRenameSettings settings =
            LVBatchRenameSettings::settingsFromDictionary(converter_.renameSettings());
        QPointer<LVOutputNames> self(this);
        // The result arrives through a callback that checks the QPointer, so a view destroyed
        // meanwhile is not touched.
        preview_->update(items_, settings, copy, [self](const LVBatchRenameCheck& check) {
            if (self) self->showNames(check);
        });
    });
}

void LVOutputNames::showNames(const LVBatchRenameCheck& check) {
    check_ = check;
    warning_->setText(q(check.warningText()));
    const QIcon badge = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    const std::vector<LVConvertOutput>& outputs = converter_.additionalOutputs();
    table_->setColumnHidden(kExtraColumn, outputs.empty());
    // Stops at the shorter of the names and the table rows. A row with no fault entry counts as
    // None.
    for (std::size_t i = 0; i < check.names.size() && int(i) < table_->rowCount(); ++i) {
        auto* name = new QTableWidgetItem(q(check.names[i]));
        auto* mark = new QTableWidgetItem;
        const LVBatchRenameFault fault =
            i < check.faults.size() ? check.faults[i] : LVBatchRenameFault::None;
        if (fault != LVBatchRenameFault::None) {
            mark->setIcon(badge);
            const QString tip = q(LVBatchRenameCheck::faultText(fault));
            mark->setToolTip(tip);
            name->setToolTip(tip);
        }
        table_->setItem(int(i), 1, name);
        table_->setItem(int(i), 2, mark);
        // Each further output is named after the main output's stem.
        QStringList extras;
        // The stem comes from the computed main name: "IMG_1.jpg" gives "IMG_1", and each further
        // output builds its relative path from that.
        for (const LVConvertOutput& output : outputs)
            extras << q(
                output.relativePathForStem(std::filesystem::path(check.names[i]).stem().string()));
        // The cell joins the names with commas, and its tooltip puts one on each line.
        auto* extra = new QTableWidgetItem(extras.join(QStringLiteral(", ")));
        extra->setToolTip(extras.join(QLatin1Char('\n')));
        table_->setItem(int(i), kExtraColumn, extra);
    }
    emit namesChanged();
}

void LVOutputNames::rebuildRenamePopup() {
    // While set, renameChosen ignores calls, so rebuilding the pop-up never changes the
    // converter's settings.
    rebuilding_ = true;
    rename_->clear();
    // If the pop-up's model is not a QStandardItemModel, the "Presets" heading stays enabled.
    auto* model = qobject_cast<QStandardItemModel*>(rename_->model());
    const lvp::Value& pattern = converter_.renameSettings();
    const LVBatchRenameSettings current = LVBatchRenameSettings::settingsFromDictionary(pattern);
    int selected = -1;
    rename_->addItem(q(lv::localized("Original")), int(kOriginal));
    // A null pattern means original names, so "Original" at row 0 is selected.
    if (pattern.isNull()) selected = 0;
    std::vector<int> matching;
    // Compares the parsed settings with each user preset; a null pattern matches none.
    if (renamePresets_)
        for (std::size_t i = 0; i < renamePresets_->userPresets().size(); ++i)
            if (!pattern.isNull() && renamePresets_->userPresets()[i].renameSettings() == current)
                matching.push_back(int(i));
    // "Custom settings" appears only when there is a pattern and no preset equals it.
    if (!pattern.isNull() && matching.empty()) {
        rename_->addItem(q(lv::localized("Custom settings")), int(kCustom));
        selected = rename_->count() - 1;
    }
    if (renamePresets_ && !renamePresets_->userPresets().empty()) {
        rename_->insertSeparator(rename_->count());
        rename_->addItem(q(lv::localized("Presets")), int(kNothing));
        // The heading is disabled so it can't be chosen; its kNothing tag would do nothing anyway.
        if (model) model->item(rename_->count() - 1)->setEnabled(false);
        for (std::size_t i = 0; i < renamePresets_->userPresets().size(); ++i) {
            rename_->addItem(
                QStringLiteral("    ") + q(renamePresets_->userPresets()[i].name().value_or("")),
                int(i));
            // When several presets match, the first one is selected.
            if (!matching.empty() && matching.front() == int(i)) selected = rename_->count() - 1;
        }
    }
    rename_->insertSeparator(rename_->count());
    rename_->addItem(q(lv::localized("Edit…")), int(kEdit));
    rename_->setCurrentIndex(selected);
    rebuilding_ = false;
}

void LVOutputNames::renameChosen(int row) {
    // Negative rows (no item) and calls during a rebuild are ignored.
    if (rebuilding_ || row < 0) return;
    const int tag = rename_->itemData(row).toInt();
    if (tag == kOriginal) {
        // An empty Value clears the pattern, which rebuildRenamePopup then shows as "Original".
        converter_.setRenameSettings(lvp::Value());
    } else if (tag == kEdit) {
        emit editRenameRequested();
    } else if (tag >= 0 && renamePresets_ &&
               std::size_t(tag) < renamePresets_->userPresets().size()) {
        converter_.setRenameSettings(lvp::Value(renamePresets_->userPresets()[std::size_t(tag)]
                                                    .renameSettings()
                                                    .dictionaryRepresentation()));
    }
    // Rebuilding puts the pop-up back on the entry for the converter's actual pattern. This
    // matters after "Edit…", "Custom settings" or a preset index no longer in range.
    refresh();
}

}  // namespace lv::ui
