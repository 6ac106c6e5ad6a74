/*
 * Shows the converter's chain of stages as one LVStageRow per stage in a scrolling column, under a
 * button whose menu adds stages. The converter holds the chain. Adding, removing, duplicating,
 * moving and dropping all change it through LVActionListRules. The list reloads when the converter
 * posts kLVBitmapConverterDidChangeStages, and reload() reuses rows by stage pointer. rows_ maps
 * each stage to its row, and rows() orders them by the converter's current order. Drags carry
 * stage indexes in a private MIME type and land in a gap between rows, numbered from 0 above the
 * first row; holding Control copies instead of moving.
 */
#include "ui/convert/LVActionList.hpp"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "convert/LVBitmapConverter.hpp"
#include "convert/LVConvertStage.hpp"
#include "ui/common/NotificationBridge.hpp"
#include "ui/convert/LVStageEditor.hpp"
#include "ui/convert/LVStageRow.hpp"
#include "util/Localization.hpp"

namespace lv::ui {
namespace {

QString localizedQ(std::string_view english) {
    return QString::fromStdString(lv::localized(english));
}

// A menu item's text: "&" is a mnemonic marker in menus ("Rotate & Flip" would show as
// "Rotate _Flip"), so a literal one is doubled.
QString menuText(std::string_view english) {
    // For example, "Rotate & Flip" becomes "Rotate && Flip", which the menu shows as a literal
    // ampersand.
    return localizedQ(english).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString mimeType() {
    return QString::fromLatin1(kLVStageIndexesMimeType);
}

}  // namespace

LVActionList::LVActionList(LVBitmapConverter& converter, QWidget* parent)
    : QWidget(parent), converter_(converter) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    add_ = new QToolButton(this);
    add_->setText(localizedQ("Add Action"));
    add_->setIcon(QIcon::fromTheme(QStringLiteral("list-add")));
    add_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    add_->setPopupMode(QToolButton::InstantPopup);
    setAccessibleName(localizedQ("Actions"));
    menu_ = new QMenu(add_);
    add_->setMenu(menu_);
    buildAddMenu();
    layout->addWidget(add_, 0, Qt::AlignLeft);

    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column_ = new QWidget(scroll_);
    columnLayout_ = new QVBoxLayout(column_);
    columnLayout_->setContentsMargins(2, 2, 2, 2);
    columnLayout_->setSpacing(6);
    // The stretch stays last so the rows keep to the top. reload() inserts the rows before it, at
    // indexes 0 to n-1.
    columnLayout_->addStretch(1);
    scroll_->setWidget(column_);
    layout->addWidget(scroll_, 1);

    // The indicator is a child of column_ but not in its layout. showDropIndicator() places it by
    // hand.
    dropIndicator_ = new QWidget(column_);
    dropIndicator_->setBackgroundRole(QPalette::Highlight);
    dropIndicator_->setAutoFillBackground(true);
    dropIndicator_->hide();
    setAcceptDrops(true);

    // The observation ends when this widget is destroyed, so the handler never runs on a dead
    // list.
    observeNotification(this, std::string(kLVBitmapConverterDidChangeStages), &converter_,
                        [this](const lvp::Notification&) { reload(); });
    reload();
}

LVActionList::~LVActionList() = default;

// The menu's groups and their kinds come from the registry, in its order.
void LVActionList::buildAddMenu() {
    for (LVStageGroup group : stageMenuGroups()) {
        QMenu* sub = menu_->addMenu(menuText(stageGroupTitle(group)));
        for (const LVStageKind& kind : LVConvertStage::allKinds()) {
            // Kinds from other groups and kinds that are not implemented are left out. A group
            // with neither still gets its submenu, empty.
            if (kind.group != group || !kind.isImplemented()) continue;
            QAction* action = sub->addAction(menuText(kind.stageName));
            action->setData(kind.stageID);
            connect(action, &QAction::triggered, this,
                    [this, stageID = kind.stageID] { addStageOfKind(stageID); });
        }
    }
}

std::vector<LVStageRow*> LVActionList::rows() const {
    std::vector<LVStageRow*> out;
    // Stages that have no row yet are skipped, so the result can be shorter than the chain.
    for (const auto& stage : converter_.allStages())
        if (auto it = rows_.find(stage.get()); it != rows_.end()) out.push_back(it->second);
    return out;
}

void LVActionList::reload() {
    // Each row found is moved from rows_ into kept. After the loop, rows_ holds only the rows
    // whose stages left the chain.
    std::map<const LVConvertStage*, LVStageRow*> kept;
    const LVStageArray stages = converter_.allStages();
    for (const auto& stage : stages) {
        LVStageRow* row = nullptr;
        if (auto it = rows_.find(stage.get()); it != rows_.end()) {
            row = it->second;
            rows_.erase(it);
        } else {
            // Only new rows are connected here; reused rows keep the connections made when they
            // were created.
            row = new LVStageRow(stage, column_);
            connect(row, &LVStageRow::actionRequested, this,
                    [this](LVConvertStage* s, LVStageAction action) {
                        // The keyboard stays in the list: on the next row, else the one before.
                        if (action == LVStageAction::Remove) focusAfterRemoving(s);
                        LVActionListRules::perform(converter_, *s, action);
                    });
            connect(row, &LVStageRow::moveRequested, this, &LVActionList::moveRow);
            connect(row, &LVStageRow::duplicateRequested, this, [this](LVStageRow* r) {
                const std::int64_t index = converter_.indexOfStagePointer(r->stage().get());
                if (index < 0) return;
                const auto at = std::size_t(index);
                // The copy goes into the gap right after the original. For a stage at 2, gap 3
                // places the duplicate at 3.
                if (auto refusal = LVActionListRules::copyRow(converter_, lv::IndexSet(at), at + 1))
                    showRefusal(*refusal);
            });
            connect(row, &LVStageRow::dragStarted, this, &LVActionList::startDrag);
            connect(row->editor(), &LVStageEditor::stageChanged, this, &LVActionList::chainEdited);
            row->editor()->setPickerPhotos(pickerPhotos_);
        }
        // The row is taken out of the layout so that insertWidget below can put it back in chain
        // order.
        columnLayout_->removeWidget(row);
        kept[stage.get()] = row;
    }
    // deleteLater() is used, not delete. A Remove can come back here through the converter's
    // notification while the row's own signal is still being handled.
    for (auto& [stage, row] : rows_) row->deleteLater();  // stages that left the chain
    rows_ = std::move(kept);
    int at = 0;
    // Indexes from 0 keep every row ahead of the stretch.
    for (const auto& stage : stages) columnLayout_->insertWidget(at++, rows_[stage.get()]);
    // This is also emitted by the reload in the constructor, before anyone can have connected to
    // the signal.
    emit chainEdited();
}

void LVActionList::setPickerPhotos(std::vector<std::filesystem::path> photos) {
    pickerPhotos_ = std::move(photos);
    // Existing editors get the new list here; rows created later take pickerPhotos_ in reload().
    for (auto& [stage, row] : rows_) row->editor()->setPickerPhotos(pickerPhotos_);
}

void LVActionList::addStageOfKind(std::int32_t stageID) {
    // A refused add shows its message and leaves the focus alone.
    if (auto refusal = LVActionListRules::addStage(converter_, stageID)) {
        showRefusal(*refusal);
        return;
    }
    // The new action's header takes the keyboard, in view.
    const std::vector<LVStageRow*> all = rows();
    // The last row in chain order gets the focus.
    if (!all.empty()) focusRow(all.back());
}

void LVActionList::focusRow(LVStageRow* row) {
    // The QPointer turns null if the row is deleted before the queued call runs, for example by a
    // reload.
    QPointer<LVStageRow> target(row);
    // Once the rows are laid out.
    QMetaObject::invokeMethod(
        this,
        [this, target] {
            if (!target) return;
            target->collapseButton()->setFocus(Qt::TabFocusReason);
            scroll_->ensureWidgetVisible(target->header());
        },
        Qt::QueuedConnection);
}

void LVActionList::focusAfterRemoving(const LVConvertStage* stage) {
    const std::vector<LVStageRow*> all = rows();
    const auto at = std::find_if(all.begin(), all.end(),
                                 [stage](LVStageRow* r) { return r->stage().get() == stage; });
    // Focus moves only if it is inside the row being removed; otherwise it stays where it is.
    if (at == all.end() || !(*at)->isAncestorOf(QApplication::focusWidget())) return;
    // With three rows, removing the middle one focuses the third, and removing the third focuses
    // the second. Removing the only row focuses the Add button.
    if (at + 1 != all.end())
        focusRow(*(at + 1));
    else if (at != all.begin())
        focusRow(*(at - 1));
    else
        add_->setFocus(Qt::TabFocusReason);
}

void LVActionList::moveRow(LVStageRow* row, int delta) {
    const std::int64_t index = converter_.indexOfStagePointer(row->stage().get());
    const auto count = std::int64_t(converter_.numberOfStages());
    // Moves past either end of the chain are ignored, for example delta -1 on the first stage.
    if (index < 0 || index + delta < 0 || index + delta >= count) return;
    // Dropped into the gap above the row before it, or below the row after it.
    const auto gap = std::size_t(delta < 0 ? index - 1 : index + 2);
    LVActionListRules::moveRows(converter_, lv::IndexSet(std::size_t(index)), gap);
    focusRow(row);
}

void LVActionList::showRefusal(const LVStageRefusal& refusal) {
    // The box is window-modal and opened without blocking. WA_DeleteOnClose frees it once it is
    // closed.
    auto* box = new QMessageBox(QMessageBox::Warning, QString(),
                                QString::fromStdString(refusal.message), QMessageBox::Ok, this);
    box->setInformativeText(QString::fromStdString(refusal.informativeText));
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

QMimeData* LVActionList::mimeDataForRows(const lv::IndexSet& rows) {
    auto* data = new QMimeData;
    // The indexes go as the text of LVActionListRules::encodeIndexes, which dropRows() decodes.
    data->setData(mimeType(), QByteArray::fromStdString(LVActionListRules::encodeIndexes(rows)));
    return data;
}

void LVActionList::startDrag(LVStageRow* row) {
    const std::int64_t index = converter_.indexOfStagePointer(row->stage().get());
    if (index < 0) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(mimeDataForRows(lv::IndexSet(std::size_t(index))));
    drag->setPixmap(row->header()->grab());
    // Move is the default action. The chain is changed on the drop side, by dropRows(), not after
    // exec() returns.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    // Hides the indicator even when the drag ended outside the list.
    showDropIndicator(std::nullopt);
}

std::size_t LVActionList::dropRowForPosition(QPoint position) const {
    // The position is mapped into column_, where the rows' geometries are measured.
    const QPoint inColumn = column_->mapFrom(this, position);
    std::size_t gap = 0;
    for (LVStageRow* row : rows()) {
        // The gap is the number of rows whose middle lies above the point. With three rows, the
        // upper half of the second row gives 1, and a point below every middle gives 3.
        if (inColumn.y() < row->geometry().center().y()) return gap;
        ++gap;
    }
    return gap;
}

bool LVActionList::dropRows(const QMimeData* data, std::size_t dropRow, bool copy) {
    if (!data || !data->hasFormat(mimeType())) return false;
    const auto indexes = LVActionListRules::decodeIndexes(data->data(mimeType()).toStdString());
    // The drop is refused when the data does not decode, or when its last index is beyond the
    // current chain.
    if (!indexes || indexes->lastIndex() >= converter_.numberOfStages()) return false;
    if (copy) {
        if (auto refusal = LVActionListRules::copyRow(converter_, *indexes, dropRow))
            showRefusal(*refusal);
    } else {
        LVActionListRules::moveRows(converter_, *indexes, dropRow);
    }
    return true;
}

void LVActionList::showDropIndicator(std::optional<std::size_t> gap) {
    if (!gap) {
        dropIndicator_->hide();
        return;
    }
    const std::vector<LVStageRow*> r = rows();
    int y = 0;
    if (r.empty())
        y = 0;
    else if (*gap < r.size())
        y = r[*gap]->geometry().top() - columnLayout_->spacing() / 2 - 1;
    else
        y = r.back()->geometry().bottom() + columnLayout_->spacing() / 2 - 1;
    dropIndicator_->setGeometry(0, y, column_->width(), 2);
    // raise() keeps the line above the rows, which are its siblings in column_.
    dropIndicator_->raise();
    dropIndicator_->show();
}

void LVActionList::dragEnterEvent(QDragEnterEvent* event) {
    // Drags without stage indexes are not accepted, so no drop of them arrives here.
    if (event->mimeData()->hasFormat(mimeType())) event->acceptProposedAction();
}

void LVActionList::dragMoveEvent(QDragMoveEvent* event) {
    if (!event->mimeData()->hasFormat(mimeType())) return;
    const bool copy = event->modifiers().testFlag(Qt::ControlModifier);
    // Control turns the drop into a copy. The indicator follows the gap under the cursor.
    event->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
    event->accept();
    showDropIndicator(dropRowForPosition(event->position().toPoint()));
}

void LVActionList::dragLeaveEvent(QDragLeaveEvent*) {
    showDropIndicator(std::nullopt);
}

void LVActionList::dropEvent(QDropEvent* event) {
    showDropIndicator(std::nullopt);
    const bool copy = event->modifiers().testFlag(Qt::ControlModifier);
    // The event is accepted only when dropRows() took the data.
    if (dropRows(event->mimeData(), dropRowForPosition(event->position().toPoint()), copy)) {
        event->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
        event->accept();
    }
}

}  // namespace lv::ui
