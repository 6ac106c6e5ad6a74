// LVPresetNameDialog: asks for a preset's name — for "Save as New Preset…" and "Rename Current
// Preset…" of both preset pop-ups. The name is checked while it is typed: a name the store would
// refuse (blank, unusable, or the name of another preset) shows the reason under the field and
// disables the confirm button, so the dialog never closes on a name that will be refused.
// Threads: main thread only.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace lv::ui {

class LVPresetNameDialog : public QDialog {
    Q_OBJECT
  public:
    // `problem` returns why a name cannot be used ("" when it can; a blank name is refused
    // without a message).
    LVPresetNameDialog(QWidget* parent, const QString& title, const std::string& name,
                       std::function<std::string(const std::string&)> problem);

    std::string name() const;
    QLineEdit* nameField() const { return field_; }
    QLabel* warningLabel() const { return warning_; }
    QPushButton* confirmButton() const { return ok_; }

  private:
    void check();

    std::function<std::string(const std::string&)> problem_;
    QLineEdit* field_;
    QLabel* warning_;
    QPushButton* ok_;
};

}  // namespace lv::ui
