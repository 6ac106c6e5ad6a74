#include "ui/convert/LVStageRow.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "convert/LVConvertStage.hpp"
#include "ui/convert/LVStageEditor.hpp"
#include "util/Localization.hpp"

namespace lv::ui {
namespace {

QString localizedQ(const char* english) {
    return QString::fromStdString(lv::localized(english));
}

QToolButton* headerButton(QWidget* parent, const char* iconName, QStyle::StandardPixmap fallback,
                          const char* tip) {
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setIcon(
        QIcon::fromTheme(QString::fromLatin1(iconName), parent->style()->standardIcon(fallback)));
    b->setToolTip(localizedQ(tip));
    return b;
}

}  // namespace

LVStageRow::LVStageRow(std::shared_ptr<LVConvertStage> stage, QWidget* parent)
    : QWidget(parent), stage_(std::move(stage)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    header_ = new QFrame(this);
    static_cast<QFrame*>(header_)->setFrameShape(QFrame::StyledPanel);
    header_->setBackgroundRole(QPalette::Button);
    header_->setAutoFillBackground(true);
    header_->setCursor(Qt::OpenHandCursor);
    header_->installEventFilter(this);
    auto* h = new QHBoxLayout(header_);
    h->setContentsMargins(4, 2, 4, 2);
    collapse_ = new QToolButton(header_);
    collapse_->setAutoRaise(true);
    collapse_->setCheckable(true);
    collapse_->setToolTip(localizedQ("Show or hide the settings"));
    title_ = new QLabel(QString::fromStdString(stage_->stageName()), header_);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    reset_ = headerButton(header_, "edit-undo", QStyle::SP_BrowserReload, "Reset to defaults");
    reset_->setVisible(stage_->isResettable());
    active_ = new QCheckBox(header_);
    active_->setToolTip(localizedQ("Turn the action on or off"));
    close_ =
        headerButton(header_, "window-close", QStyle::SP_TitleBarCloseButton, "Remove the action");
    h->addWidget(collapse_);
    h->addWidget(title_, 1);
    h->addWidget(reset_);
    h->addWidget(active_);
    h->addWidget(close_);
    layout->addWidget(header_);

    editor_ = new LVStageEditor(stage_, this);
    layout->addWidget(editor_);

    connect(collapse_, &QToolButton::toggled, this,
            [this](bool expanded) { stage_->setExpanded(expanded); });
    connect(reset_, &QToolButton::clicked, this,
            [this] { emit actionRequested(stage_.get(), LVStageAction::Reset); });
    connect(active_, &QCheckBox::clicked, this, [this](bool on) {
        emit actionRequested(stage_.get(),
                             on ? LVStageAction::Activate : LVStageAction::Deactivate);
    });
    connect(close_, &QToolButton::clicked, this,
            [this] { emit actionRequested(stage_.get(), LVStageAction::Remove); });
    for (const char* key : {"active", "expanded"})
        observers_.push_back(stage_->propertyObservers().observe(
            key,
            [this](const std::string&, const lvp::Value&, const lvp::Value&) { showFlags(); }));
    showFlags();
}

LVStageRow::~LVStageRow() = default;

void LVStageRow::showFlags() {
    const QSignalBlocker b1(collapse_);
    const QSignalBlocker b2(active_);
    collapse_->setChecked(stage_->isExpanded());
    collapse_->setArrowType(stage_->isExpanded() ? Qt::DownArrow : Qt::RightArrow);
    active_->setChecked(stage_->isActive());
    title_->setEnabled(stage_->isActive());
    editor_->setVisible(stage_->isExpanded());
}

bool LVStageRow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != header_) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        auto* e = static_cast<QMouseEvent*>(event);
        pressed_ = e->button() == Qt::LeftButton;
        pressAt_ = e->position().toPoint();
    } else if (event->type() == QEvent::MouseMove && pressed_) {
        auto* e = static_cast<QMouseEvent*>(event);
        if ((e->position().toPoint() - pressAt_).manhattanLength() >=
            QApplication::startDragDistance()) {
            pressed_ = false;
            emit dragStarted(this);
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        pressed_ = false;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace lv::ui
