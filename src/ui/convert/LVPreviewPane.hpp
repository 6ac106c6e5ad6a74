// LVPreviewPane: the convert view's preview — a mode switch (the result alone, or before and
// after side by side), the image views, a "hold to see the original" button and a busy label,
// fed by an LVPreviewRenderer. The renderer's area follows the single view, or the "before" view
// in before/after mode; zoom and pan of the two views of before/after move together.
// Ownership: borrows the renderer. Threads: main thread only.
#pragma once

#include <QElapsedTimer>
#include <QImage>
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

    LVPreviewImageView* singleView() const { return single_; }
    LVPreviewImageView* beforeView() const { return before_; }
    LVPreviewImageView* afterView() const { return after_; }
    QPushButton* compareButton() const { return compare_; }
    QTabBar* modeBar() const { return mode_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void showImages();
    void updateArea();

    LVPreviewRenderer& renderer_;
    QTabBar* mode_;
    QPushButton* compare_;
    QLabel* busy_;
    LVPreviewImageView* single_;
    LVPreviewImageView* before_;
    LVPreviewImageView* after_;
    QWidget* pair_;
    QImage original_;
    QImage converted_;
    bool failed_ = false;
    bool hasImage_ = false;
    bool showsOriginal_ = false;
    QElapsedTimer compareHeld_;
};

}  // namespace lv::ui
