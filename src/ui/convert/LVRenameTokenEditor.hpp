// LVRenameTokenEditor: the settings of one rename token, edited in a small pop-up under its chip
// (LVRenamePatternField opens it when a chip is clicked, and at once when a token with settings
// is inserted). Which controls it shows follows the token's kind (LVBatchRenameToken::editor):
//   index          start number and digits, with the sequence they give ("001, 002, 003, …")
//   dates          date format and time format (each choice shows today's date in it), case
//   original name  case, leaving out the trailing number
//   find & replace the text to find, its replacement, case
//   other text     case
// Every change is reported at once (tokenChanged) with the whole edited token, and the example
// line — the token's value for the first photo, when the caller can make one — follows.
// Threads: main thread only.
#pragma once

#include <QFrame>
#include <functional>
#include <string>

#include "rename/LVBatchRenameToken.hpp"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace lv::ui {

class LVRenameTokenEditor : public QFrame {
    Q_OBJECT
  public:
    // The token's value for an example photo ("" when there is none).
    using Example = std::function<std::string(const LVBatchRenameToken&)>;

    LVRenameTokenEditor(const LVBatchRenameToken& token, Example example,
                        QWidget* parent = nullptr);

    const LVBatchRenameToken& token() const { return token_; }

    // The controls (null when the kind has none of that kind).
    QSpinBox* startField() const { return start_; }
    QSpinBox* digitsField() const { return digits_; }
    QComboBox* dateFormatPopup() const { return date_; }
    QComboBox* timeFormatPopup() const { return time_; }
    QComboBox* casePopup() const { return case_; }
    QCheckBox* trimsIndexBox() const { return trims_; }
    QLineEdit* findField() const { return find_; }
    QLineEdit* replaceField() const { return replace_; }
    QLabel* exampleLabel() const { return example_; }

    // The title of a date or time format choice: the pattern, then " (%@)" with `date` in it;
    // "None" for the empty pattern.
    static QString formatChoiceTitle(std::string_view pattern, std::int64_t dateFormat,
                                     std::int64_t timeFormat, lvp::Date date);

  signals:
    void tokenChanged(const LVBatchRenameToken& token);

  private:
    void set(std::string_view key, lvp::Value value);
    void updateExample();

    LVBatchRenameToken token_;
    Example exampleOf_;
    QSpinBox* start_ = nullptr;
    QSpinBox* digits_ = nullptr;
    QComboBox* date_ = nullptr;
    QComboBox* time_ = nullptr;
    QComboBox* case_ = nullptr;
    QCheckBox* trims_ = nullptr;
    QLineEdit* find_ = nullptr;
    QLineEdit* replace_ = nullptr;
    QLabel* sequence_ = nullptr;
    QLabel* example_ = nullptr;
};

}  // namespace lv::ui
