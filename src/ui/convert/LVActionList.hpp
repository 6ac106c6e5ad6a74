// LVActionList: the converter's stage chain as a column of LVStageRow, one per stage in list
// order, with the add-action pop-up above it (the registry's menu groups and kinds, in its order).
// Rows are dragged by their headers to reorder; holding Ctrl at the drop duplicates the first
// dragged stage instead. Every change is one undoable converter step (LVActionListRules); the list
// follows the converter's chain notifications, keeping the rows of stages that stay. A refused
// addition (a unique kind already present) shows a window-modal alert and changes nothing.
// Keyboard: a row's header moves its action with Alt+Up / Alt+Down and duplicates it from its
// menu; a new action's header takes the focus, and removing the focused action hands the focus to
// the next row (the previous one, or the add button).
// Ownership: borrows the converter, which must outlive the list. Threads: main thread only.
#pragma once

#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>

#include "ui/convert/LVActionListRules.hpp"

class LVBitmapConverter;
class LVConvertStage;
class QMenu;
class QMimeData;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace lv::ui {

class LVStageRow;

class LVActionList : public QWidget {
    Q_OBJECT
  public:
    explicit LVActionList(LVBitmapConverter& converter, QWidget* parent = nullptr);
    ~LVActionList() override;

    // The rows in chain order.
    std::vector<LVStageRow*> rows() const;
    QToolButton* addButton() const { return add_; }
    QMenu* addMenu() const { return menu_; }

    // The photos the editors' image pickers offer.
    void setPickerPhotos(std::vector<std::filesystem::path> photos);

    // Adds a stage of the kind, or shows why not.
    void addStageOfKind(std::int32_t stageID);
    // The drop gap (0…rows) for a position in the list's own coordinates.
    std::size_t dropRowForPosition(QPoint position) const;
    // The drag data of rows.
    static QMimeData* mimeDataForRows(const lv::IndexSet& rows);
    // A drop of that data at a gap; `copy` duplicates instead of moving. False when the data is
    // not rows of this list.
    bool dropRows(const QMimeData* data, std::size_t dropRow, bool copy);

  signals:
    // After the rows were rebuilt or an editor changed its stage.
    void chainEdited();

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void reload();
    void buildAddMenu();
    void startDrag(LVStageRow* row);
    void showRefusal(const LVStageRefusal& refusal);
    void showDropIndicator(std::optional<std::size_t> row);
    void moveRow(LVStageRow* row, int delta);
    void focusRow(LVStageRow* row);
    void focusAfterRemoving(const LVConvertStage* stage);

    LVBitmapConverter& converter_;
    QToolButton* add_;
    QMenu* menu_;
    QScrollArea* scroll_;
    QWidget* column_;
    QVBoxLayout* columnLayout_;
    QWidget* dropIndicator_;
    std::map<const LVConvertStage*, LVStageRow*> rows_;
    std::vector<std::filesystem::path> pickerPhotos_;
};

}  // namespace lv::ui
