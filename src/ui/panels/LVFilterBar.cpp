// The filter bar: its rows, how they combine and when it closes.
#include "ui/panels/LVFilterBar.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/panels/LVFilterRowWidget.hpp"
#include "util/Localization.hpp"

namespace {

// Looks up the localized form of an English string and turns it into a QString, for every label
// and menu item of the bar.
QString text(std::string_view english) {
    return QString::fromStdString(lv::localized(english));
}

}  // namespace

LVFilterBar::LVFilterBar(QWidget* parent)
    : QWidget(parent), matchMenu_(new QComboBox), rowsLayout_(new QVBoxLayout) {
    // The item data is the match mode that matchesAll() reads back as a bool, so "all" must stay
    // at index 0 and "any" at index 1, the positions setMatchesAll() sets.
    matchMenu_->addItem(text("all"), true);
    matchMenu_->addItem(text("any"), false);
    auto* header = new QHBoxLayout;
    header->addWidget(new QLabel(text("Show photos that match")));
    header->addWidget(matchMenu_);
    header->addWidget(new QLabel(text("of the following:")));
    header->addStretch();
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(4);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->addLayout(header);
    layout->addLayout(rowsLayout_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Switching between all and any changes the combined predicate without touching a row, so it
    // is announced like a row edit.
    connect(matchMenu_, &QComboBox::currentIndexChanged, this, &LVFilterBar::predicateChanged);
    addRow();
}

LVPredicate LVFilterBar::predicate() const {
    std::vector<std::optional<LVPredicate>> predicates;
    predicates.reserve(rows_.size());
    // A half-filled row or one with a problem gives nullopt; combine gets every row's result in
    // row order, gaps included.
    for (const LVFilterRowWidget* row : rows_) predicates.push_back(row->predicate());
    return LVPredicateRowTemplate::combine(predicates, matchesAll());
}

bool LVFilterBar::matchesAll() const {
    return matchMenu_->currentData().toBool();
}

void LVFilterBar::setMatchesAll(bool all) {
    matchMenu_->setCurrentIndex(all ? 0 : 1);
}

LVFilterRowWidget* LVFilterBar::rowAt(int index) const {
    // Any out-of-range index, negative ones included, gives null; removeRow relies on this as its
    // only guard.
    return index >= 0 && index < numberOfRows() ? rows_[static_cast<std::size_t>(index)] : nullptr;
}

LVFilterRowWidget* LVFilterBar::addRow(int after) {
    auto* row = new LVFilterRowWidget;
    // Example: with three rows, after = 0 inserts at position 1, while after = 2, -1 or 7 all
    // append at position 3.
    const int at = after < 0 || after >= numberOfRows() ? numberOfRows() : after + 1;
    rows_.insert(rows_.begin() + at, row);
    rowsLayout_->insertWidget(at, row);
    connect(row, &LVFilterRowWidget::changed, this, &LVFilterBar::predicateChanged);
    // The row's position is looked up at click time, not captured now, because rows added or
    // removed before it shift its index.
    connect(row, &LVFilterRowWidget::addRequested, this, [this, row] {
        const auto found = std::find(rows_.begin(), rows_.end(), row);
        addRow(static_cast<int>(found - rows_.begin()));
    });
    connect(row, &LVFilterRowWidget::removeRequested, this, [this, row] {
        const auto found = std::find(rows_.begin(), rows_.end(), row);
        removeRow(static_cast<int>(found - rows_.begin()));
    });
    rowsChanged();
    return row;
}

void LVFilterBar::removeRow(int index) {
    LVFilterRowWidget* row = rowAt(index);
    if (row == nullptr) return;
    // The row leaves rows_ before anything else so predicate() no longer sees it; deletion is
    // deferred because the request can come from the row's own button signal.
    rows_.erase(rows_.begin() + index);
    row->hide();
    row->deleteLater();
    // Removing the last row asks the owner to close the bar; no predicateChanged is emitted in
    // that case.
    if (rows_.empty()) {
        emit closeRequested();
        return;
    }
    rowsChanged();
}

void LVFilterBar::rowsChanged() {
    // The bar is as tall as its rows.
    adjustSize();
    // The bar has a fixed vertical policy, so its parent layout must be told the height hint
    // changed.
    updateGeometry();
    emit predicateChanged();
}
