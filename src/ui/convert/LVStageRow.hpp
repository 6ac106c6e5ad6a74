// LVStageRow: one row of the action list — a header with the stage's name and its controls
// (collapse, reset for resettable kinds, active, remove) over the stage's generated editor, hidden
// while the stage is collapsed. The header is also the handle rows are dragged by.
//
// Keyboard: the header's controls take the focus; with it among them, Alt+Up and Alt+Down move
// the action, and the Menu key, Shift+F10 or a right click open the header's menu (move up, move
// down, duplicate, reset, turn on or off, remove). Assistive technology sees the row as a group
// named after the stage (LVActionListAccessible), its controls each named.
// Ownership: shares the stage. Threads: main thread only.
#pragma once

#include <QWidget>
#include <memory>
#include <vector>

#include "platform/foundation/ObserverToken.hpp"
#include "ui/convert/LVActionListRules.hpp"

class LVConvertStage;
class QCheckBox;
class QLabel;
class QToolButton;

namespace lv::ui {

class LVStageEditor;

class LVStageRow : public QWidget {
    Q_OBJECT
  public:
    explicit LVStageRow(std::shared_ptr<LVConvertStage> stage, QWidget* parent = nullptr);
    ~LVStageRow() override;

    const std::shared_ptr<LVConvertStage>& stage() const { return stage_; }
    LVStageEditor* editor() const { return editor_; }
    QWidget* header() const { return header_; }
    QToolButton* collapseButton() const { return collapse_; }
    QToolButton* resetButton() const { return reset_; }
    QCheckBox* activityButton() const { return active_; }
    QToolButton* closeButton() const { return close_; }

  signals:
    // A header control other than collapse was used.
    void actionRequested(LVConvertStage* stage, lv::ui::LVStageAction action);
    // A drag of this row started at the header (the list runs it).
    void dragStarted(LVStageRow* row);
    // The keyboard's moves (-1 up, +1 down) and the menu's Duplicate.
    void moveRequested(LVStageRow* row, int delta);
    void duplicateRequested(LVStageRow* row);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void showFlags();
    void showMenu(const QPoint& globalPosition);

    std::shared_ptr<LVConvertStage> stage_;
    QWidget* header_;
    QToolButton* collapse_;
    QLabel* title_;
    QToolButton* reset_;
    QCheckBox* active_;
    QToolButton* close_;
    LVStageEditor* editor_;
    std::vector<lvp::ObserverToken> observers_;
    QPoint pressAt_;
    bool pressed_ = false;
};

}  // namespace lv::ui
