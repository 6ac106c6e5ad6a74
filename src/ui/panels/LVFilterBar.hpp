// LVFilterBar: the filter rows above the browser. Each row picks a photo property, a comparison
// and a value — a text field, a unit, a menu of constants or a date choice, as the property's row
// template asks (LVFilterProperty) — and the rows combine into one predicate (all or any of them)
// that the photo list filters the shown groups with.
//
// A new bar has one row. Every edit rebuilds the predicate from all rows and emits
// predicateChanged(); removing the last row closes the bar (closeRequested()), which removes the
// filter. A row left half-filled never hides photos (its template gives constant true).
//
// Threads: main thread only.
#pragma once

#include <QWidget>
#include <optional>
#include <vector>

#include "library/LVPredicate.hpp"
#include "library/LVPredicateRowTemplate.hpp"

class QComboBox;
class QVBoxLayout;
class LVFilterRowWidget;

class LVFilterBar : public QWidget {
    Q_OBJECT

  public:
    explicit LVFilterBar(QWidget* parent = nullptr);

    // The combined predicate of all rows (constant true when no row gives one).
    LVPredicate predicate() const;
    bool matchesAll() const;
    void setMatchesAll(bool all);

    int numberOfRows() const { return static_cast<int>(rows_.size()); }
    LVFilterRowWidget* rowAt(int index) const;
    // Adds a row after `after` (at the end for -1), showing the first property.
    LVFilterRowWidget* addRow(int after = -1);
    void removeRow(int index);

  signals:
    void predicateChanged();
    // The last row was removed: the bar should go and the filter with it.
    void closeRequested();

  private:
    void rowsChanged();

    QComboBox* matchMenu_;
    QVBoxLayout* rowsLayout_;
    std::vector<LVFilterRowWidget*> rows_;
};
