// The preferences' General pane.
#include "ui/shell/LVGeneralPreferencesPane.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "convert/LVConvertSettingsStore.hpp"
#include "convert/LVStageParameter.hpp"
#include "operations/LVDefaults.hpp"
#include "operations/LVPolicyResolver.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "ui/convert/LVColorWell.hpp"
#include "ui/shell/LVText.hpp"

namespace {

// This is the standard UserDefaults store, which the pane reads and writes through LVDefaults and
// LVConvertSettingsStore.
lvp::UserDefaults& defaults() {
    return lvp::UserDefaults::standard();
}

// The questions "Don't show again" can silence.
constexpr std::string_view kWarningKeys[] = {
    LVDefaultsKey::kShowMessageBeforeRemovingPhotosFromList,
    LVDefaultsKey::kShowMessageAfterConverting,
};

// Returns a wrapped, disabled label: being disabled draws the explanation in the style's greyed
// text, and the label never takes input.
QLabel* note(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setEnabled(false);
    return label;
}

// Turns the stored alpha colour's components into a QColor. Two components are grey and alpha, so
// {0.5, 1} gives an opaque mid grey. Four or more are red, green, blue and alpha, and any extra
// ones are ignored. Any other count, such as one or three, falls back to white.
QColor storedAlphaColor() {
    const lvp::Color c = LVConvertSettingsStore::alphaColor(defaults());
    const auto& v = c.components;
    if (v.size() == 2) return QColor::fromRgbF(float(v[0]), float(v[0]), float(v[0]), float(v[1]));
    if (v.size() >= 4) return QColor::fromRgbF(float(v[0]), float(v[1]), float(v[2]), float(v[3]));
    return Qt::white;
}

}  // namespace

// A key reads false once its "Don't show again" was ticked, so one false key is enough to report a
// suppressed warning; when every key is true the loop ends and the answer is false.
bool LVGeneralPreferencesPane::anyWarningSuppressed() {
    LVDefaults settings(defaults());
    for (std::string_view key : kWarningKeys)
        if (!settings.boolValue(key)) return true;
    return false;
}

// Writes true to each key whatever it held, so every question and summary is asked again; the
// pane's button shows this only after reload().
void LVGeneralPreferencesPane::resetAllWarnings() {
    LVDefaults settings(defaults());
    for (std::string_view key : kWarningKeys) settings.set(key, lvp::Value(true));
}

// Builds the controls and lays them out as a form with greyed notes under some rows. Each control
// is wired to write its setting at once. The constructor ends with reload() so the controls start
// from the stored values.
LVGeneralPreferencesPane::LVGeneralPreferencesPane(QWidget* parent) : QWidget(parent) {
    using lv::ui::text;
    autorotate_ = new QCheckBox(text("Turn photos upright as the camera recorded them"), this);
    autorotate_->setObjectName("ShouldAutorotate");
    alphaColor_ = new lv::ui::LVColorWell(this);
    alphaColor_->setObjectName("AlphaColor");
    completion_ = new QComboBox(this);
    completion_->setObjectName("CompletionAction");
    completion_->addItem(text("Stay in the convert view"), int(LVCompletionAction::Stay));
    completion_->addItem(text("Go back to the photo list"),
                         int(LVCompletionAction::ReturnToPhotoList));
    completion_->addItem(text("Clear the photo list"), int(LVCompletionAction::ClearPhotoList));
    failures_ = new QComboBox(this);
    failures_->setObjectName("FailurePolicy");
    failures_->addItem(text("Skip it and name it at the end"), int(LVFailurePolicy::SkipAndReport));
    failures_->addItem(text("Ask what to do"), int(LVFailurePolicy::Ask));
    failures_->addItem(text("Stop the batch"), int(LVFailurePolicy::Stop));
    notification_ = new QCheckBox(text("Notify the desktop when a conversion ends"), this);
    notification_->setObjectName("UseNotificationCenter");
    tips_ = new QCheckBox(text("Show tips at launch"), this);
    tips_->setObjectName("ShowTipsOnLaunch");
    resetWarnings_ = new QPushButton(text("Reset All Warnings"), this);
    resetWarnings_->setObjectName("ResetWarnings");
    resetNote_ = note(text("Questions and summaries turned off with “Don't show again” are shown "
                           "again."),
                      this);

    // Rows with an empty label put a note or a checkbox under the control of the row above.
    auto* form = new QFormLayout(this);
    form->addRow(text("Photos:"), autorotate_);
    form->addRow(QString(), note(text("Uses the orientation the camera stored for previews, "
                                      "sizes and conversions."),
                                 this));
    auto* colorRow = new QHBoxLayout;
    colorRow->addWidget(alphaColor_);
    colorRow->addStretch(1);
    form->addRow(text("Transparency background:"), colorRow);
    form->addRow(QString(), note(text("Fills transparent areas when the output keeps no "
                                      "transparency, and shows behind them in previews."),
                                 this));
    form->addRow(text("When a photo fails:"), failures_);
    form->addRow(QString(), note(text("A photo that cannot be read, converted or copied, or whose "
                                      "name is taken in the folder. “Ask what to do” stops the "
                                      "batch at the photo until you answer."),
                                 this));
    form->addRow(text("After converting all photos:"), completion_);
    form->addRow(QString(), notification_);
    form->addRow(text("Tips:"), tips_);
    auto* resetRow = new QVBoxLayout;
    resetRow->addWidget(resetWarnings_, 0, Qt::AlignLeft);
    resetRow->addWidget(resetNote_);
    form->addRow(text("Warnings:"), resetRow);

    // toggled also fires on a programmatic setChecked, which is why reload() blocks these
    // checkboxes' signals while it fills them.
    connect(autorotate_, &QCheckBox::toggled, this,
            [](bool on) { LVDefaults().set(LVDefaultsKey::kShouldAutorotate, on); });
    // The well is set to the chosen colour first, and then the colour is stored as archived colour
    // data under the AlphaColor key.
    connect(alphaColor_, &lv::ui::LVColorWell::colorChosen, this, [this](const QColor& color) {
        alphaColor_->setColor(color);
        defaults().set(
            LVDefaultsKey::kAlphaColor,
            lvp::Value(LVStageArchive::colorData(lv::ui::LVColorWell::valueForColor(color))));
    });
    // activated fires only when the user picks an item, so reload()'s setCurrentIndex never writes
    // back; the stored value is the item's data, an LVCompletionAction value held as an int.
    connect(completion_, &QComboBox::activated, this, [this] {
        LVDefaults().set(LVDefaultsKey::kCompletionAction,
                         lvp::Value(std::int64_t(completion_->currentData().toInt())));
    });
    // Works like the completion menu, but stores an LVFailurePolicy value.
    connect(failures_, &QComboBox::activated, this, [this] {
        LVDefaults().set(LVDefaultsKey::kFailurePolicy,
                         lvp::Value(std::int64_t(failures_->currentData().toInt())));
    });
    connect(notification_, &QCheckBox::toggled, this,
            [](bool on) { LVDefaults().set(LVDefaultsKey::kUseNotificationCenter, on); });
    connect(tips_, &QCheckBox::toggled, this,
            [](bool on) { LVDefaults().set(LVDefaultsKey::kShowTipsOnLaunch, on); });
    // Calling reload() after the reset turns the button off again, since no warning is suppressed
    // any more.
    connect(resetWarnings_, &QPushButton::clicked, this, [this] {
        resetAllWarnings();
        reload();
    });
    reload();
}

// Shows the stored values without writing them back: the signal blockers keep the toggled and
// activated handlers from firing while the controls are set.
void LVGeneralPreferencesPane::reload() {
    const LVDefaults settings;
    const QSignalBlocker a(autorotate_), b(completion_), c(notification_), d(tips_), e(failures_);
    autorotate_->setChecked(settings.shouldAutorotate());
    alphaColor_->setColor(storedAlphaColor());
    // A stored value that matches no item makes findData return -1, and index -1 leaves the menu
    // with no item shown.
    completion_->setCurrentIndex(completion_->findData(int(settings.completionAction())));
    failures_->setCurrentIndex(failures_->findData(int(settings.failurePolicy())));
    notification_->setChecked(settings.useNotificationCenter());
    tips_->setChecked(settings.showTipsOnLaunch());
    // The button is enabled only while at least one warning is switched off.
    resetWarnings_->setEnabled(anyWarningSuppressed());
}
