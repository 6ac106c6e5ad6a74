// The 3 × 3 position control.
#include "ui/convert/LVPositionControl.hpp"

#include <QButtonGroup>
#include <QGridLayout>
#include <QToolButton>

#include "convert/LVStageParameter.hpp"
#include "util/Localization.hpp"

namespace lv::ui {

// No range check: column and row must each be 0 to 2. Cell (2, 0), top right, gives 2 | 4 = 6, and
// the centre (1, 1) gives 0.
std::uint64_t LVPositionControl::maskForCell(int column, int row) {
    static constexpr std::uint64_t kColumns[] = {1, 0, 2};
    static constexpr std::uint64_t kRows[] = {4, 0, 8};
    return kColumns[column] | kRows[row];
}

LVPositionControl::LVPositionControl(const LVStageParameter& parameter, QWidget* parent)
    : QWidget(parent) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    // Buttons are made row by row and stored at row * 3 + column, the same index button() reads.
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const std::uint64_t mask = maskForCell(column, row);
            auto* b = new QToolButton(this);
            b->setCheckable(true);
            b->setFixedSize(22, 22);
            // A tooltip is set only when the parameter has a mode for that mask value.
            if (const LVParameterMode* m = parameter.modeForValue(lvp::Value(mask)))
                b->setToolTip(QString::fromStdString(lv::localized(m->title)));
            b->setObjectName(QStringLiteral("position%1").arg(mask));
            group->addButton(b);
            grid->addWidget(b, row, column);
            buttons_[std::size_t(row * 3 + column)] = b;
            // A click sets the mask and signals it, while setMask called from code emits nothing.
            connect(b, &QToolButton::clicked, this, [this, mask] {
                setMask(mask);
                emit maskChosen(mask);
            });
        }
    }
    grid->setColumnStretch(3, 1);
    // The control starts on the centre until the caller sets the parameter's value.
    setMask(0);
}

// The mask is stored as given, but the checked cell is decoded from it. 3 (1 | 2) reads as the
// left column, and 12 as the top row. The exclusive group unchecks the previous button.
void LVPositionControl::setMask(std::uint64_t mask) {
    mask_ = mask;
    const int column = (mask & 1) ? 0 : (mask & 2) ? 2 : 1;
    const int row = (mask & 4) ? 0 : (mask & 8) ? 2 : 1;
    button(column, row)->setChecked(true);
    // The checked cell carries a dot: a checked tool button alone is faint in some styles.
    for (QToolButton* b : buttons_)
        b->setText(b->isChecked() ? QStringLiteral("\u25CF") : QStringLiteral("\u00B7"));
}

}  // namespace lv::ui
