// One filter row: its menus, its value controls per template and the values they hold.
#include "ui/panels/LVFilterRowWidget.hpp"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>
#include <array>
#include <span>

#include "library/LVPredicateRowTemplate.hpp"
#include "ui/common/Accessibility.hpp"
#include "util/Localization.hpp"

namespace {

// Looks up the localized form of an English string and turns it into a QString for menus, tooltips
// and labels.
QString text(std::string_view english) {
    return QString::fromStdString(lv::localized(english));
}

// A menu entry: its English title, shown localized, and a tag stored as item data and read back as
// a 64-bit integer.
struct Choice {
    std::string_view title;
    std::int64_t tag;
};

// The units of an "in the last" date row (the property table holds the other menus).
constexpr std::array<Choice, 4> kDateUnits{{{"days", kLVDateRowDays},
                                            {"weeks", kLVDateRowWeeks},
                                            {"months", kLVDateRowMonths},
                                            {"years", kLVDateRowYears}}};

// Items are added in table order, so a menu position is also the index of its entry.
template <std::size_t N>
void fill(QComboBox* menu, const std::array<Choice, N>& choices) {
    for (const Choice& c : choices)
        menu->addItem(text(c.title), QVariant::fromValue<qint64>(c.tag));
}

// values() depends on this order: for ConstantNumber rows it maps the menu position straight back
// to the constant at that index.
void fill(QComboBox* menu, std::span<const LVFilterConstant> constants) {
    for (const LVFilterConstant& c : constants) {
        menu->addItem(text(c.title), QVariant::fromValue<qint64>(c.tag));
    }
}

// These kinds take their value as typed text in one line edit; every other kind gets a value menu.
bool isTextTemplate(LVRowTemplateKind kind) {
    return kind == LVRowTemplateKind::AvoidEmptyString || kind == LVRowTemplateKind::ParentFolder ||
           kind == LVRowTemplateKind::Keywords || kind == LVRowTemplateKind::Number ||
           kind == LVRowTemplateKind::FileSize;
}

}  // namespace

LVFilterRowWidget::LVFilterRowWidget(QWidget* parent)
    : QWidget(parent),
      propertyMenu_(new QComboBox),
      operatorMenu_(new QComboBox),
      valueLayout_(new QHBoxLayout),
      problemMark_(new QLabel),
      removeButton_(new QToolButton),
      addButton_(new QToolButton) {
    // Menus as wide as their longest item, whichever property they show now ("is greater than
    // or equal to" after "contains").
    for (QComboBox* menu : {propertyMenu_, operatorMenu_})
        menu->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The warning icon is sized to the style's small icon size so it sits level with the menus.
    const int iconSize = style()->pixelMetric(QStyle::PM_SmallIconSize);
    problemMark_->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(iconSize, iconSize));
    // Hidden until updateProblemMark() finds a reason.
    problemMark_->setVisible(false);
    for (const LVFilterProperty& p : LVFilterProperty::all()) {
        // Each item carries its property key as data; setPropertyKey finds the item again by that
        // key and the index handler reads it back.
        propertyMenu_->addItem(text(p.title), QString::fromUtf8(p.key.data(), p.key.size()));
    }
    removeButton_->setIcon(QIcon::fromTheme("list-remove"));
    // The text is the fallback shown when the icon theme has no such icon.
    removeButton_->setText(QStringLiteral("−"));
    removeButton_->setToolTip(text("Remove this condition"));
    addButton_->setIcon(QIcon::fromTheme("list-add"));
    addButton_->setText(QStringLiteral("+"));
    addButton_->setToolTip(text("Add a condition"));
    valueLayout_->setContentsMargins(0, 0, 0, 0);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(propertyMenu_);
    layout->addWidget(operatorMenu_);
    layout->addLayout(valueLayout_, 1);
    layout->addWidget(problemMark_);
    layout->addWidget(removeButton_);
    layout->addWidget(addButton_);

    // A choice made in the menu rebuilds the row for the new property; setPropertyKey blocks this
    // menu while it sets the index, so it does not re-enter this handler.
    connect(propertyMenu_, &QComboBox::currentIndexChanged, this, [this](int position) {
        setPropertyKey(propertyMenu_->itemData(position).toString().toStdString());
        emit changed();
    });
    connect(operatorMenu_, &QComboBox::currentIndexChanged, this, &LVFilterRowWidget::changed);
    connect(removeButton_, &QToolButton::clicked, this, &LVFilterRowWidget::removeRequested);
    connect(addButton_, &QToolButton::clicked, this, &LVFilterRowWidget::addRequested);
    // Every change, whatever control it came from, also refreshes the problem mark.
    connect(this, &LVFilterRowWidget::changed, this, &LVFilterRowWidget::updateProblemMark);
    // property_ is still null here, so this call always builds the operator menu and value
    // controls.
    setPropertyKey(LVFilterProperty::all().front().key);
}

bool LVFilterRowWidget::setPropertyKey(std::string_view key) {
    const LVFilterProperty* property = LVFilterProperty::propertyForKey(key);
    // An unknown key leaves the row exactly as it was.
    if (property == nullptr) return false;
    // Picking the property already shown keeps the typed value and menu choices instead of
    // rebuilding them.
    if (property == property_) return true;
    property_ = property;
    {
        // Blocked so that selecting the item programmatically neither emits changed nor calls back
        // into this method.
        const QSignalBlocker block(propertyMenu_);
        propertyMenu_->setCurrentIndex(
            propertyMenu_->findData(QString::fromUtf8(key.data(), key.size())));
    }
    {
        // Blocking stops clear() and each addItem from emitting a change; the caller emits one
        // changed afterwards when needed.
        const QSignalBlocker block(operatorMenu_);
        operatorMenu_->clear();
        // The operator code itself is the item data, read back as an int by values().
        for (std::int32_t op : property_->operators) {
            operatorMenu_->addItem(text(LVPredicateOperatorTitle(op)), op);
        }
        // Date rows say their comparison in the kind menu ("is in the last", "is before"): a
        // lone "is" before it would read "is is before".
        operatorMenu_->setVisible(property_->templateKind != LVRowTemplateKind::Date);
    }
    // Runs after property_ is set, since the controls it builds depend on the new template kind.
    rebuildValueControls();
    return true;
}

void LVFilterRowWidget::rebuildValueControls() {
    // Old value controls go first; a Date row's stretch has no widget, and deleting null is
    // harmless.
    while (QLayoutItem* item = valueLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The pointers are reset so values() and updateProblemMark() only see controls that exist for
    // the new template.
    text_ = nullptr;
    valueMenu_ = unitMenu_ = nullptr;
    date_ = nullptr;
    const LVRowTemplateKind kind = property_->templateKind;
    if (isTextTemplate(kind)) {
        text_ = new QLineEdit;
        text_->setClearButtonEnabled(true);
        text_->setAccessibleName(QString::fromStdString(lv::localized("Value")));
        lv::ui::nameClearButton(text_);
        valueLayout_->addWidget(text_, 1);
        connect(text_, &QLineEdit::textChanged, this, &LVFilterRowWidget::changed);
        if (kind == LVRowTemplateKind::FileSize) {
            unitMenu_ = new QComboBox;
            unitMenu_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
            fill(unitMenu_, property_->constants);
            // findData gives -1 when no constant carries this tag, and the unit menu then starts
            // with no current item.
            unitMenu_->setCurrentIndex(unitMenu_->findData(QVariant::fromValue<qint64>(2)));  // MB
            valueLayout_->addWidget(unitMenu_);
            connect(unitMenu_, &QComboBox::currentIndexChanged, this, &LVFilterRowWidget::changed);
        }
        return;
    }
    valueMenu_ = new QComboBox;
    valueMenu_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // A Date row's menu gets no stretch, leaving the spare width to its number and date fields.
    valueLayout_->addWidget(valueMenu_, kind == LVRowTemplateKind::Date ? 0 : 1);
    if (kind == LVRowTemplateKind::Date) {
        fill(valueMenu_, property_->constants);
        // Kind 0 takes a number and a unit, kinds 1–3 a date; the others nothing more.
        text_ = new QLineEdit;
        // Only a placeholder: an empty field still gives empty text to values().
        text_->setPlaceholderText(QStringLiteral("1"));
        text_->setAccessibleName(QString::fromStdString(lv::localized("Number")));
        unitMenu_ = new QComboBox;
        unitMenu_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        fill(unitMenu_, kDateUnits);
        date_ = new QDateEdit(QDate::currentDate());
        date_->setAccessibleName(QString::fromStdString(lv::localized("Date")));
        date_->setCalendarPopup(true);
        // The locale's short form, but with the whole year: photos span more than a century.
        QString format = QLocale().dateFormat(QLocale::ShortFormat);
        if (!format.contains(QStringLiteral("yyyy")))
            format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
        date_->setDisplayFormat(format);
        valueLayout_->addWidget(text_, 1);
        valueLayout_->addWidget(unitMenu_);
        valueLayout_->addWidget(date_, 1);
        connect(text_, &QLineEdit::textChanged, this, &LVFilterRowWidget::changed);
        connect(unitMenu_, &QComboBox::currentIndexChanged, this, &LVFilterRowWidget::changed);
        connect(date_, &QDateEdit::dateChanged, this, &LVFilterRowWidget::changed);
        // The visible controls follow the new kind before changed is emitted, so listeners see the
        // row already laid out for it.
        connect(valueMenu_, &QComboBox::currentIndexChanged, this, [this] {
            updateDateControls();
            emit changed();
        });
        // Sets the visibility for the first kind before the row is first shown.
        updateDateControls();
        // Keeps the controls packed to the left when some are hidden.
        valueLayout_->addStretch();
        return;
    }
    fill(valueMenu_, property_->constants);
    // The remaining kinds need nothing beyond the constant menu.
    connect(valueMenu_, &QComboBox::currentIndexChanged, this, &LVFilterRowWidget::changed);
}

void LVFilterRowWidget::updateDateControls() {
    // Only reachable for Date rows: it is connected and called only where the Date controls were
    // just built.
    const auto kind = valueMenu_->currentData().toLongLong();
    // Hidden controls keep their values and still feed values(); only their visibility follows the
    // kind.
    text_->setVisible(kind == kLVDateRowInLast);
    unitMenu_->setVisible(kind == kLVDateRowInLast);
    date_->setVisible(kind == kLVDateRowOn || kind == kLVDateRowBefore || kind == kLVDateRowAfter);
}

LVFilterRowValues LVFilterRowWidget::values() const {
    LVFilterRowValues row;
    // The first fields come from the property table; text, unit, tag and date are set only where
    // their control exists and otherwise keep their defaults.
    row.key = std::string(property_->key);
    // For Date rows the operator menu is hidden but still filled, so this is whichever operator is
    // current there.
    row.operatorType = operatorMenu_->currentData().toInt();
    row.modifier = property_->modifier;
    row.options = property_->options;
    if (text_ != nullptr) row.text = text_->text().toStdString();
    if (unitMenu_ != nullptr) row.unit = unitMenu_->currentData().toLongLong();
    if (valueMenu_ != nullptr) {
        row.tag = valueMenu_->currentData().toLongLong();
        if (property_->templateKind == LVRowTemplateKind::ConstantNumber) {
            // The chosen constant's text, as the command line's rows carry it.
            const int position = valueMenu_->currentIndex();
            const auto constants = property_->constants;
            if (position >= 0 && static_cast<std::size_t>(position) < constants.size()) {
                const LVFilterConstant& c = constants[static_cast<std::size_t>(position)];
                row.text = std::string(c.name);
            }
        }
    }
    if (date_ != nullptr) {
        // The chosen day in the local time zone: its start, or for "after" its last instant, so
        // that the day itself is not after it.
        const QDate day = date_->date();
        // Example: for "after" 5 March the instant is the last moment of 5 March, so a photo from
        // that day is not after it; every other kind uses the day's first moment.
        const QDateTime instant = row.tag == kLVDateRowAfter ? day.endOfDay() : day.startOfDay();
        // Milliseconds since the epoch divided by 1000 gives seconds, keeping the fraction.
        row.date =
            lvp::Date::fromUnixSeconds(static_cast<double>(instant.toMSecsSinceEpoch()) / 1000.0);
    }
    return row;
}

std::optional<LVPredicate> LVFilterRowWidget::predicate() const {
    std::optional<LVPredicate> p =
        LVPredicateRowTemplate::predicate(property_->templateKind, values());
    // A row that cannot work as written (a broken pattern) is marked and left out, not run to
    // match nothing.
    if (p && p->problem()) return std::nullopt;
    return p;
}

std::optional<std::string> LVFilterRowWidget::problem() const {
    const std::optional<LVPredicate> p =
        LVPredicateRowTemplate::predicate(property_->templateKind, values());
    return p ? p->problem() : std::nullopt;
}

void LVFilterRowWidget::updateProblemMark() {
    const std::optional<std::string> reason = problem();
    // An empty tooltip clears the reason left by an earlier edit.
    const QString tip = reason ? QString::fromStdString(*reason) : QString();
    problemMark_->setToolTip(tip);
    problemMark_->setVisible(reason.has_value());
    if (text_ != nullptr) {
        text_->setToolTip(tip);
        // The field itself shows it too: the mark alone is easy to miss in a long row.
        QPalette palette;  // inherited, unless marked
        if (reason) {
            palette = text_->palette();
            // The text is forced black so it stays readable on the light pink background under a
            // dark palette.
            palette.setColor(QPalette::Base, QColor(255, 220, 220));
            palette.setColor(QPalette::Text, Qt::black);
        }
        text_->setPalette(palette);
    }
}
