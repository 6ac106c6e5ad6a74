// LVRenameDialog: the rename sheet — the preset pop-up of the rename presets (choose, save, save
// as, rename, delete, restore the defaults), the pattern with its tokens as chips
// (LVRenamePatternField: a click on a chip edits its settings, tokens come from the Insert menu or
// the palette), the same pattern in the renamer's text form below it (either edits the other), and
// the live list of the names the pattern gives the photos, with warnings for names that occur more
// than once.
//
// The name preview is computed on the editor's own queue (LVBatchRenamePreview) and cancelled by
// the next edit. With a converter (the convert view's "Edit…"), names take its extension.
// Ownership: borrows the converter and the preset store. Threads: main thread only.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/LVFile.hpp"
#include "rename/LVBatchRenamePreview.hpp"
#include "rename/LVBatchRenameSettings.hpp"

class LVBatchRenamePresetStore;
class LVBitmapConverter;

namespace lv::ui {
class LVRenamePatternField;
class LVRenamePresetMenu;
class LVRenameTokenPalette;
}  // namespace lv::ui

class LVRenameDialog : public QDialog {
    Q_OBJECT
  public:
    // `presets` null: the program's rename presets (LVBatchRenamer::defaultBatchRenamer()).
    LVRenameDialog(QWidget* window, const LVBatchRenameSettings& settings, LVFileArray items,
                   const LVBitmapConverter* converter = nullptr,
                   LVBatchRenamePresetStore* presets = nullptr);

    const LVFileArray& items() const { return items_; }
    // The pattern as edited (the last one that parsed).
    const LVBatchRenameSettings& settings() const { return settings_; }
    // Replaces the pattern (both fields and the names follow).
    void setSettings(const LVBatchRenameSettings& settings);
    // Item i's new name; computed now when the preview has not delivered yet.
    std::vector<std::string> resultNames() const;

    // The text form of the pattern.
    QLineEdit* patternField() const { return pattern_; }
    lv::ui::LVRenamePatternField* chipField() const { return chips_; }
    lv::ui::LVRenameTokenPalette* tokenPalette() const { return palette_; }
    lv::ui::LVRenamePresetMenu* presetMenu() const { return presets_; }
    QString warningText() const { return warning_->text(); }
    // The preview's names as shown (empty until the first preview arrives).
    std::vector<std::string> previewNames() const;
    bool isPreviewCurrent() const { return previewCurrent_; }

  private:
    void patternEdited();
    void showCheck(const LVBatchRenameCheck& check);
    void insertToken(const LVBatchRenameToken& token);
    void chipsEdited();
    void patternChanged();
    std::string exampleFor(const LVBatchRenameToken& token) const;

    LVFileArray items_;
    std::vector<std::shared_ptr<const LVBatchRenameItem>> renameItems_;
    const LVBitmapConverter* converter_;
    LVBatchRenameSettings settings_;
    std::optional<LVBatchRenameCheck> check_;
    bool previewCurrent_ = false;
    QLineEdit* pattern_;
    lv::ui::LVRenamePatternField* chips_;
    lv::ui::LVRenameTokenPalette* palette_;
    lv::ui::LVRenamePresetMenu* presets_ = nullptr;
    bool syncing_ = false;  // one field is being set from the other
    QLabel* error_;
    QLabel* warning_;
    QTableWidget* table_;
    QPushButton* ok_;
    LVBatchRenamePreview preview_;
};
