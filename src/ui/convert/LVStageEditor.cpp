// The generated stage editor: one row per parameter, the control chosen by the table's editor
// hint or the parameter's type, rows shown by the current modes.
#include "ui/convert/LVStageEditor.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <cmath>
#include <limits>

#include "convert/LVConvertStage.hpp"
#include "convert/stages/LVProfileStage.hpp"
#include "convert/stages/LVStageSupport.hpp"
#include "operations/LVDefaults.hpp"
#include "platform/foundation/UndoManager.hpp"
#include "ui/convert/LVColorWell.hpp"
#include "ui/convert/LVCurvesEditor.hpp"
#include "ui/convert/LVImagePicker.hpp"
#include "ui/convert/LVPositionControl.hpp"
#include "ui/convert/LVWatermarkTextField.hpp"
#include "util/Localization.hpp"

namespace lv::ui {
namespace {

QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

QString localizedQ(std::string_view english) {
    return QString::fromStdString(lv::localized(english));
}

// Slider resolution: the parameter's range is spread over 0…1000 steps, so a 0…100 range moves in
// steps of 0.1.
constexpr int kSliderSteps = 1000;
// Marks an accessible name given by the row's label (renamed with it when a mode relabels it).
constexpr const char* kLabelledByRow = "lvLabelledByRow";

// The pictures shipped in a resource folder ("Masks", "Watermarks"), by name.
std::vector<std::filesystem::path> bundledPictures(std::string_view folder) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    std::filesystem::directory_iterator it(LVStageSupport::resourcesFolder() / folder, ec), end;
    // A missing or unreadable folder sets ec and yields an empty list instead of throwing;
    // increment(ec) likewise stops at the first error.
    for (; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && it->path().filename().string().front() != '.')
            out.push_back(it->path());
    // Sorted by full path; within one folder this is the same as sorting by file name.
    std::sort(out.begin(), out.end());
    return out;
}

// A slider drag is one undo step: the group opens on press and closes on release.
void groupSliderDrag(QSlider* slider, const LVConvertStage& stage) {
    // When the stage has no undo manager, press and release do nothing, and each value change
    // during the drag is its own edit.
    QObject::connect(slider, &QSlider::sliderPressed, slider, [&stage] {
        if (lvp::UndoManager* undo = stage.undoManager()) undo->beginUndoGrouping();
    });
    QObject::connect(slider, &QSlider::sliderReleased, slider, [&stage] {
        if (lvp::UndoManager* undo = stage.undoManager()) undo->endUndoGrouping();
    });
}

// Pop-ups as wide as the column allows, not as their longest item.
void narrow(QComboBox* box) {
    // Sized to about eight characters plus icon, so one long item does not widen the whole form.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(8);
}

// The mask and watermark pictures remember the folder of "Choose…" under their own keys.
std::string_view folderKey(std::string_view pictureFolder) {
    // Any folder other than "Masks", including an empty one, uses the watermark key.
    return pictureFolder == "Masks" ? LVDefaultsKey::kLastFolderAlphaMask
                                    : LVDefaultsKey::kLastFolderWatermarkImage;
}

}  // namespace

LVStageEditor::LVStageEditor(std::shared_ptr<LVConvertStage> stage, QWidget* parent)
    : QWidget(parent), stage_(std::move(stage)) {
    // The rows are built before the observer is added. After that, every stage property change
    // goes through stageDidChange; the returned handle is kept in observers_.
    build();
    observers_.push_back(
        stage_->propertyObservers().observeAll([this](const std::string& key, const lvp::Value&,
                                                      const lvp::Value&) { stageDidChange(key); }));
}

LVStageEditor::~LVStageEditor() {
    // A watermark typing run still open when the editor is destroyed has its undo group closed
    // here, so the undo manager is not left with an unbalanced group.
    if (typingGroupOpen_)
        if (lvp::UndoManager* undo = stage_->undoManager()) undo->endUndoGrouping();
}

const LVStageParameter& LVStageEditor::parameter(int index) const {
    // No bounds check: index must be a valid position in the stage's parameter table.
    return stage_->parameters()[std::size_t(index)];
}

void LVStageEditor::setPickerPhotos(const std::vector<std::filesystem::path>& photos) {
    std::vector<std::filesystem::path> candidates = photos;
    candidates.insert(candidates.end(), bundled_.begin(), bundled_.end());
    for (LVImagePicker* picker : pickers_) picker->setCandidates(candidates);
}

QWidget* LVStageEditor::controlForParameter(std::string_view name) const {
    const int index = stage_->parameters().indexOf(name);
    for (const Binding& b : bindings_)
        if (b.index == index) return b.control;
    return nullptr;
}

bool LVStageEditor::isParameterShown(std::string_view name) const {
    const int index = stage_->parameters().indexOf(name);
    // "Shown" means the parameter got a row and the stage's current modes use it. A parameter
    // whose make function returned null has no binding and is never shown.
    for (const Binding& b : bindings_)
        if (b.index == index) return b.field && stage_->isParameterInUse(index);
    return false;
}

QString LVStageEditor::labelForParameter(std::string_view name) const {
    const int index = stage_->parameters().indexOf(name);
    for (const Binding& b : bindings_)
        if (b.index == index && b.label) return b.label->text();
    return {};
}

void LVStageEditor::reset() {
    // With an undo manager the whole reset becomes one undo step named "Reset", closed when group
    // leaves scope; without one, the reset simply happens.
    if (lvp::UndoManager* undo = stage_->undoManager()) {
        lvp::UndoGroup group(*undo, lv::localized("Reset"));
        stage_->resetToDefaults();
    } else {
        stage_->resetToDefaults();
    }
}

void LVStageEditor::set(int index, const lvp::Value& value) {
    // Drops the change signals that controls fire while refreshAll writes stage values into them;
    // otherwise each refresh would write every value back as an edit and an undo step.
    if (!refreshing_) stage_->editParameter(index, value);
}

void LVStageEditor::bind(int index, QWidget* control, std::function<void()> refresh) {
    // field and label stay null until addRow fills them in. addRow relies on this being the last
    // binding.
    bindings_.push_back({index, control, nullptr, nullptr, std::move(refresh)});
}

void LVStageEditor::refreshAll() {
    // refreshing_ is raised around all the refresh callbacks so set() ignores their echoes. Row
    // visibility and labels are then recomputed from the stage's modes.
    refreshing_ = true;
    for (const Binding& b : bindings_)
        if (b.refresh) b.refresh();
    refreshing_ = false;
    showModes();
}

void LVStageEditor::stageDidChange(const std::string& key) {
    // expanded changes only how the row is drawn, so it neither refreshes the controls nor counts
    // as a change.
    if (key == "expanded") return;
    if (key == "active") {  // shown by the row's header, but it changes the result
        emit stageChanged();
        return;
    }
    refreshAll();
    emit stageChanged();
}

void LVStageEditor::showModes() {
    for (const Binding& b : bindings_) {
        if (!b.field) continue;
        // Rows of parameters the current modes do not use are hidden, not removed, so switching
        // modes back shows them again with their values.
        form_->setRowVisible(b.field, stage_->isParameterInUse(b.index));
        if (!b.label) continue;
        const QString label = localizedQ(stage_->parameterLabel(b.index));
        // The label is rebuilt on every pass because a mode can change a parameter's label text.
        b.label->setText(label + ":");
        // The label names the field's controls (each of a composite field: slider and spin box, a
        // value before its unit), so that a screen reader says what each one sets; the first is
        // the label's buddy (its mnemonic, the "labelled by" relation).
        QList<QWidget*> controls = b.field->findChildren<QWidget*>();
        // The field itself comes first. A composite row's container widget has no focus of its own
        // and is skipped, so in a number row the slider, when there is one, becomes the buddy, and
        // both slider and spin box get the label as their name.
        controls.prepend(b.field);
        for (QWidget* w : controls) {
            if (w->focusPolicy() == Qt::NoFocus) continue;
            // The buddy is set only once, on the first pass; later relabels keep it.
            if (!b.label->buddy()) b.label->setBuddy(w);
            // An accessible name the control got elsewhere is kept. A name set here is marked, so
            // a later relabel by another mode replaces it.
            if (w->accessibleName().isEmpty() || w->property(kLabelledByRow).toBool()) {
                w->setAccessibleName(label);
                w->setProperty(kLabelledByRow, true);
            }
        }
    }
}

void LVStageEditor::build() {
    form_ = new QFormLayout(this);
    form_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // A curves editor, when the stage has one, takes a full-width row above all parameter rows.
    if (QWidget* curves = makeCurvesEditor()) form_->addRow(curves);
    // Rows in table order, except that the fields a mode uses follow the mode's row (the
    // offset right under "Horizontal offset in"), once all their modes' rows are there.
    const LVParameterTable& table = stage_->parameters();
    std::vector<bool> placed(table.size(), false);
    // Places a parameter, then each unplaced parameter it governs whose governors are now all
    // placed, recursively. For example, a mode parameter at index 2 that governs index 5 puts row
    // 5 right after row 2, before row 3.
    std::function<void(int)> place = [&](int index) {
        // Marked before the recursion, so no parameter is placed twice.
        placed[std::size_t(index)] = true;
        // A parameter without a control (hidden, curve, array, data) is still marked placed, so
        // the parameters it governs can follow.
        if (QWidget* control = makeControl(index)) addRow(index, control);
        for (std::size_t f = 0; f < table.size(); ++f) {
            const std::vector<int>& governors = table.governorsOf(f);
            if (placed[f] ||
                std::find(governors.begin(), governors.end(), index) == governors.end())
                continue;
            if (std::all_of(governors.begin(), governors.end(),
                            [&](int g) { return placed[std::size_t(g)]; }))
                place(int(f));
        }
    };
    // Only parameters without governors start a placement. A governed parameter gets a row only
    // once all of its governors have been placed.
    for (std::size_t i = 0; i < table.size(); ++i)
        if (!placed[i] && table.governorsOf(i).empty()) place(int(i));
    // Loads the stage's current values into the new controls and applies the modes.
    refreshAll();
}

void LVStageEditor::addRow(int index, QWidget* control) {
    const LVStageParameter& p = parameter(index);
    // The object name is the parameter's name, so a control can be found by name.
    control->setObjectName(qs(p.name));
    // Combo boxes nested in composite controls are narrowed as well as a control that is itself a
    // combo box.
    for (QComboBox* box : control->findChildren<QComboBox*>()) narrow(box);
    if (auto* box = qobject_cast<QComboBox*>(control)) narrow(box);
    QWidget* field = control;
    // When the parameter has a unit, the control and a unit label share a field, and the control
    // takes the spare width.
    if (!p.unitText.empty()) {
        field = new QWidget(this);
        auto* layout = new QHBoxLayout(field);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(control, 1);
        layout->addWidget(new QLabel(localizedQ(p.unitText), field));
    }
    // Relies on the make function having just called bind: every non-null path through the make
    // functions binds, so the last binding is this parameter's.
    Binding& b = bindings_.back();
    b.field = field;
    // A check box carries its own text, so its row has no label, and showModes leaves that text
    // alone.
    if (qobject_cast<QCheckBox*>(control)) {
        form_->addRow(QString(), field);
    } else {
        b.label = new QLabel(this);
        form_->addRow(b.label, field);
    }
}

QWidget* LVStageEditor::makeControl(int index) {
    const LVStageParameter& p = parameter(index);
    // An explicit hint decides the control; only Automatic falls through to a choice by the
    // parameter's type.
    switch (p.editorHint) {
        case LVEditorHint::Hidden:
        case LVEditorHint::Curve:
            return nullptr;
        case LVEditorHint::Position:
            return makePositionControl(index);
        case LVEditorHint::Suggestions:
            return makeSuggestedNumber(index);
        case LVEditorHint::FontFamily:
            return makeFontPopup(index);
        case LVEditorHint::WatermarkText:
            return makeWatermarkText(index);
        case LVEditorHint::Profile:
            return makeProfilePopup(index);
        case LVEditorHint::Picture:
            return makePicturePicker(index);
        case LVEditorHint::Automatic:
            break;
    }
    // Only the first mode's title is checked. When modes have titles, a boolean or number becomes
    // a pop-up of those titles; otherwise it keeps its plain control.
    const bool titledModes = !p.modeList.empty() && !p.modeList.front().title.empty();
    switch (p.type) {
        case LVParameterType::Boolean:
            return titledModes ? makeModePopup(index) : makeCheckBox(index);
        case LVParameterType::Int32:
        case LVParameterType::Int64:
        case LVParameterType::UInt64:
        case LVParameterType::IntegerAsReal:
        case LVParameterType::Real:
            return titledModes ? makeModePopup(index) : makeNumberControl(index);
        case LVParameterType::String:
            return makeTextField(index);
        case LVParameterType::Date:
            return makeDateField(index);
        case LVParameterType::Color:
            return makeColorWell(index);
        case LVParameterType::FilePath:
            return makePicturePicker(index);
        case LVParameterType::Array:
        case LVParameterType::PointArray:
        case LVParameterType::Data:
            return nullptr;
    }
    return nullptr;
}

QWidget* LVStageEditor::makeCheckBox(int index) {
    auto* box = new QCheckBox(localizedQ(parameter(index).labelText), this);
    connect(box, &QCheckBox::toggled, this, [this, index](bool on) { set(index, lvp::Value(on)); });
    bind(index, box,
         [this, box, index] { box->setChecked(stage_->parameter(index).boolOr(false)); });
    return box;
}

QWidget* LVStageEditor::makeModePopup(int index) {
    const LVStageParameter& p = parameter(index);
    // For a boolean, any nonzero item value is stored as true and 0 as false.
    const bool isSwitch = p.type == LVParameterType::Boolean;
    auto* popup = new QComboBox(this);
    for (const LVParameterMode& m : p.modeList)
        popup->addItem(localizedQ(m.title), QVariant::fromValue<qlonglong>(m.value));
    connect(popup, &QComboBox::activated, this, [this, popup, index, isSwitch](int row) {
        const qlonglong v = popup->itemData(row).toLongLong();
        set(index, isSwitch ? lvp::Value(v != 0) : lvp::Value(std::int64_t(v)));
    });
    // The number of real modes, counted before any "Unknown" item is added, so each refresh can
    // remove that item again.
    const int modes = popup->count();
    bind(index, popup, [this, popup, index, isSwitch, modes] {
        const lvp::Value v = stage_->parameter(index);
        const qlonglong value = isSwitch ? (v.boolOr(false) ? 1 : 0) : v.integerOr(0);
        // A value outside the modes (a damaged or hand-written preset) is kept and runs as
        // stored, as the archive reads it; the pop-up shows it as an item of its own after the
        // modes, so the editor never shows a mode the action does not run, until one is chosen.
        while (popup->count() > modes) popup->removeItem(popup->count() - 1);
        // Example: with modes 0, 1 and 2 and a stored 7, no item matches, so "Unknown (7)" is
        // added as row 3 and selected.
        int row = popup->findData(QVariant::fromValue<qlonglong>(value));
        if (row < 0) {
            popup->addItem(
                qs(lv::formatText(lv::localized("Unknown (%@)"), {std::to_string(value)})),
                QVariant::fromValue<qlonglong>(value));
            row = popup->count() - 1;
            popup->setItemData(row,
                               localizedQ("The preset holds a value that is none of the choices; "
                                          "choose one."),
                               Qt::ToolTipRole);
        }
        popup->setCurrentIndex(row);
    });
    return popup;
}

QWidget* LVStageEditor::makePositionControl(int index) {
    auto* control = new LVPositionControl(parameter(index), this);
    connect(control, &LVPositionControl::maskChosen, this,
            [this, index](std::uint64_t mask) { set(index, lvp::Value(mask)); });
    bind(index, control, [this, control, index] {
        // A negative stored value is shown as an empty mask, 0.
        control->setMask(
            std::uint64_t(std::max<std::int64_t>(0, stage_->parameter(index).integerOr(0))));
    });
    return control;
}

QWidget* LVStageEditor::makeNumberControl(int index) {
    const LVStageParameter& p = parameter(index);
    const bool integer = p.isInteger();
    // A missing bound defaults to ±1e9, with 0 as the lower bound for UInt64.
    const double low = p.minimum.value_or(p.type == LVParameterType::UInt64 ? 0.0 : -1e9);
    const double high = p.maximum.value_or(1e9);
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    QSlider* slider = nullptr;
    // A slider appears only when both bounds are given; otherwise the spin box stands alone.
    if (p.minimum && p.maximum) {
        slider = new QSlider(Qt::Horizontal, row);
        slider->setRange(0, kSliderSteps);
        slider->setObjectName(QStringLiteral("slider"));
        slider->setMinimumWidth(60);
        layout->addWidget(slider, 1);
        groupSliderDrag(slider, *stage_);
    }
    QAbstractSpinBox* spin = nullptr;
    std::function<void(double)> showSpin;
    if (integer) {
        auto* s = new QSpinBox(row);
        // The bounds are clamped into int's range before the conversion, so the defaults of ±1e9
        // fit.
        s->setRange(int(std::max(low, double(std::numeric_limits<int>::min()))),
                    int(std::min(high, double(std::numeric_limits<int>::max()))));
        // With keyboard tracking off, typing commits once on Return or focus loss, not on every
        // digit.
        s->setKeyboardTracking(false);
        connect(s, &QSpinBox::valueChanged, this,
                [this, index](int v) { set(index, lvp::Value(std::int64_t(v))); });
        showSpin = [s](double v) { s->setValue(int(std::lround(v))); };
        spin = s;
    } else {
        auto* s = new QDoubleSpinBox(row);
        s->setRange(low, high);
        // A span of 10 or less gets 3 decimals and steps of 0.01; a wider span gets 1 decimal and
        // steps of 1. For example, 0…1 steps by 0.01 and 0…100 by 1.
        s->setDecimals(high - low <= 10 ? 3 : 1);
        s->setSingleStep(high - low <= 10 ? 0.01 : 1.0);
        s->setKeyboardTracking(false);
        connect(s, &QDoubleSpinBox::valueChanged, this,
                [this, index](double v) { set(index, lvp::Value(v)); });
        showSpin = [s](double v) { s->setValue(v); };
        spin = s;
    }
    spin->setObjectName(QStringLiteral("spin"));
    layout->addWidget(spin);
    if (slider) {
        connect(slider, &QSlider::valueChanged, this, [this, index, low, high, integer](int step) {
            // Maps a step to a value. For example, with -100…100, step 750 gives -100 +
            // 200·750/1000 = 50; integer parameters are rounded.
            const double v = low + (high - low) * step / kSliderSteps;
            set(index, integer ? lvp::Value(std::int64_t(std::round(v))) : lvp::Value(v));
        });
    }
    bind(index, row, [this, index, spin, slider, showSpin, low, high] {
        const double v = stage_->parameter(index).realOr(0);
        // Signals are blocked while writing, so the spin box and slider never feed each other or
        // the stage.
        const QSignalBlocker b1(spin);
        showSpin(v);
        if (slider) {
            const QSignalBlocker b2(slider);
            // The inverse of the slider mapping: 50 in -100…100 gives (150/200)·1000 = 750.
            slider->setValue(int(std::lround((v - low) / (high - low) * kSliderSteps)));
        }
    });
    return row;
}

QWidget* LVStageEditor::makeSuggestedNumber(int index) {
    const LVStageParameter& p = parameter(index);
    auto* box = new QComboBox(this);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    for (double v : p.suggestedValues) box->addItem(QString::number(v), v);
    // Typed text must be an integer within the bounds; without a maximum, int's largest value is
    // the limit.
    box->setValidator(new QIntValidator(
        int(p.minimum.value_or(0)), int(p.maximum.value_or(std::numeric_limits<int>::max())), box));
    auto commit = [this, box, index] {
        bool ok = false;
        // Text that does not parse, such as an empty field, stores nothing.
        const qlonglong v = box->currentText().toLongLong(&ok);
        if (ok) set(index, lvp::Value(std::int64_t(v)));
    };
    connect(box, &QComboBox::activated, this, commit);
    // Both picking a suggestion and finishing typing commit.
    connect(box->lineEdit(), &QLineEdit::editingFinished, this, commit);
    bind(index, box, [this, box, index] {
        const QSignalBlocker b(box);
        const QString text = QString::number(stage_->parameter(index).integerOr(0));
        const int row = box->findText(text);
        if (row >= 0) box->setCurrentIndex(row);
        // Setting the edit text after selecting a matching item shows the stored number even when
        // it is not one of the suggestions.
        box->setEditText(text);
    });
    return box;
}

QWidget* LVStageEditor::makeTextField(int index) {
    auto* field = new QLineEdit(this);
    // editingFinished fires on Return or focus loss, so the stage gets one edit per finished
    // entry, not one per keystroke.
    connect(field, &QLineEdit::editingFinished, this,
            [this, field, index] { set(index, lvp::Value(field->text().toStdString())); });
    bind(index, field,
         [this, field, index] { field->setText(qs(stage_->parameter(index).stringOr(""))); });
    return field;
}

QWidget* LVStageEditor::makeFontPopup(int index) {
    auto* fonts = new QFontComboBox(this);
    connect(fonts, &QFontComboBox::currentFontChanged, this,
            [this, index](const QFont& f) { set(index, lvp::Value(f.family().toStdString())); });
    bind(index, fonts, [this, fonts, index] {
        const QSignalBlocker b(fonts);
        // Helvetica is requested when no family is stored.
        fonts->setCurrentFont(QFont(qs(stage_->parameter(index).stringOr("Helvetica"))));
    });
    return fonts;
}

QWidget* LVStageEditor::makeDateField(int index) {
    auto* field = new QDateTimeEdit(this);
    field->setCalendarPopup(true);
    field->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    field->setTimeSpec(Qt::LocalTime);
    // Whole seconds only, converted through Unix seconds in local time.
    connect(field, &QDateTimeEdit::dateTimeChanged, this, [this, index](const QDateTime& t) {
        set(index, lvp::Value(lvp::Date::fromUnixSeconds(double(t.toSecsSinceEpoch()))));
    });
    bind(index, field, [this, field, index] {
        // Kept: date() points into the value.
        const lvp::Value value = stage_->parameter(index);
        const lvp::Date* d = value.date();
        // A parameter with no date shows Unix time 0.
        field->setDateTime(QDateTime::fromSecsSinceEpoch(qint64(d ? d->unixSeconds() : 0)));
    });
    return field;
}

QWidget* LVStageEditor::makeColorWell(int index) {
    auto* well = new LVColorWell(this);
    connect(well, &LVColorWell::colorChosen, this,
            [this, index](const QColor& c) { set(index, LVColorWell::valueForColor(c)); });
    bind(index, well, [this, well, index] {
        well->setColor(LVColorWell::colorForValue(stage_->parameter(index)));
    });
    return well;
}

QWidget* LVStageEditor::makeProfilePopup(int index) {
    auto* profiles = dynamic_cast<LVProfileStage*>(stage_.get());
    // Only a profile stage offers profile choices; for any other stage the parameter gets no row.
    if (!profiles) return nullptr;
    auto* popup = new QComboBox(this);
    connect(popup, &QComboBox::activated, this, [this, popup, index](int row) {
        set(index, lvp::Value(popup->itemData(row).toString().toStdString()));
    });
    bind(index, popup, [popup, profiles] {
        const QSignalBlocker b(popup);
        // The list is rebuilt from profileChoices on every refresh, and the current item is
        // matched by path (the item data), not by label; a path not in the list leaves no
        // selection.
        popup->clear();
        for (const LVProfileStage::Choice& c : profiles->profileChoices())
            popup->addItem(QString::fromStdString(c.label), QString::fromStdString(c.path));
        popup->setCurrentIndex(
            popup->findData(QString::fromStdString(profiles->colorProfileURL())));
    });
    return popup;
}

QWidget* LVStageEditor::makePicturePicker(int index) {
    const LVStageParameter& p = parameter(index);
    auto* picker = new LVImagePicker(std::string(folderKey(p.pictureFolder)), this);
    // bundled_ keeps the pictures of the last picker with a folder, and setPickerPhotos appends
    // them to every picker's candidates.
    if (!p.pictureFolder.empty()) bundled_ = bundledPictures(p.pictureFolder);
    picker->setCandidates(bundled_);
    pickers_.push_back(picker);
    connect(picker, &LVImagePicker::pathChosen, this,
            [this, index](const std::string& path) { set(index, lvp::Value(path)); });
    bind(index, picker,
         [this, picker, index] { picker->setPath(stage_->parameter(index).stringOr("")); });
    return picker;
}

QWidget* LVStageEditor::makeWatermarkText(int index) {
    auto* field = new LVWatermarkTextField(this);
    connect(field, &LVWatermarkTextField::valueEdited, this,
            [this, index](const lvp::Value& v) { set(index, v); });
    // The preview follows the typing; the run of typing is one undo step.
    connect(field, &LVWatermarkTextField::typingStarted, this, [this] {
        // Opens one group per run of typing; a second typingStarted before typingEnded opens no
        // second group.
        if (lvp::UndoManager* undo = stage_->undoManager(); undo && !typingGroupOpen_) {
            undo->beginUndoGrouping();
            typingGroupOpen_ = true;
        }
    });
    connect(field, &LVWatermarkTextField::typingEnded, this, [this] {
        // typingEnded without an open group does nothing, which keeps begin and end balanced.
        if (!typingGroupOpen_) return;
        typingGroupOpen_ = false;
        if (lvp::UndoManager* undo = stage_->undoManager()) undo->endUndoGrouping();
    });
    bind(index, field, [this, field, index] { field->setValue(stage_->parameter(index)); });
    return field;
}

QWidget* LVStageEditor::makeCurvesEditor() {
    // One curves editor serves the whole stage and is made when any parameter has the Curve hint;
    // those parameters get no row of their own, because makeControl returns null for them.
    for (const LVStageParameter& p : stage_->parameters())
        if (p.editorHint == LVEditorHint::Curve) return new LVCurvesEditor(stage_, this);
    return nullptr;
}

}  // namespace lv::ui
