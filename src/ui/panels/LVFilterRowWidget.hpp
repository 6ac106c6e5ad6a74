// LVFilterRowWidget: one row of the filter bar — property menu, comparison menu and the value
// controls of the property's row template — and the row values (LVFilterRowValues) it stands for.
//
// Threads: main thread only.
#pragma once

#include <QWidget>
#include <optional>

#include "library/LVFilterProperty.hpp"
#include "library/LVPredicate.hpp"

class QComboBox;
class QDateEdit;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QToolButton;

class LVFilterRowWidget : public QWidget {
    Q_OBJECT

  public:
    explicit LVFilterRowWidget(QWidget* parent = nullptr);

    const LVFilterProperty& property() const { return *property_; }
    // Shows the row of the property with that filter key; false for an unknown key.
    bool setPropertyKey(std::string_view key);
    LVFilterRowValues values() const;
    // The row's predicate (nullopt: the row gives none and is left out). A row whose value is no
    // valid regular expression or like pattern gives none either: it is marked (problemMark(),
    // with the reason as its tooltip) instead of hiding every photo.
    std::optional<LVPredicate> predicate() const;
    // Why the row cannot work as written; nullopt when it can.
    std::optional<std::string> problem() const;
    QLabel* problemMark() const { return problemMark_; }

    QComboBox* propertyMenu() const { return propertyMenu_; }
    QComboBox* operatorMenu() const { return operatorMenu_; }
    // The value controls present for the current template (null when absent).
    QLineEdit* textField() const { return text_; }
    QComboBox* valueMenu() const { return valueMenu_; }
    QComboBox* unitMenu() const { return unitMenu_; }
    QDateEdit* dateField() const { return date_; }

  signals:
    void changed();
    void addRequested();
    void removeRequested();

  private:
    void rebuildValueControls();
    void updateDateControls();
    void updateProblemMark();

    const LVFilterProperty* property_ = nullptr;
    QComboBox* propertyMenu_;
    QComboBox* operatorMenu_;
    QHBoxLayout* valueLayout_;
    QLineEdit* text_ = nullptr;
    QComboBox* valueMenu_ = nullptr;
    QComboBox* unitMenu_ = nullptr;
    QDateEdit* date_ = nullptr;
    QLabel* problemMark_;
    QToolButton* removeButton_;
    QToolButton* addButton_;
};
