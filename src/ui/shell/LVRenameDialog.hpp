// LVRenameDialog: the rename sheet — the pattern with its tokens as chips (LVRenamePatternField;
// tokens inserted from the Insert menu or dragged from the palette), the same pattern in the
// renamer's text form below it (either edits the other), and the live list of the names the
// pattern gives the photos, with warnings for names that occur more than once.
//
// The name preview is computed on the editor's own queue (LVBatchRenamePreview) and cancelled by
// the next edit.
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

namespace lv::ui {
class LVRenamePatternField;
class LVRenameTokenPalette;
}  // namespace lv::ui

class LVRenameDialog : public QDialog {
    Q_OBJECT
  public:
    LVRenameDialog(QWidget* window, const LVBatchRenameSettings& settings, LVFileArray items);

    const LVFileArray& items() const { return items_; }
    // The pattern as edited (the last one that parsed).
    const LVBatchRenameSettings& settings() const { return settings_; }
    // Item i's new name; computed now when the preview has not delivered yet.
    std::vector<std::string> resultNames() const;

    // The text form of the pattern.
    QLineEdit* patternField() const { return pattern_; }
    lv::ui::LVRenamePatternField* chipField() const { return chips_; }
    lv::ui::LVRenameTokenPalette* tokenPalette() const { return palette_; }
    QString warningText() const { return warning_->text(); }
    // The preview's names as shown (empty until the first preview arrives).
    std::vector<std::string> previewNames() const;
    bool isPreviewCurrent() const { return previewCurrent_; }

  private:
    void patternEdited();
    void showCheck(const LVBatchRenameCheck& check);
    void insertToken(const LVBatchRenameToken& token);
    void chipsEdited();

    LVFileArray items_;
    std::vector<std::shared_ptr<const LVBatchRenameItem>> renameItems_;
    LVBatchRenameSettings settings_;
    std::optional<LVBatchRenameCheck> check_;
    bool previewCurrent_ = false;
    QLineEdit* pattern_;
    lv::ui::LVRenamePatternField* chips_;
    lv::ui::LVRenameTokenPalette* palette_;
    bool syncing_ = false;  // one field is being set from the other
    QLabel* error_;
    QLabel* warning_;
    QTableWidget* table_;
    QPushButton* ok_;
    LVBatchRenamePreview preview_;
};
