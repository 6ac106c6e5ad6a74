// LVConvertView: the convert view — the conversion setup of the photos being converted, edited in
// place: the preset pop-up, the action list and the format controls on the left; the live preview
// of the photo selected in the output-name table on the right; Back and Convert above.
//
// For the main window: construct it with the photos and the converter being edited (the shared
// converter, normally), put it on the navigation stack, use undoManager() as the window's undo
// manager while it is on top (its Undo and Redo through undo() and redo()), and connect
//   goBack()                   — "Back": return to the photo list;
//   convertClicked(selectedOnly) — "Convert…" (or the table's row command, on the rows it
//                                 selects): ask for the folder and call convertItems();
//   sendClicked()              — "Send To…": convert the photos into a folder of their own
//                                 (convertItems with unique names) and hand the files to the
//                                 desktop's e-mail composer;
//   itemsChanged()             — the table's "Remove from List" removed photos (title changed);
//   convertRequested(op)       — a conversion was queued on LVFileManager (show its progress
//                                 sheet: op is the queued LVConvertOperation);
//   conversionFinished(op, cancelled, converted, folder) — it ended (the end-of-conversion report
//                                 over the photos converted).
// The preview decodes the selected photo through the image service client. The preview and the
// names follow the settings "ShouldAutorotate" and "AlphaColor".
// Ownership: borrows the converter and the preset stores, which must outlive the view.
// Threads: main thread only.
#pragma once

#include <QWidget>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/LVFile.hpp"
#include "platform/foundation/ObserverToken.hpp"

class LVBatchRenamePresetStore;
class LVBitmapConverter;
class LVConvertOperation;
class LVConvertPresetStore;
class QPushButton;

namespace lvp {
class UndoManager;
}

namespace lv::ui {

class LVActionList;
class LVConvertPresetMenu;
class LVFormatControls;
class LVMetadataControls;
class LVOutputNames;
class LVPreviewPane;
class LVPreviewRenderer;

class LVConvertView : public QWidget {
    Q_OBJECT
  public:
    // Over the program's preset stores (LVBitmapConverter::presetStore(), the renamer's presets).
    LVConvertView(LVFileArray items, LVBitmapConverter& converter, QWidget* parent = nullptr);
    LVConvertView(LVFileArray items, LVBitmapConverter& converter, LVConvertPresetStore& presets,
                  LVBatchRenamePresetStore* renamePresets, QWidget* parent = nullptr);
    ~LVConvertView() override;

    const LVFileArray& items() const { return items_; }
    LVBitmapConverter& converter() const { return converter_; }
    lvp::UndoManager& undoManager() const;
    // The Edit menu's Undo and Redo: a run of typing still open in a field (the watermark text
    // while it has the focus) is closed first, so Undo takes back the typing itself.
    bool undo();
    bool redo();
    // "Lumivorant - Convert (1 photo)" / "(%ld photos)".
    QString titleForWindow() const;

    // Queues the conversion of every photo (or the table's selected rows) into `folder` with the
    // computed names, through LVFileManager; null when there is nothing to convert. With
    // `makeUnique`, a name an earlier photo already has gets " 2", " 3", … before its extension
    // (photos gathered into one folder to be sent must not ask about each other).
    std::shared_ptr<LVConvertOperation> convertItems(const std::filesystem::path& folder,
                                                     bool selectedOnly = false,
                                                     bool makeUnique = false);
    // `names` with repeats made unique as convertItems does.
    static std::vector<std::string> uniqueNames(const std::vector<std::string>& names);

    LVActionList* actionList() const { return actions_; }
    LVFormatControls* formatControls() const { return format_; }
    LVMetadataControls* metadataControls() const { return metadata_; }
    LVConvertPresetMenu* presetMenu() const { return presets_; }
    LVOutputNames* outputNames() const { return names_; }
    LVPreviewPane* previewPane() const { return preview_; }
    LVPreviewRenderer* previewRenderer() const { return renderer_; }
    QPushButton* convertButton() const { return convert_; }
    QPushButton* sendButton() const { return send_; }
    QPushButton* backButton() const { return back_; }

    // Shows photo `row` in the preview (-1: none).
    void previewRow(int row);
    // Removes photos from the view (not from the photo list); the title changes (itemsChanged).
    void removeRows(const std::vector<std::size_t>& rows);

  signals:
    void goBack();
    void convertClicked(bool selectedOnly);
    void sendClicked();
    // Photos were removed from the view.
    void itemsChanged();
    void convertRequested(std::shared_ptr<LVConvertOperation> operation);
    void conversionFinished(std::shared_ptr<LVConvertOperation> operation, bool cancelled,
                            LVFileArray converted, std::filesystem::path folder);

  private:
    std::string outputNameForRow(int row) const;
    void observeSettings();
    void finishTyping();

    LVFileArray items_;
    LVBitmapConverter& converter_;
    LVActionList* actions_;
    LVFormatControls* format_;
    LVMetadataControls* metadata_;
    LVConvertPresetMenu* presets_;
    LVOutputNames* names_;
    LVPreviewRenderer* renderer_;
    LVPreviewPane* preview_;
    QPushButton* convert_;
    QPushButton* send_;
    QPushButton* back_;
    int previewRow_ = -1;
    std::optional<std::string> request_;
    std::vector<lvp::ObserverToken> settingsObservers_;
};

}  // namespace lv::ui
