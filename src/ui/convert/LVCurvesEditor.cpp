/*
 * Edits the Curves stage through a channel pop-up above an LVCurvesView. Each didUpdate writes the
 * view's points into the current channel's points parameter, and a drag's start and finish signals
 * wrap those writes in one undo group when the stage has an undo manager. Stage changes come back
 * through its property observers into refresh(); tracking_ blocks refresh during a drag, so the
 * dragged points are not overwritten.
 */
#include "ui/convert/LVCurvesEditor.hpp"

#include <QComboBox>
#include <QVBoxLayout>

#include "convert/stages/LVConvertCurves.hpp"
#include "platform/foundation/UndoManager.hpp"
#include "ui/convert/LVCurvesView.hpp"
#include "util/Localization.hpp"

namespace lv::ui {

LVCurvesEditor::LVCurvesEditor(std::shared_ptr<LVConvertStage> stage, QWidget* parent)
    : QWidget(parent), stage_(std::move(stage)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    channel_ = new QComboBox(this);
    channel_->setObjectName(QStringLiteral("currentChannel"));
    // The channels in the order of their values 0…3, titled by the table.
    const LVStageParameter& channels = stage_->parameters()[LVConvertCurves::kCurrentChannel];
    for (const LVParameterMode& m : channels.modeList)
        channel_->addItem(QString::fromStdString(lv::localized(m.title)));
    channel_->setAccessibleName(QString::fromStdString(lv::localized("Channel")));
    view_ = new LVCurvesView(this);
    layout->addWidget(channel_, 0, Qt::AlignLeft);
    layout->addWidget(view_, 0, Qt::AlignHCenter);

    // The stage must be an LVConvertCurves; the raw pointer captured below lives as long as
    // stage_, which the editor shares.
    auto* curves = static_cast<LVConvertCurves*>(stage_.get());
    // activated comes only from the user's choice, not from setCurrentIndex in refresh, so a
    // refresh does not write back to the stage.
    connect(channel_, &QComboBox::activated, this,
            [curves](int row) { curves->setCurrentChannel(row); });
    connect(view_, &LVCurvesView::willStartTracking, this, [this] {
        tracking_ = true;
        if (lvp::UndoManager* undo = stage_->undoManager()) undo->beginUndoGrouping();
    });
    connect(view_, &LVCurvesView::didUpdate, this, [this, curves] {
        curves->setPoints(LVConvertCurves::Parameter(pointsParameter()), view_->controlPoints());
    });
    connect(view_, &LVCurvesView::didFinishTracking, this, [this] {
        tracking_ = false;
        if (lvp::UndoManager* undo = stage_->undoManager()) undo->endUndoGrouping();
    });
    observers_.push_back(stage_->propertyObservers().observeAll(
        [this](const std::string&, const lvp::Value&, const lvp::Value&) { refresh(); }));
    refresh();
}

// Channel 1 to 3 picks the parameter that many places after kPointsA; 0 or any other value picks
// kPointsA, e.g. channel 2 gives kPointsA + 2.
int LVCurvesEditor::pointsParameter() const {
    const std::int32_t channel = static_cast<LVConvertCurves*>(stage_.get())->currentChannel();
    return channel >= 1 && channel <= 3 ? LVConvertCurves::kPointsA + channel
                                        : LVConvertCurves::kPointsA;
}

void LVCurvesEditor::refresh() {
    if (tracking_) return;  // the view holds the points being dragged
    auto* curves = static_cast<LVConvertCurves*>(stage_.get());
    const std::int32_t channel = curves->currentChannel();
    channel_->setCurrentIndex(channel >= 1 && channel <= 3 ? channel : 0);
    static const Qt::GlobalColor kColors[] = {Qt::color0, Qt::red, Qt::darkGreen, Qt::blue};
    // Entry 0 goes unused: the all-channels curve gets an invalid QColor, which the view draws in
    // the palette's text colour.
    view_->setCurveColor(channel >= 1 && channel <= 3 ? QColor(kColors[channel]) : QColor());
    const std::vector<lvp::Point> points =
        curves->points(LVConvertCurves::Parameter(pointsParameter()));
    // Skipping equal points keeps the view's selection (setControlPoints resets it to point 0)
    // when the stage reports back the points the view just wrote.
    if (points != view_->controlPoints()) view_->setControlPoints(points);
}

}  // namespace lv::ui
