// LVFormatControls: the output format pop-up and below it the options panel of the chosen format
// (GIF, JPEG, JPEG 2000, PDF, PNG, TIFF, BMP; none for other numbers): quality, TIFF compression,
// colour model, depth and alpha as each format can store them. Choosing a format is one undo step
// that also resets the options (RGB, 8 bits, quality 0.8, no compression; alpha on for PNG and
// TIFF, off otherwise). Every option edit goes through the converter's setters (undoable); the
// controls follow the converter's settings notifications (undo, presets). Below the pop-up, one
// read-only line per further output of the converter (a preset's "outputs") says what else a
// conversion writes.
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
    // "Also writes: TIFF 16-bit as “tiff/*.tif”".
    static QString extraOutputLine(const LVConvertOutput& output);

  private:
    QWidget* makePanel(std::int32_t format);
    void refresh();

    LVBitmapConverter& converter_;
    QComboBox* format_;
    QStackedWidget* panels_;
    QLabel* extras_;
    bool refreshing_ = false;
};

}  // namespace lv::ui
