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
    // The row's predicate (nullopt: the row gives none and is left out).
    std::optional<LVPredicate> predicate() const;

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

    const LVFilterProperty* property_ = nullptr;
    QComboBox* propertyMenu_;
    QComboBox* operatorMenu_;
    QHBoxLayout* valueLayout_;
    QLineEdit* text_ = nullptr;
    QComboBox* valueMenu_ = nullptr;
    QComboBox* unitMenu_ = nullptr;
    QDateEdit* date_ = nullptr;
    QToolButton* removeButton_;
    QToolButton* addButton_;
};
