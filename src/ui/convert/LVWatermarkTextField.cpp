/*
 * Edits a watermark's tokens array as a line edit plus an Insert menu of token kinds, converting
 * both ways with textForValue and valueForText. Keystrokes and menu inserts go through commit,
 * which reparses the whole text against the last value and emits valueEdited only on a real
 * change. typingStarted and typingEnded frame a run of keystrokes; a menu insert first closes any
 * open run, so it is reported as a change of its own.
 */
#include "ui/convert/LVWatermarkTextField.hpp"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <vector>

#include "convert/stages/LVWatermarkTextToken.hpp"
#include "util/Localization.hpp"

namespace lv::ui {
namespace {

QString nameOf(const LVWatermarkTextToken& token) {
    return QString::fromStdString(token.displayTokenName());
}

}  // namespace

LVWatermarkTextField::LVWatermarkTextField(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    field_ = new QLineEdit(this);
    insert_ = new QToolButton(this);
    insert_->setText(QString::fromStdString(lv::localized("Insert")));
    insert_->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(insert_);
    // Offers each kind in the range kCaptureDate to kIPTCTitle, each with empty settings.
    for (std::int32_t kind = LVWatermarkTextToken::kCaptureDate;
         kind <= LVWatermarkTextToken::kIPTCTitle; ++kind) {
        const LVWatermarkTextToken token(kind, {});
        menu->addAction(nameOf(token), this, [this, token] {
            endTyping();
            field_->insert(nameOf(token));
            commit();
        });
    }
    insert_->setMenu(menu);
    layout->addWidget(field_, 1);
    layout->addWidget(insert_);
    // textEdited fires only for a person's edits, not for setText, so setValue never opens a run
    // or emits valueEdited.
    connect(field_, &QLineEdit::textEdited, this, [this] {
        if (!typing_) {
            typing_ = true;
            emit typingStarted();
        }
        commit();
    });
    connect(field_, &QLineEdit::editingFinished, this, [this] {
        commit();
        endTyping();
    });
}

void LVWatermarkTextField::finishTyping() {
    commit();
    endTyping();
}

void LVWatermarkTextField::endTyping() {
    if (!typing_) return;
    typing_ = false;
    emit typingEnded();
}

void LVWatermarkTextField::setValue(const lvp::Value& tokens) {
    value_ = tokens;
    const QString text = textForValue(tokens);
    // setText moves the cursor to the end, so it is skipped when the text already matches, such as
    // the echo of the person's own edit.
    if (field_->text() != text) field_->setText(text);
}

void LVWatermarkTextField::commit() {
    const lvp::Value next = valueForText(field_->text(), value_);
    if (next == value_) return;
    value_ = next;
    emit valueEdited(value_);
}

QString LVWatermarkTextField::textForValue(const lvp::Value& tokens) {
    QString text;
    if (const lvp::Array* pieces = tokens.array()) {
        for (const lvp::Value& piece : *pieces) {
            if (const std::string* s = piece.string())
                text += QString::fromStdString(*s);
            else if (auto token = LVWatermarkTextToken::fromValue(piece))
                text += nameOf(*token);
        }
    }
    return text;
}

lvp::Value LVWatermarkTextField::valueForText(const QString& text, const lvp::Value& previous) {
    // Known tokens: those already in the text (with their settings) first, then every kind.
    std::vector<LVWatermarkTextToken> known;
    if (const lvp::Array* pieces = previous.array())
        for (const lvp::Value& piece : *pieces)
            if (auto token = LVWatermarkTextToken::fromValue(piece)) known.push_back(*token);
    for (std::int32_t kind = LVWatermarkTextToken::kCaptureDate;
         kind <= LVWatermarkTextToken::kIPTCTitle; ++kind)
        known.emplace_back(kind, lvp::Dictionary{});

    lvp::Array out;
    QString literal;
    auto flush = [&] {
        if (!literal.isEmpty()) out.emplace_back(literal.toStdString());
        literal.clear();
    };
    // Token names are tried only where a '<' starts; other characters gather into a literal. "Hi
    // <Capture Date>!" becomes ["Hi ", the token's dictionary, "!"], and empty text gives an empty
    // array.
    for (qsizetype i = 0; i < text.size();) {
        const LVWatermarkTextToken* match = nullptr;
        if (text[i] == QLatin1Char('<'))
            for (const LVWatermarkTextToken& token : known)
                if (const QString name = nameOf(token);
                    !name.isEmpty() && text.mid(i).startsWith(name)) {
                    match = &token;
                    break;
                }
        if (match) {
            flush();
            out.push_back(match->dictionaryRepresentation());
            i += nameOf(*match).size();
        } else {
            literal += text[i++];
        }
    }
    flush();
    return lvp::Value(std::move(out));
}

}  // namespace lv::ui
