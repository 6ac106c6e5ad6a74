// LVStageEditor: the editor of one stage, generated from its kind's parameter table.
//
// Each parameter gets the control its editor hint, or else its type, calls for: a check box for a
// switch, a pop-up of the modes of an integer mode (or of a switch with titled modes), the 3 × 3
// position control for a position mask, a slider with a field for numbers with both limits and a
// field otherwise, a field with the suggested values (resolution), a text field, the font pop-up,
// a date field, a colour well, the pop-up of the offered profiles, the picture picker
// (LVImagePicker) and the watermark text field. The curve parameters are edited by the curves
// editor (LVCurvesEditor) above the rows; hidden parameters (folded groups) get nothing.
// Labels and units come from the table; a row is shown only while the current modes use its
// parameter, and takes the label the mode gives it ("Width" for Scale's edge in the
// width-and-height mode). Controls carry the parameter's name as object name.
//
// Every edit goes through the stage's editParameter, so it is recorded with the undo manager the
// stage has (the converter's while the stage is in its chain); a slider drag and a run of typing
// in the watermark text are one undo step each. The editor observes the stage and follows changes
// made elsewhere (undo, presets, reset).
// Ownership: shares the stage. Threads: main thread only.
#pragma once

#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/ObserverToken.hpp"
#include "platform/value/Value.hpp"

class LVConvertStage;
class QFormLayout;
class QLabel;
struct LVStageParameter;

namespace lv::ui {

class LVImagePicker;

class LVStageEditor : public QWidget {
    Q_OBJECT
  public:
    explicit LVStageEditor(std::shared_ptr<LVConvertStage> stage, QWidget* parent = nullptr);
    ~LVStageEditor() override;

    LVConvertStage& stage() const { return *stage_; }
    const std::shared_ptr<LVConvertStage>& sharedStage() const { return stage_; }
    // The control made for a parameter, or null when it has none.
    QWidget* controlForParameter(std::string_view name) const;
    // Whether the row of a parameter is shown (its control exists and the modes use it).
    bool isParameterShown(std::string_view name) const;
    // The label shown before a parameter's control ("" for check boxes and unknown names).
    QString labelForParameter(std::string_view name) const;
    // The header's reset: the stage's resetToDefaults as one undo step.
    void reset();
    // The photos the image pickers offer (before the bundled pictures).
    void setPickerPhotos(const std::vector<std::filesystem::path>& photos);

  signals:
    // After any change of the stage's parameters or of its active flag, made here or elsewhere.
    void stageChanged();

  private:
    struct Binding {
        int index;
        QWidget* control;               // what controlForParameter answers
        QWidget* field = nullptr;       // the form row's field (the control, with its unit)
        QLabel* label = nullptr;        // the form row's label; null for check boxes
        std::function<void()> refresh;  // shows the stage's current value
    };

    void build();
    void addRow(int index, QWidget* control);
    // Shows the rows the current modes use, with the labels the modes give them.
    void showModes();
    void refreshAll();
    void stageDidChange(const std::string& key);
    // A person's edit of parameter `index`, unless the controls are only being refreshed.
    void set(int index, const lvp::Value& value);
    void bind(int index, QWidget* control, std::function<void()> refresh);

    // The controls, one function per kind of control.
    QWidget* makeControl(int index);
    QWidget* makeCheckBox(int index);
    QWidget* makeModePopup(int index);
    QWidget* makePositionControl(int index);
    QWidget* makeNumberControl(int index);
    QWidget* makeSuggestedNumber(int index);
    QWidget* makeTextField(int index);
    QWidget* makeFontPopup(int index);
    QWidget* makeDateField(int index);
    QWidget* makeColorWell(int index);
    QWidget* makeProfilePopup(int index);
    QWidget* makePicturePicker(int index);
    QWidget* makeWatermarkText(int index);
    QWidget* makeCurvesEditor();

    const LVStageParameter& parameter(int index) const;

    std::shared_ptr<LVConvertStage> stage_;
    QFormLayout* form_ = nullptr;
    std::vector<Binding> bindings_;
    std::vector<LVImagePicker*> pickers_;
    std::vector<std::filesystem::path> bundled_;
    std::vector<lvp::ObserverToken> observers_;
    bool refreshing_ = false;
    bool typingGroupOpen_ = false;  // an undo group spanning a run of typing
};

}  // namespace lv::ui
