// LVMetadataControls: which metadata the converted files keep — a pop-up "Keep all", "Strip all",
// "Keep all except…", and for the last a checklist of the named groups (a ticked group is left
// out). Stored in the converter's output settings (lvp::MetadataPolicy), so presets and the saved
// converter settings carry it; every change is one undoable edit, and the controls follow the
// converter's settings notifications (undo, presets).
// Ownership: borrows the converter. Threads: main thread only.
#pragma once

#include <QWidget>
#include <vector>

class LVBitmapConverter;
class QCheckBox;
class QComboBox;

namespace lv::ui {

class LVMetadataControls : public QWidget {
    Q_OBJECT
  public:
    enum Mode { KeepAll = 0, StripAll = 1, KeepWithExceptions = 2 };

    explicit LVMetadataControls(LVBitmapConverter& converter, QWidget* parent = nullptr);

    QComboBox* modePopup() const { return mode_; }
    // One per named group, in lvp::metadataGroupNames() order; shown with KeepWithExceptions.
    const std::vector<QCheckBox*>& groupBoxes() const { return groups_; }
    void chooseMode(Mode mode);

  private:
    void refresh();
    void groupToggled();

    LVBitmapConverter& converter_;
    QComboBox* mode_;
    QWidget* list_;
    std::vector<QCheckBox*> groups_;
    // The exceptions list stays open while no group is ticked yet.
    bool exceptions_ = false;
    bool refreshing_ = false;
};

}  // namespace lv::ui
