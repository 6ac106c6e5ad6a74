/*
 * Shows a grouping preset's rules as one row of controls each, and turns the user's edits into
 * calls on the editor's own copy of the preset. setPreset() and every accepted edit rebuild all
 * rows from that copy, so the rows match preset_ and the index i that each row's handlers capture
 * names that row's rule. After an edit, edited() rebuilds first and then passes the whole preset
 * to onEdited, if one is set.
 */
#include "ui/shell/LVGroupRulesEditor.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/shell/LVText.hpp"

// The trailing stretch keeps the rows packed at the top when the editor is taller than they need.
LVGroupRulesEditor::LVGroupRulesEditor(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rowsLayout_ = new QVBoxLayout;
    rowsLayout_->setSpacing(4);
    layout->addLayout(rowsLayout_);
    layout->addStretch(1);
}

void LVGroupRulesEditor::setPreset(const LVGroupRulePreset& preset) {
    preset_ = preset;
    rebuild();
}

void LVGroupRulesEditor::edited() {
    rebuild();
    if (onEdited) onEdited(preset_);
}

// Uses deleteLater rather than delete because rebuild often runs from inside a row's own activated
// or clicked handler, and deleting the sender there would destroy it in the middle of its signal.
void LVGroupRulesEditor::rebuild() {
    for (Row& row : rows_) {
        rowsLayout_->removeWidget(row.widget);
        row.widget->deleteLater();
    }
    rows_.clear();
    const LVGroupRules& rules = preset_.rules();
    for (std::size_t i = 0; i < rules.size(); ++i) {
        Row row{};
        row.widget = new QWidget(this);
        auto* line = new QHBoxLayout(row.widget);
        line->setContentsMargins(0, 0, 0, 0);
        // The first rule is the top level of the tree; the rows read as a path down it.
        auto* level =
            new QLabel(i == 0 ? lv::ui::text("Group by") : lv::ui::text("then by"), row.widget);
        level->setMinimumWidth(64);
        row.groupBy = new QComboBox(row.widget);
        for (std::int32_t code : LVGroupRule::allGroupByCodes())
            row.groupBy->addItem(lv::ui::text(LVGroupRule::groupByName(code)), code);
        int at = row.groupBy->findData(rules[i].groupBy());
        if (at < 0) {
            // A code a newer version wrote: shown as it is, so saving does not lose it.
            row.groupBy->addItem(QString::number(rules[i].groupBy()), rules[i].groupBy());
            at = row.groupBy->count() - 1;
        }
        row.groupBy->setCurrentIndex(at);
        row.timeRange = new QComboBox(row.widget);
        for (std::int32_t range : LVGroupRule::allTimeRanges())
            row.timeRange->addItem(lv::ui::text(LVGroupRule::timeRangeName(range)), range);
        // An unknown time range selects the menu's first item, but the preset keeps its own value
        // until the user picks one.
        row.timeRange->setCurrentIndex(std::max(0, row.timeRange->findData(rules[i].timeRange())));
        // The time-range menu only appears on rows that group by time range.
        row.timeRange->setVisible(rules[i].groupBy() == kLVGroupByTimeRange);
        row.add = new QToolButton(row.widget);
        row.add->setIcon(QIcon::fromTheme("list-add"));
        row.add->setText("+");
        row.add->setToolTip(lv::ui::text("Add a rule below"));
        row.remove = new QToolButton(row.widget);
        row.remove->setIcon(QIcon::fromTheme("list-remove"));
        row.remove->setText("-");
        row.remove->setToolTip(lv::ui::text("Remove this rule"));
        // Every row asks the same preset-wide question, so either all remove buttons are enabled
        // or none are.
        row.remove->setEnabled(preset_.canRemoveRule());
        line->addWidget(level);
        line->addWidget(row.groupBy, 1);
        line->addWidget(row.timeRange);
        line->addWidget(row.add);
        line->addWidget(row.remove);
        rowsLayout_->addWidget(row.widget);
        row.widget->show();  // at once, not when the layout gets round to it

        QComboBox* groupBy = row.groupBy;
        // Nothing happens when the user picks the code already set, when i is past the rules, or
        // when the preset refuses the change; only an accepted change rebuilds and reports.
        connect(groupBy, &QComboBox::activated, this, [this, i, groupBy](int index) {
            const auto code = std::int32_t(groupBy->itemData(index).toInt());
            if (i < preset_.rules().size() && code != preset_.rules()[i].groupBy() &&
                preset_.setGroupByAt(i, code))
                edited();
        });
        QComboBox* timeRange = row.timeRange;
        connect(timeRange, &QComboBox::activated, this, [this, i, timeRange](int index) {
            const auto range = std::int32_t(timeRange->itemData(index).toInt());
            if (i < preset_.rules().size() && range != preset_.rules()[i].timeRange() &&
                preset_.setTimeRangeAt(i, range))
                edited();
        });
        // insertRuleAfter reports nothing back, so adding always rebuilds and reports.
        connect(row.add, &QToolButton::clicked, this, [this, i] {
            preset_.insertRuleAfter(i);
            edited();
        });
        connect(row.remove, &QToolButton::clicked, this, [this, i] {
            if (preset_.removeRuleAt(i)) edited();
        });
        rows_.push_back(row);
    }
}
