/*
 * Fills a drag-only, single-selection list with one row per predefined rename token, built with
 * its insertion settings. Each row stores only the token's kind under Qt::UserRole, and tokenAt
 * rebuilds the full token from that kind whenever it is needed. Activating a row emits tokenChosen
 * with that token. Dragging rows goes through mimeData, which wraps the rebuilt tokens as pieces
 * in the pattern field's own clipboard format, so a drop into a field arrives as chips.
 */
#include "ui/convert/LVRenameTokenPalette.hpp"

#include <QMimeData>

#include "rename/LVBatchRenamer.hpp"
#include "ui/convert/LVRenamePatternField.hpp"

namespace lv::ui {

LVRenameTokenPalette::LVRenameTokenPalette(QWidget* parent) : QListWidget(parent) {
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setSelectionMode(QAbstractItemView::SingleSelection);
    for (const LVBatchRenameToken& token : LVBatchRenamer::predefinedTokens()) {
        const LVBatchRenameToken inserted = LVBatchRenameToken::tokenForInsertion(token.kind());
        auto* item =
            new QListWidgetItem(QString::fromStdString(inserted.displayTokenDescription()), this);
        item->setToolTip(QString::fromStdString(inserted.displayTokenName()));
        item->setData(Qt::UserRole, inserted.kind());
    }
    connect(this, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { emit tokenChosen(tokenAt(row(item))); });
}

LVBatchRenameToken LVRenameTokenPalette::tokenAt(int r) const {
    const QListWidgetItem* it = item(r);
    // A row out of range rebuilds the token for kind 0 instead of failing.
    return LVBatchRenameToken::tokenForInsertion(it ? it->data(Qt::UserRole).toInt() : 0);
}

QStringList LVRenameTokenPalette::mimeTypes() const {
    return {
        QString::fromLatin1(LVTokenPasteboardType.data(), qsizetype(LVTokenPasteboardType.size())),
        QStringLiteral("text/plain")};
}

QMimeData* LVRenameTokenPalette::mimeData(const QList<QListWidgetItem*>& items) const {
    std::vector<LVBatchRenamePiece> pieces;
    for (const QListWidgetItem* it : items) pieces.emplace_back(tokenAt(row(it)));
    return LVRenamePatternField::mimeDataForPieces(pieces);
}

}  // namespace lv::ui
