#include "ui/convert/LVStageEditor.hpp"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <cmath>
#include <limits>

#include "convert/LVConvertStage.hpp"
#include "convert/stages/LVConvertAlphaMask.hpp"
#include "convert/stages/LVProfileStage.hpp"
#include "convert/stages/LVStageSupport.hpp"
#include "operations/LVDefaults.hpp"
#include "platform/foundation/UndoManager.hpp"
#include "ui/convert/LVColorWell.hpp"
#include "ui/convert/LVCurvesEditor.hpp"
#include "ui/convert/LVImagePicker.hpp"
#include "ui/convert/LVParameterPresentation.hpp"
#include "ui/convert/LVWatermarkTextField.hpp"
#include "util/Localization.hpp"

namespace lv::ui {
namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

constexpr int kSliderSteps = 1000;

// The pictures shipped in a resource folder ("Masks", "Watermarks"), by name.
std::vector<std::filesystem::path> bundledPictures(std::string_view folder) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    std::filesystem::directory_iterator it(LVStageSupport::resourcesFolder() / folder, ec), end;
    for (; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && it->path().filename().string().front() != '.')
            out.push_back(it->path());
    std::sort(out.begin(), out.end());
    return out;
}

bool isInteger(LVParameterType type) {
    return type == LVParameterType::Int32 || type == LVParameterType::Int64 ||
           type == LVParameterType::UInt64 || type == LVParameterType::IntegerAsReal;
}

// A slider drag is one undo step: the group opens on press and closes on release.
void groupSliderDrag(QSlider* slider, const LVConvertStage& stage) {
    QObject::connect(slider, &QSlider::sliderPressed, slider, [&stage] {
        if (lvp::UndoManager* undo = stage.undoManager()) undo->beginUndoGrouping();
    });
    QObject::connect(slider, &QSlider::sliderReleased, slider, [&stage] {
        if (lvp::UndoManager* undo = stage.undoManager()) undo->endUndoGrouping();
    });
}

}  // namespace

LVStageEditor::LVStageEditor(std::shared_ptr<LVConvertStage> stage, QWidget* parent)
    : QWidget(parent), stage_(std::move(stage)) {
    build();
    observers_.push_back(
        stage_->propertyObservers().observeAll([this](const std::string& key, const lvp::Value&,
                                                      const lvp::Value&) { stageDidChange(key); }));
}

LVStageEditor::~LVStageEditor() = default;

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

void LVStageEditor::reset() {
    if (lvp::UndoManager* undo = stage_->undoManager()) {
        lvp::UndoGroup group(*undo, lv::localized("Reset"));
        stage_->resetToDefaults();
    } else {
        stage_->resetToDefaults();
    }
}

void LVStageEditor::edit(const std::function<void()>& change) {
    if (!refreshing_) change();
}

void LVStageEditor::stageDidChange(const std::string& key) {
    if (key == "expanded") return;
    if (key == "active") {  // shown by the row's header, but it changes the result
        emit stageChanged();
        return;
    }
    refreshing_ = true;
    for (const Binding& b : bindings_)
        if (b.refresh) b.refresh();
    refreshing_ = false;
    emit stageChanged();
}

void LVStageEditor::build() {
    form_ = new QFormLayout(this);
    form_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    if (QWidget* custom = makeCustomEditor()) form_->addRow(custom);
    const std::string className(stage_->kind().className);
    const LVParameterTable& table = stage_->parameters();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (!isParameterShown(className, table[i])) continue;
        QWidget* control = makeControl(int(i));
        if (!control) continue;
        // Pop-ups as wide as the column allows, not as their longest item.
        QList<QComboBox*> boxes = control->findChildren<QComboBox*>();
        if (auto* box = qobject_cast<QComboBox*>(control)) boxes << box;
        for (QComboBox* box : boxes) {
            box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            box->setMinimumContentsLength(8);
        }
        control->setObjectName(QString::fromUtf8(table[i].name.data(), int(table[i].name.size())));
        if (table[i].type == LVParameterType::Boolean)
            form_->addRow(QString(), control);
        else
            form_->addRow(qs(parameterLabel(className, table[i])) + QStringLiteral(":"), control);
    }
    refreshing_ = true;
    for (const Binding& b : bindings_)
        if (b.refresh) b.refresh();
    refreshing_ = false;
}

QWidget* LVStageEditor::makeCustomEditor() {
    if (stage_->kind().className == "LVConvertCurves") {
        return new LVCurvesEditor(stage_, this);
    }
    return nullptr;
}

QWidget* LVStageEditor::makeControl(int index) {
    const LVStageParameter& parameter = stage_->parameters()[std::size_t(index)];
    const std::string className(stage_->kind().className);
    LVConvertStage* stage = stage_.get();
    auto set = [this, stage, index](lvp::Value value) {
        edit([&] { stage->setParameter(index, value); });
    };
    auto current = [stage, index] { return stage->parameter(index); };

    switch (parameter.type) {
        case LVParameterType::Boolean: {
            auto* box = new QCheckBox(qs(parameterLabel(className, parameter)), this);
            connect(box, &QCheckBox::toggled, this, [set](bool on) { set(lvp::Value(on)); });
            bindings_.push_back(
                {index, box, [box, current] { box->setChecked(current().boolOr(false)); }});
            return box;
        }
        case LVParameterType::Int32:
        case LVParameterType::Int64:
        case LVParameterType::UInt64:
        case LVParameterType::IntegerAsReal:
        case LVParameterType::Real: {
            const std::vector<LVParameterChoice> choices = parameterChoices(className, parameter);
            if (!choices.empty() && isInteger(parameter.type)) {
                auto* popup = new QComboBox(this);
                for (const LVParameterChoice& c : choices)
                    popup->addItem(qs(c.title), QVariant::fromValue<qlonglong>(c.value));
                connect(popup, &QComboBox::activated, this, [popup, set](int row) {
                    set(lvp::Value(popup->itemData(row).toLongLong()));
                });
                bindings_.push_back({index, popup, [popup, current] {
                                         const int row =
                                             popup->findData(QVariant::fromValue<qlonglong>(
                                                 current().integerOr(0)));
                                         popup->setCurrentIndex(row);
                                     }});
                return popup;
            }
            const bool integer = isInteger(parameter.type);
            const double low =
                parameter.minimum.value_or(parameter.type == LVParameterType::UInt64 ? 0.0 : -1e9);
            const double high = parameter.maximum.value_or(1e9);
            auto* row = new QWidget(this);
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            QSlider* slider = nullptr;
            if (parameter.minimum && parameter.maximum) {
                slider = new QSlider(Qt::Horizontal, row);
                slider->setRange(0, kSliderSteps);
                slider->setObjectName(QStringLiteral("slider"));
                slider->setMinimumWidth(60);
                layout->addWidget(slider, 1);
                groupSliderDrag(slider, *stage);
            }
            QAbstractSpinBox* spin = nullptr;
            std::function<void(double)> showSpin;
            if (integer) {
                auto* s = new QSpinBox(row);
                s->setRange(int(std::max(low, double(std::numeric_limits<int>::min()))),
                            int(std::min(high, double(std::numeric_limits<int>::max()))));
                s->setKeyboardTracking(false);
                connect(s, &QSpinBox::valueChanged, this,
                        [set](int v) { set(lvp::Value(std::int64_t(v))); });
                showSpin = [s](double v) { s->setValue(int(std::lround(v))); };
                spin = s;
            } else {
                auto* s = new QDoubleSpinBox(row);
                s->setRange(low, high);
                s->setDecimals(high - low <= 10 ? 3 : 1);
                s->setSingleStep(high - low <= 10 ? 0.01 : 1.0);
                s->setKeyboardTracking(false);
                connect(s, &QDoubleSpinBox::valueChanged, this,
                        [set](double v) { set(lvp::Value(v)); });
                showSpin = [s](double v) { s->setValue(v); };
                spin = s;
            }
            spin->setObjectName(QStringLiteral("spin"));
            layout->addWidget(spin);
            if (slider) {
                connect(slider, &QSlider::valueChanged, this, [=](int step) {
                    double v = low + (high - low) * step / kSliderSteps;
                    if (integer) v = std::round(v);
                    if (integer)
                        set(lvp::Value(std::int64_t(v)));
                    else
                        set(lvp::Value(v));
                });
            }
            bindings_.push_back({index, row, [=] {
                                     const double v = current().realOr(0);
                                     const QSignalBlocker b1(spin);
                                     showSpin(v);
                                     if (slider) {
                                         const QSignalBlocker b2(slider);
                                         slider->setValue(int(
                                             std::lround((v - low) / (high - low) * kSliderSteps)));
                                     }
                                 }});
            return row;
        }
        case LVParameterType::String: {
            if (parameter.name == "fontFamilyName") {
                auto* fonts = new QFontComboBox(this);
                connect(fonts, &QFontComboBox::currentFontChanged, this,
                        [set](const QFont& f) { set(lvp::Value(f.family().toStdString())); });
                bindings_.push_back({index, fonts, [fonts, current] {
                                         const QSignalBlocker b(fonts);
                                         fonts->setCurrentFont(
                                             QFont(qs(current().stringOr("Helvetica"))));
                                     }});
                return fonts;
            }
            auto* field = new QLineEdit(this);
            connect(field, &QLineEdit::editingFinished, this,
                    [field, set] { set(lvp::Value(field->text().toStdString())); });
            bindings_.push_back(
                {index, field, [field, current] { field->setText(qs(current().stringOr(""))); }});
            return field;
        }
        case LVParameterType::Date: {
            auto* field = new QDateTimeEdit(this);
            field->setCalendarPopup(true);
            field->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            field->setTimeSpec(Qt::LocalTime);
            connect(field, &QDateTimeEdit::dateTimeChanged, this, [set](const QDateTime& t) {
                set(lvp::Value(lvp::Date::fromUnixSeconds(double(t.toSecsSinceEpoch()))));
            });
            bindings_.push_back({index, field, [field, current] {
                                     // Kept: date() points into the value.
                                     const lvp::Value value = current();
                                     const lvp::Date* d = value.date();
                                     field->setDateTime(QDateTime::fromSecsSinceEpoch(
                                         qint64(d ? d->unixSeconds() : 0)));
                                 }});
            return field;
        }
        case LVParameterType::Color: {
            auto* well = new LVColorWell(this);
            connect(well, &LVColorWell::colorChosen, this,
                    [set](const QColor& c) { set(LVColorWell::valueForColor(c)); });
            bindings_.push_back({index, well, [well, current] {
                                     well->setColor(LVColorWell::colorForValue(current()));
                                 }});
            return well;
        }
        case LVParameterType::FileURL: {
            if (auto* profiles = dynamic_cast<LVProfileStage*>(stage)) {
                auto* popup = new QComboBox(this);
                auto fill = [popup, profiles] {
                    const QSignalBlocker b(popup);
                    popup->clear();
                    for (const lvp::InstalledProfile& p : profiles->colorProfiles())
                        popup->addItem(qs(p.description), qs(p.path.string()));
                    popup->setCurrentIndex(popup->findData(qs(profiles->colorProfileURL())));
                };
                connect(popup, &QComboBox::activated, this, [popup, set](int row) {
                    set(lvp::Value(popup->itemData(row).toString().toStdString()));
                });
                bindings_.push_back({index, popup, fill});
                return popup;
            }
            // Mask and watermark pictures: the small grid of the photos and the bundled ones.
            const bool mask = dynamic_cast<LVConvertAlphaMask*>(stage) != nullptr;
            auto* picker =
                new LVImagePicker(std::string(mask ? LVDefaultsKey::kLastFolderAlphaMask
                                                   : LVDefaultsKey::kLastFolderWatermarkImage),
                                  this);
            bundled_ = bundledPictures(mask ? "Masks" : "Watermarks");
            picker->setCandidates(bundled_);
            pickers_.push_back(picker);
            connect(picker, &LVImagePicker::pathChosen, this,
                    [set](const std::string& path) { set(lvp::Value(path)); });
            bindings_.push_back(
                {index, picker, [picker, current] { picker->setPath(current().stringOr("")); }});
            return picker;
        }
        case LVParameterType::Array: {
            if (parameter.name == "tokens") {
                auto* field = new LVWatermarkTextField(this);
                connect(field, &LVWatermarkTextField::valueEdited, this,
                        [set](const lvp::Value& v) { set(v); });
                bindings_.push_back(
                    {index, field, [field, current] { field->setValue(current()); }});
                return field;
            }
            return nullptr;
        }
        case LVParameterType::PointArray:
        case LVParameterType::Data:
            return nullptr;
    }
    return nullptr;
}

}  // namespace lv::ui
