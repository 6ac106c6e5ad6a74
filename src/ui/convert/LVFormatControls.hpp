// LVFormatControls: the output format pop-up and below it the options panel of the chosen format,
// both made from the output-format table (lvp::outputFormats(); none for numbers outside it):
// quality, lossless, TIFF compression, colour model, depth and alpha as each format's row says.
// Choosing a format is one undo step that also resets the options
// (LVBitmapConverter::chooseImageFormat). Every option edit goes through the converter's setters
// (undoable); the controls follow the converter's settings notifications (undo, presets). Below
// the pop-up, one read-only line per further output of the converter (a preset's "outputs") says
// what else a conversion writes; below the panel, what the format cannot hold of the settings
// (a preset's 16-bit JPEG, say) and what is written instead.
// Ownership: borrows the converter. Threads: main thread only.
#pragma once

#include <QWidget>
#include <cstdint>

class LVBitmapConverter;
class LVConvertOutput;
class QLabel;
class QCheckBox;
class QComboBox;
class QSlider;
class QStackedWidget;

namespace lvp {
struct OutputFormat;
}

namespace lv::ui {

class LVFormatControls : public QWidget {
    Q_OBJECT
  public:
    explicit LVFormatControls(LVBitmapConverter& converter, QWidget* parent = nullptr);

    QComboBox* formatPopup() const { return format_; }
    // The panel shown (null for formats without one).
    QWidget* currentPanel() const;
    // The format pop-up's choice, as one edit.
    void chooseFormat(std::int32_t format);
    // The further outputs' lines (hidden when there are none).
    QLabel* extraOutputsLabel() const { return extras_; }
    // What the format cannot hold of the settings (hidden when it holds all).
    QLabel* notesLabel() const { return notes_; }
    // "Also writes: TIFF 16-bit as “tiff/*.tif”".
    static QString extraOutputLine(const LVConvertOutput& output);

  private:
    QWidget* makePanel(const lvp::OutputFormat& format);
    void refresh();

    LVBitmapConverter& converter_;
    QComboBox* format_;
    QStackedWidget* panels_;
    QLabel* extras_;
    QLabel* notes_;
    bool refreshing_ = false;
};

}  // namespace lv::ui
