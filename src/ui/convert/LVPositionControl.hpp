// LVPositionControl: the 3 × 3 position control of position masks (a crop's anchor, where a
// watermark goes): nine buttons in the photo's grid, one of them checked. The left, middle and
// right columns stand for the bits 1, 0 and 2, the top, middle and bottom rows for 4, 0 and 8.
// Each button's tooltip is the position's title from the parameter's modes.
// Threads: main thread only.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>

class QToolButton;
struct LVStageParameter;

namespace lv::ui {

class LVPositionControl : public QWidget {
    Q_OBJECT
  public:
    explicit LVPositionControl(const LVStageParameter& parameter, QWidget* parent = nullptr);

    // Checks the button of `mask` (a mask with both bits of an axis reads as left or top, as the
    // placement does).
    void setMask(std::uint64_t mask);
    std::uint64_t mask() const { return mask_; }
    // The button of column 0…2 and row 0…2.
    QToolButton* button(int column, int row) const {
        return buttons_[std::size_t(row * 3 + column)];
    }
    static std::uint64_t maskForCell(int column, int row);

  signals:
    // The user checked the button of `mask`.
    void maskChosen(std::uint64_t mask);

  private:
    std::array<QToolButton*, 9> buttons_{};
    std::uint64_t mask_ = 0;
};

}  // namespace lv::ui
