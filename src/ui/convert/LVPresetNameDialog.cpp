// The preset name dialog, checking the name as it is typed.
#include "ui/convert/LVPresetNameDialog.hpp"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "util/Localization.hpp"

namespace lv::ui {

// problem_ may be empty. When set, it returns a message for a name that is not allowed, or an
// empty string when the name is fine.
LVPresetNameDialog::LVPresetNameDialog(QWidget* parent, const QString& title,
                                       const std::string& name,
                                       std::function<std::string(const std::string&)> problem)
    : QDialog(parent), problem_(std::move(problem)) {
    setObjectName("LVPresetNameDialog");
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    auto* label = new QLabel(QString::fromStdString(lv::localized("Preset name:")), this);
    field_ = new QLineEdit(QString::fromStdString(name), this);
    // The whole starting name is selected, so typing replaces it.
    field_->selectAll();
    label->setBuddy(field_);
    warning_ = new QLabel(this);
    // Plain text keeps any markup in a returned message from being rendered.
    warning_->setTextFormat(Qt::PlainText);
    warning_->setWordWrap(true);
    warning_->setForegroundRole(QPalette::Highlight);
    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QString::fromStdString(lv::localized("OK")),
                             QDialogButtonBox::AcceptRole);
    buttons->addButton(QString::fromStdString(lv::localized("Cancel")),
                       QDialogButtonBox::RejectRole);
    ok_->setDefault(true);
    // Accepts only while OK is enabled, so an empty or rejected name never closes the dialog as
    // accepted.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (ok_->isEnabled()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(field_, &QLineEdit::textChanged, this, &LVPresetNameDialog::check);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(field_);
    layout->addWidget(warning_);
    layout->addWidget(buttons);
    setMinimumWidth(360);
    // Sets the OK button and the warning for the starting name before anything is typed.
    check();
}

std::string LVPresetNameDialog::name() const {
    return field_->text().toStdString();
}

void LVPresetNameDialog::check() {
    const std::string typed = name();
    // Whitespace-only text counts as blank: OK is disabled with no warning shown, and problem_ is
    // not asked.
    const bool blank = field_->text().trimmed().isEmpty();
    // problem_ receives the text as typed, without trimming.
    const std::string problem = blank ? std::string() : problem_ ? problem_(typed) : std::string();
    warning_->setText(QString::fromStdString(problem));
    warning_->setVisible(!problem.empty());
    ok_->setEnabled(!blank && problem.empty());
}

}  // namespace lv::ui
