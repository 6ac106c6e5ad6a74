// LVWatermarkTextField: the text of a text watermark — literal text with metadata tokens between
// it. Tokens show as their display names ("<Capture Date>") in the field and are inserted from the
// token menu; typing edits the literal text around them. The value is the stage's "tokens" array
// (strings and token dictionaries). Every keystroke reports the new value, so that the preview
// follows the typing; typingStarted and typingEnded frame a run of typing (ended by Return or
// leaving the field), which the editor records as one undo step.
// Threads: main thread only.
#pragma once

#include <QWidget>

#include "platform/value/Value.hpp"

class QLineEdit;
class QToolButton;

namespace lv::ui {

class LVWatermarkTextField : public QWidget {
    Q_OBJECT
  public:
    explicit LVWatermarkTextField(QWidget* parent = nullptr);

    void setValue(const lvp::Value& tokens);
    const lvp::Value& value() const { return value_; }
    QLineEdit* lineEdit() const { return field_; }

    // The field's text for a tokens array, and the array read back from a text: a token's display
    // name becomes that token again (keeping its settings when it was in `previous`).
    static QString textForValue(const lvp::Value& tokens);
    static lvp::Value valueForText(const QString& text, const lvp::Value& previous);

    // Ends a run of typing now (typingEnded), as Return or leaving the field would; the field
    // keeps the focus.
    void finishTyping();

  signals:
    void valueEdited(const lvp::Value& tokens);
    void typingStarted();
    void typingEnded();

  private:
    void commit();
    void endTyping();

    QLineEdit* field_;
    QToolButton* insert_;
    lvp::Value value_;
    bool typing_ = false;
};

}  // namespace lv::ui
