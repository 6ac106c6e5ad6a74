// LVOutputNames: the convert view's output names — the rename pop-up ("Original", "Custom
// settings" while the converter's pattern equals no rename preset, the rename presets, "Edit…")
// and the table of each photo's output name with its warning badge and tooltip (duplicate names,
// output sizes too small or too large) and the warning line above it; with further outputs (a
// preset's "outputs"), a column with the names they get. Names are computed on the
// rename preview's background queue over a copy of the converter, after every change of the
// converter's settings or chain (coalesced per turn of the event loop). The photos' properties
// are read once, on a background queue of the view's own; names follow when they have arrived.
// Ownership: borrows the converter and the rename preset store (may be null: no presets).
// Threads: main thread only.
#pragma once

#include <QWidget>
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rename/LVBatchRenamer.hpp"

class LVBatchRenameItem;
class LVBatchRenamePresetStore;
class LVBatchRenamePreview;
class LVBitmapConverter;
class QComboBox;
namespace lvp {
class DispatchQueue;
}
class QLabel;
class QTableWidget;

namespace lv::ui {

class LVOutputNames : public QWidget {
    Q_OBJECT
  public:
    LVOutputNames(LVBitmapConverter& converter, std::vector<std::filesystem::path> photos,
                  LVBatchRenamePresetStore* renamePresets, QWidget* parent = nullptr);
    ~LVOutputNames() override;

    QComboBox* renamePopup() const { return rename_; }
    QTableWidget* table() const { return table_; }
    QLabel* warningLabel() const { return warning_; }
    // The last computed names (empty until the first computation ends).
    const std::optional<LVBatchRenameCheck>& check() const { return check_; }
    // Rows selected in the table (the first one is the previewed photo).
    std::vector<std::size_t> selectedRows() const;
    void selectRows(const std::vector<std::size_t>& rows);
    // Removes photos (rows in ascending order) with their names; the selection moves to the first
    // removed row, or to the new last row.
    void removeRows(const std::vector<std::size_t>& rows);
    // The rows a row command acts on: the selection when it holds `row`, else `row` alone.
    std::vector<std::size_t> rowsForCommandAt(int row) const;

  public slots:
    // Recomputes the names and rebuilds the rename pop-up.
    void refresh();

  signals:
    // "Edit…" was chosen: the rename sheet should edit the converter's pattern.
    void editRenameRequested();
    // New names arrived.
    void namesChanged();
    // The first selected row changed (-1: none).
    void currentRowChanged(int row);
    // The table's row commands ("Convert…", "Remove from List") on these rows.
    void convertRowsRequested(std::vector<std::size_t> rows);
    void removeRowsRequested(std::vector<std::size_t> rows);

  private:
    void rebuildRenamePopup();
    void renameChosen(int row);
    void showNames(const LVBatchRenameCheck& check);
    void loadItems();
    void showRowMenu(const QPoint& position);

    LVBitmapConverter& converter_;
    std::vector<std::filesystem::path> photos_;
    std::vector<std::shared_ptr<const LVBatchRenameItem>> items_;
    LVBatchRenamePresetStore* renamePresets_;
    std::unique_ptr<LVBatchRenamePreview> preview_;
    QComboBox* rename_;
    QLabel* warning_;
    QTableWidget* table_;
    std::optional<LVBatchRenameCheck> check_;
    bool pending_ = false;
    bool rebuilding_ = false;
    bool itemsLoaded_ = false;
    bool itemsLoading_ = false;
    // Tells the reading task to stop when the view goes.
    std::shared_ptr<std::atomic<bool>> stopLoading_ = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<lvp::DispatchQueue> loader_;
};

}  // namespace lv::ui
