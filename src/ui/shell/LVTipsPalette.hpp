// LVTipsPalette: the tips — a small window beside the main window showing one tip at a time
// (Previous, Next), with the switch "Show tips at launch" ("ShowTipsOnLaunch"), which the app
// reads at start-up. Closing or hiding the palette leaves the switch as the user set it.
// One palette per main window (forWindow).
// Threads: main thread only.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;

class LVTipsPalette : public QWidget {
    Q_OBJECT
  public:
    // The palette of `window`, made on first use.
    static LVTipsPalette* forWindow(QWidget* window);
    // The tips, in the order shown (localised).
    static std::vector<std::string> tips();

    explicit LVTipsPalette(QWidget* parent = nullptr);

    // Centres the palette over its window and brings it forward.
    void showPalette();
    void hidePalette();

    int currentTip() const { return current_; }
    void showTip(int index);
    QLabel* tipLabel() const { return tip_; }
    QCheckBox* showAtLaunchBox() const { return atLaunch_; }
    QPushButton* nextButton() const { return next_; }
    QPushButton* previousButton() const { return previous_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    std::vector<std::string> tips_;
    int current_ = 0;
    QLabel* tip_;
    QLabel* count_;
    QCheckBox* atLaunch_;
    QPushButton* previous_;
    QPushButton* next_;
};
