// LVStageEditor: the editor of one stage, generated from its kind's parameter table.
//
// Each shown parameter gets the control its type calls for: a check box for booleans, a pop-up for
// enumerated integers (LVParameterPresentation), a slider with a spin box for numbers with both
// limits and a spin box otherwise, a text field for strings, a date field, a colour well (the
// desktop colour dialog), a font pop-up for the font family, a profile pop-up for profile stages
// and the image picker (LVImagePicker) for other file references. Kinds with parameters no table
// row can describe add their own widget (the curves editor, the watermark text field) through
// makeCustomEditor(). Controls carry the parameter's name as object name.
//
// Every edit goes through the stage's setters, so it is recorded with the undo manager the stage
// has (the converter's while the stage is in its chain); a slider drag is one undo step. The
// editor observes the stage and follows changes made elsewhere (undo, presets, reset).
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

class LVConvertStage;
class QFormLayout;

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
        QWidget* control;
        std::function<void()> refresh;  // shows the stage's current value
    };

    void build();
    QWidget* makeControl(int index);
    QWidget* makeCustomEditor();
    void stageDidChange(const std::string& key);
    // Runs a stage edit unless the control is only being refreshed.
    void edit(const std::function<void()>& change);

    std::shared_ptr<LVConvertStage> stage_;
    QFormLayout* form_ = nullptr;
    std::vector<Binding> bindings_;
    std::vector<LVImagePicker*> pickers_;
    std::vector<std::filesystem::path> bundled_;
    std::vector<lvp::ObserverToken> observers_;
    bool refreshing_ = false;
};

}  // namespace lv::ui
