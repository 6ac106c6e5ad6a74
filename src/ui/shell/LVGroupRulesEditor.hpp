// LVGroupRulesEditor: the rule rows of one grouping preset — a group-by menu per row, a date
// component menu on Time Range rows, and buttons that add a File Type rule after a row or remove
// the row (not the last one). Every edit is handed to `onEdited` with the whole edited preset; the
// editor keeps no store of its own.
#pragma once

#include <QWidget>
#include <functional>

#include "library/LVGroupRulePreset.hpp"

class QComboBox;
class QToolButton;
class QVBoxLayout;

class LVGroupRulesEditor : public QWidget {
    Q_OBJECT
  public:
    explicit LVGroupRulesEditor(QWidget* parent = nullptr);

    void setPreset(const LVGroupRulePreset& preset);
    const LVGroupRulePreset& preset() const { return preset_; }

    std::function<void(const LVGroupRulePreset&)> onEdited;

    // The row's controls, for tests and accessibility.
    int numberOfRows() const { return int(rows_.size()); }
    QComboBox* groupByMenu(int row) const { return rows_.at(std::size_t(row)).groupBy; }
    QComboBox* timeRangeMenu(int row) const { return rows_.at(std::size_t(row)).timeRange; }
    QToolButton* addButton(int row) const { return rows_.at(std::size_t(row)).add; }
    QToolButton* removeButton(int row) const { return rows_.at(std::size_t(row)).remove; }

  private:
    struct Row {
        QWidget* widget;
        QComboBox* groupBy;
        QComboBox* timeRange;
        QToolButton* add;
        QToolButton* remove;
    };
    void rebuild();
    void edited();

    LVGroupRulePreset preset_;
    QVBoxLayout* rowsLayout_;
    std::vector<Row> rows_;
};
