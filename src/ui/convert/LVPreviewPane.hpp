// LVPreviewPane: the convert view's preview — a mode switch (the result alone, or before and
// after in one view split by a draggable divider, both at the same place, scale and zoom), the
// image view, a "hold to see the original" button, a busy label, and under the image the output's
// size in pixels with the estimated size of its file, fed by an LVPreviewRenderer. The renderer's
// area follows the view.
// Ownership: borrows the renderer. Threads: main thread only.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QSize>
#include <QWidget>

class QLabel;
class QPushButton;
class QTabBar;

namespace lv::ui {

class LVPreviewImageView;
class LVPreviewRenderer;

class LVPreviewPane : public QWidget {
    Q_OBJECT
  public:
    explicit LVPreviewPane(LVPreviewRenderer& renderer, QWidget* parent = nullptr);

    bool showsBeforeAfter() const;
    void setShowsBeforeAfter(bool on);
    bool showsOriginal() const { return showsOriginal_; }
    void setShowsOriginal(bool on);

    LVPreviewImageView* imageView() const { return view_; }
    QPushButton* compareButton() const { return compare_; }
    QTabBar* modeBar() const { return mode_; }
    // "6000 × 4000 pixels · about 4.2 MB" ("" without a photo).
    QLabel* outputLabel() const { return output_; }
    // What the actions noted about the preview (hidden when nothing).
    QLabel* notesLabel() const { return notes_; }

    // The line under the preview for an output size and an estimate (bytes < 0: none yet).
    static QString outputText(QSize pixels, qint64 bytes, bool estimating);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void showImages();
    void updateArea();
    void showOutput();

    LVPreviewRenderer& renderer_;
    QTabBar* mode_;
    QPushButton* compare_;
    QLabel* busy_;
    LVPreviewImageView* view_;
    QLabel* output_;
    QLabel* notes_;
    QImage original_;
    QImage converted_;
    bool failed_ = false;
    bool hasImage_ = false;
    bool showsOriginal_ = false;
    QSize outputSize_;
    qint64 estimate_ = -1;
    bool estimating_ = false;
    QElapsedTimer compareHeld_;
};

}  // namespace lv::ui
