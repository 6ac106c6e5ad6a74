// The settings pop-up of one rename token.
#include "ui/convert/LVRenameTokenEditor.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include "util/Dates.hpp"
#include "util/Localization.hpp"

namespace lv::ui {
namespace {

// Builds the QString from the view's exact pointer and length, so a view that is not
// null-terminated is still read correctly.
QString q(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

QString localizedQ(std::string_view english) {
    return q(lv::localized(english));
}

// Large enough for any counter a folder of photos needs, small enough for a spin box.
constexpr int kLargestStart = 999'999'999;
// Upper bound of the digits spin box; a stored digit count above it is shown clamped to it when
// the pop-up opens.
constexpr int kMostDigits = 12;

}  // namespace

QString LVRenameTokenEditor::formatChoiceTitle(std::string_view pattern, std::int64_t dateFormat,
                                               std::int64_t timeFormat, lvp::Date date) {
    // The empty pattern is the "None" choice, with no sample date after it.
    if (pattern.empty()) return localizedQ("None");
    // The sample date is rendered with the choice's own index for its kind and 0 for the other
    // kind, so each item shows its own format applied to `date`.
    return q(lv::formatText(lv::localized("%@ (%@)"),
                            {pattern, lv::stringFromDate(date, dateFormat, timeFormat)}));
}

LVRenameTokenEditor::LVRenameTokenEditor(const LVBatchRenameToken& token, Example example,
                                         QWidget* parent)
    : QFrame(parent, Qt::Popup), token_(token), exampleOf_(std::move(example)) {
    setObjectName("LVRenameTokenEditor");
    setFrameShape(QFrame::StyledPanel);
    // Closing the pop-up (Return in a find or replace field, or a click outside a Qt::Popup)
    // deletes it, so a QPointer holding it then reads null.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* form = new QFormLayout(this);
    auto* title = new QLabel(q(token_.displayTokenDescription()), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    form->addRow(title);

    // Each kind adds its rows in separate ifs rather than an else chain, so a kind can add rows
    // here and then get the shared case row further down.
    const LVBatchRenameTokenEditor kind = token_.editor();
    if (kind == LVBatchRenameTokenEditor::Index) {
        start_ = new QSpinBox(this);
        start_->setObjectName("startIndex");
        start_->setRange(0, kLargestStart);
        // A stored start outside 0…999,999,999 is shown clamped. For example, -5 shows as 0. The
        // token keeps its stored value until the user edits the field.
        start_->setValue(int(std::clamp<std::int64_t>(token_.integerSetting(kLVRenameStartIndexKey),
                                                      0, kLargestStart)));
        digits_ = new QSpinBox(this);
        digits_->setObjectName("numberOfDigits");
        digits_->setRange(0, kMostDigits);
        // At 0 the spin box shows "As needed" instead of the number.
        digits_->setSpecialValueText(localizedQ("As needed"));
        digits_->setValue(int(std::clamp<std::int64_t>(
            token_.integerSetting(kLVRenameNumberOfDigitsKey), 0, kMostDigits)));
        sequence_ = new QLabel(this);
        // Disabled only to grey the preview text; the user never edits it.
        sequence_->setEnabled(false);
        form->addRow(localizedQ("Start at:"), start_);
        form->addRow(localizedQ("Digits:"), digits_);
        form->addRow(localizedQ("Numbers:"), sequence_);
        // The signals are connected only after the initial values are set, so filling the controls
        // emits no tokenChanged.
        connect(start_, &QSpinBox::valueChanged, this,
                [this](int v) { set(kLVRenameStartIndexKey, lvp::Value(std::int64_t(v))); });
        connect(digits_, &QSpinBox::valueChanged, this,
                [this](int v) { set(kLVRenameNumberOfDigitsKey, lvp::Value(std::int64_t(v))); });
    }
    if (kind == LVBatchRenameTokenEditor::Date) {
        // One timestamp is used for all titles, so every date and time choice shows the same
        // moment.
        const lvp::Date now = lvp::Date::now();
        date_ = new QComboBox(this);
        date_->setObjectName("dateFormat");
        const auto dates = lv::dateFormats();
        for (std::size_t i = 0; i < dates.size(); ++i)
            date_->addItem(formatChoiceTitle(dates[i], std::int64_t(i), 0, now), int(i));
        time_ = new QComboBox(this);
        time_->setObjectName("timeFormat");
        const auto times = lv::timeFormats();
        for (std::size_t i = 0; i < times.size(); ++i)
            time_->addItem(formatChoiceTitle(times[i], 0, std::int64_t(i), now), int(i));
        // A stored ID that is not among the items makes findData return -1, and the box then shows
        // no selection. The case pop-up below falls back to its first item instead.
        date_->setCurrentIndex(
            date_->findData(int(token_.integerSetting(kLVRenameDateFormatIDKey))));
        time_->setCurrentIndex(
            time_->findData(int(token_.integerSetting(kLVRenameTimeFormatIDKey))));
        form->addRow(localizedQ("Date:"), date_);
        form->addRow(localizedQ("Time:"), time_);
        // activated fires only on a user's choice, not on the setCurrentIndex calls above, so
        // selecting the stored format writes nothing.
        connect(date_, &QComboBox::activated, this, [this] {
            set(kLVRenameDateFormatIDKey, lvp::Value(std::int64_t(date_->currentData().toInt())));
        });
        connect(time_, &QComboBox::activated, this, [this] {
            set(kLVRenameTimeFormatIDKey, lvp::Value(std::int64_t(time_->currentData().toInt())));
        });
    }
    if (kind == LVBatchRenameTokenEditor::FindReplace) {
        find_ = new QLineEdit(q(token_.stringSetting(kLVRenameFindStringKey).value_or("")), this);
        find_->setObjectName("find");
        replace_ =
            new QLineEdit(q(token_.stringSetting(kLVRenameReplaceStringKey).value_or("")), this);
        replace_->setObjectName("replace");
        form->addRow(localizedQ("Find:"), find_);
        form->addRow(localizedQ("Replace with:"), replace_);
        // textEdited fires on typing but not on setText, and every keystroke emits a whole new
        // token.
        connect(find_, &QLineEdit::textEdited, this, [this](const QString& text) {
            set(kLVRenameFindStringKey, lvp::Value(text.toStdString()));
        });
        connect(replace_, &QLineEdit::textEdited, this, [this](const QString& text) {
            set(kLVRenameReplaceStringKey, lvp::Value(text.toStdString()));
        });
        // Return confirms the text typed: the pop-up is done.
        connect(find_, &QLineEdit::returnPressed, this, &QWidget::close);
        connect(replace_, &QLineEdit::returnPressed, this, &QWidget::close);
    }
    if (kind == LVBatchRenameTokenEditor::OriginalName) {
        trims_ = new QCheckBox(localizedQ("Leave out the number at the end"), this);
        trims_->setObjectName("trimsIndex");
        trims_->setChecked(token_.boolSetting(kLVRenameFilenameTrimsIndexKey));
        form->addRow(trims_);
        connect(trims_, &QCheckBox::toggled, this,
                [this](bool on) { set(kLVRenameFilenameTrimsIndexKey, lvp::Value(on)); });
    }
    // Every kind except the index kind also gets the case choice.
    if (kind == LVBatchRenameTokenEditor::Date || kind == LVBatchRenameTokenEditor::OriginalName ||
        kind == LVBatchRenameTokenEditor::FindReplace ||
        kind == LVBatchRenameTokenEditor::ChangeCase) {
        case_ = new QComboBox(this);
        case_->setObjectName("caseKind");
        case_->addItem(localizedQ("Unchanged"), int(LVRenameCaseUnchanged));
        case_->addItem(localizedQ("UPPER CASE"), int(LVRenameCaseUpper));
        case_->addItem(localizedQ("lower case"), int(LVRenameCaseLower));
        case_->addItem(localizedQ("Capitalized"), int(LVRenameCaseCapitalized));
        const int at = case_->findData(int(token_.integerSetting(kLVRenameCaseKindKey)));
        // An unknown stored case kind is shown as the first item, Unchanged.
        case_->setCurrentIndex(at < 0 ? 0 : at);
        form->addRow(localizedQ("Case:"), case_);
        connect(case_, &QComboBox::activated, this, [this] {
            set(kLVRenameCaseKindKey, lvp::Value(std::int64_t(case_->currentData().toInt())));
        });
    }
    example_ = new QLabel(this);
    example_->setObjectName("example");
    // Plain text, so an example name containing markup characters is shown literally.
    example_->setTextFormat(Qt::PlainText);
    example_->setEnabled(false);
    form->addRow(example_);
    updateExample();
}

void LVRenameTokenEditor::set(std::string_view key, lvp::Value value) {
    // Writes into the pop-up's own copy of the token. Callers see the change only through
    // tokenChanged, which is emitted after the example has been refreshed.
    token_.settings().set(std::string(key), std::move(value));
    updateExample();
    emit tokenChanged(token_);
}

void LVRenameTokenEditor::updateExample() {
    // sequence_ exists only for the index kind.
    if (sequence_) {
        const std::int64_t start = token_.integerSetting(kLVRenameStartIndexKey);
        const std::int64_t digits = token_.integerSetting(kLVRenameNumberOfDigitsKey);
        QStringList numbers;
        // Shows start, start+1 and start+2, each formatted by indexString with the digits setting,
        // followed by an ellipsis.
        for (std::int64_t i = 0; i < 3; ++i)
            numbers << q(LVBatchRenameToken::indexString(start + i, digits));
        sequence_->setText(numbers.join(QStringLiteral(", ")) + QStringLiteral(", …"));
    }
    // With no provider, or when the provider returns "", the example line is hidden instead of
    // showing an empty label.
    const std::string example = exampleOf_ ? exampleOf_(token_) : std::string();
    example_->setText(example.empty()
                          ? QString()
                          : q(lv::formatText(lv::localized("First photo: %@"), {example})));
    example_->setVisible(!example.empty());
}

}  // namespace lv::ui
