// LVCurvesEditor: the Curves stage's editor — a channel pop-up (all, red, green, blue: the stage's
// currentChannel) over an LVCurvesView showing that channel's points. A drag changes the stage's
// points as it goes, recorded as one undo step from press to release.
// Ownership: shares the stage. Threads: main thread only.
#pragma once

#include <QWidget>
#include <memory>
#include <vector>

#include "platform/foundation/ObserverToken.hpp"

class LVConvertStage;
class QComboBox;

namespace lv::ui {

class LVCurvesView;

class LVCurvesEditor : public QWidget {
    Q_OBJECT
  public:
    LVCurvesEditor(std::shared_ptr<LVConvertStage> stage, QWidget* parent = nullptr);

    LVCurvesView* curvesView() const { return view_; }
    QComboBox* channelPopup() const { return channel_; }

  public slots:
    // Shows the stage's current channel and points (after edits elsewhere, such as undo).
    void refresh();

  private:
    int pointsParameter() const;

    std::shared_ptr<LVConvertStage> stage_;
    QComboBox* channel_;
    LVCurvesView* view_;
    bool tracking_ = false;
    std::vector<lvp::ObserverToken> observers_;
};

}  // namespace lv::ui
