/*
 * Builds one row of the action list: a header frame holding the collapse button, the stage's
 * title, a reset button, an active check box and a remove button, above an LVStageEditor for the
 * same shared stage. Only the collapse button writes to the stage itself; reset, active and remove
 * emit actionRequested, while moves, duplicate and drags leave as signals for the list to carry
 * out. The stage's "active" and "expanded" observers call showFlags, the one place where the
 * header's checked states, arrow, title and editor visibility are set from the stage.
 */
#include "ui/convert/LVStageRow.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "convert/LVConvertStage.hpp"
#include "ui/convert/LVActionListAccessible.hpp"
#include "ui/convert/LVStageEditor.hpp"
#include "util/Localization.hpp"

namespace lv::ui {
namespace {

QString localizedQ(const char* english) {
    return QString::fromStdString(lv::localized(english));
}

// Takes the icon from the icon theme by name and falls back to the parent style's standard pixmap
// when the theme has none; the tooltip and the accessible name are localized separately.
QToolButton* headerButton(QWidget* parent, const char* iconName, QStyle::StandardPixmap fallback,
                          const char* tip, const char* name) {
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setIcon(
        QIcon::fromTheme(QString::fromLatin1(iconName), parent->style()->standardIcon(fallback)));
    b->setToolTip(localizedQ(tip));
    b->setAccessibleName(localizedQ(name));
    return b;
}

}  // namespace

LVStageRow::LVStageRow(std::shared_ptr<LVConvertStage> stage, QWidget* parent)
    : QWidget(parent), stage_(std::move(stage)) {
    installActionListAccessibility();
    setAccessibleName(QString::fromStdString(stage_->stageName()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    header_ = new QFrame(this);
    // header_ is declared as a plain QWidget but created as a QFrame, so the cast is needed to
    // reach setFrameShape.
    static_cast<QFrame*>(header_)->setFrameShape(QFrame::StyledPanel);
    header_->setBackgroundRole(QPalette::Button);
    header_->setAutoFillBackground(true);
    header_->setCursor(Qt::OpenHandCursor);
    // The row filters the header's mouse events to detect the start of a drag (see eventFilter).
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
    reset_ = headerButton(header_, "edit-undo", QStyle::SP_BrowserReload, "Reset to defaults",
                          "Reset to Defaults");
    // Reset is offered only for resettable stages; showMenu applies the same check to its Reset
    // entry.
    reset_->setVisible(stage_->isResettable());
    active_ = new QCheckBox(header_);
    active_->setToolTip(localizedQ("Turn the action on or off"));
    active_->setAccessibleName(localizedQ("Active"));
    close_ = headerButton(header_, "window-close", QStyle::SP_TitleBarCloseButton,
                          "Remove the action", "Remove Action");
    h->addWidget(collapse_);
    h->addWidget(title_, 1);
    h->addWidget(reset_);
    h->addWidget(active_);
    h->addWidget(close_);
    layout->addWidget(header_);

    editor_ = new LVStageEditor(stage_, this);
    layout->addWidget(editor_);

    // The row writes nothing back from toggled itself; the "expanded" observer then runs
    // showFlags, which updates the arrow and the editor's visibility.
    connect(collapse_, &QToolButton::toggled, this,
            [this](bool expanded) { stage_->setExpanded(expanded); });
    connect(reset_, &QToolButton::clicked, this,
            [this] { emit actionRequested(stage_.get(), LVStageAction::Reset); });
    // The box's new state is not applied here; if the list's handling of the request changes the
    // stage, the "active" observer brings the box and the title in line through showFlags.
    connect(active_, &QCheckBox::clicked, this, [this](bool on) {
        emit actionRequested(stage_.get(),
                             on ? LVStageAction::Activate : LVStageAction::Deactivate);
    });
    connect(close_, &QToolButton::clicked, this,
            [this] { emit actionRequested(stage_.get(), LVStageAction::Remove); });
    // The keyboard's way to what dragging the header does, and the header's menu.
    auto shortcut = [this](QKeySequence keys, auto handler) {
        auto* s = new QShortcut(keys, header_);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, handler);
    };
    shortcut(QKeySequence(Qt::ALT | Qt::Key_Up), [this] { emit moveRequested(this, -1); });
    shortcut(QKeySequence(Qt::ALT | Qt::Key_Down), [this] { emit moveRequested(this, 1); });
    shortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), [this] {
        // The menu opens at the centre of the header's focus child, or of the header itself when
        // it has none.
        QWidget* at = header_->focusWidget() ? header_->focusWidget() : header_;
        showMenu(at->mapToGlobal(at->rect().center()));
    });
    // The custom policy turns right clicks (and the context-menu key) into
    // customContextMenuRequested, which reports a position in header coordinates, hence
    // mapToGlobal.
    header_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { showMenu(header_->mapToGlobal(at)); });

    // Both flags share one handler, which ignores the key and the values and redraws every flag.
    for (const char* key : {"active", "expanded"})
        observers_.push_back(stage_->propertyObservers().observe(
            key,
            [this](const std::string&, const lvp::Value&, const lvp::Value&) { showFlags(); }));
    showFlags();
}

LVStageRow::~LVStageRow() = default;

void LVStageRow::showFlags() {
    // Without the blockers, setChecked would emit toggled on the collapse button and call
    // setExpanded again from inside the observer.
    const QSignalBlocker b1(collapse_);
    const QSignalBlocker b2(active_);
    collapse_->setChecked(stage_->isExpanded());
    collapse_->setArrowType(stage_->isExpanded() ? Qt::DownArrow : Qt::RightArrow);
    active_->setChecked(stage_->isActive());
    title_->setEnabled(stage_->isActive());
    editor_->setVisible(stage_->isExpanded());
    collapse_->setAccessibleName(stage_->isExpanded() ? localizedQ("Hide Settings")
                                                      : localizedQ("Show Settings"));
    noteStageRowChanged(this);
}

void LVStageRow::showMenu(const QPoint& globalPosition) {
    // The menu is rebuilt on each request, so the Reset entry and the on/off entry match the stage
    // at that moment; WA_DeleteOnClose frees it once closed.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(localizedQ("Move Up"), QKeySequence(Qt::ALT | Qt::Key_Up), this,
                    [this] { emit moveRequested(this, -1); });
    menu->addAction(localizedQ("Move Down"), QKeySequence(Qt::ALT | Qt::Key_Down), this,
                    [this] { emit moveRequested(this, 1); });
    menu->addAction(localizedQ("Duplicate"), this, [this] { emit duplicateRequested(this); });
    menu->addSeparator();
    if (stage_->isResettable())
        menu->addAction(localizedQ("Reset to Defaults"), this,
                        [this] { emit actionRequested(stage_.get(), LVStageAction::Reset); });
    const bool active = stage_->isActive();
    // active is captured when the menu is built, so the entry requests the opposite of the state
    // the stage had when the menu opened.
    menu->addAction(localizedQ(active ? "Turn Off" : "Turn On"), this, [this, active] {
        emit actionRequested(stage_.get(),
                             active ? LVStageAction::Deactivate : LVStageAction::Activate);
    });
    menu->addAction(localizedQ("Remove Action"), this,
                    [this] { emit actionRequested(stage_.get(), LVStageAction::Remove); });
    menu->popup(globalPosition);
}

// A left press arms pressed_; a move whose Manhattan distance from the press reaches
// startDragDistance emits dragStarted once and swallows that move. With a distance of 4, a press
// at (10,10) and a move to (13,12) (distance 5) starts the drag.
bool LVStageRow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != header_) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        auto* e = static_cast<QMouseEvent*>(event);
        // A press of any other button disarms pressed_, so only left-button drags start.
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
