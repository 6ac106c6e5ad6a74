// The tips palette.
#include "ui/shell/LVTipsPalette.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "operations/LVDefaults.hpp"
#include "ui/shell/LVText.hpp"
#include "util/Localization.hpp"

// Only direct children of window are searched, so each window reuses the palette it owns; a null
// window gets a new parentless palette on every call.
LVTipsPalette* LVTipsPalette::forWindow(QWidget* window) {
    if (window)
        if (auto* tips = window->findChild<LVTipsPalette*>(QString(), Qt::FindDirectChildrenOnly))
            return tips;
    return new LVTipsPalette(window);
}

std::vector<std::string> LVTipsPalette::tips() {
    // English source texts, localised on each call; their order here is the order Previous and
    // Next step through.
    static const char* const english[] = {
        "Drop photos or whole folders on the window: every photo inside the folders is added.",
        "Press Space to see the selected photo at full size; Left and Right step through the "
        "photos.",
        "Hold Ctrl and turn the mouse wheel over the photos to make the thumbnails larger or "
        "smaller.",
        "Press Ctrl+F to narrow the photo list with filters: by date, size, camera, rating and "
        "more.",
        "In the convert view, choose Before/After and drag the divider to compare the original "
        "with the result at the same place and zoom.",
        "Hold Ctrl while turning the mouse wheel over the preview to zoom in; drag to look "
        "around.",
        "Drag an action by its header to change the order; hold Ctrl when you drop it to add a "
        "copy.",
        "A preset keeps a whole conversion — its actions, format and names. Save one from the "
        "Preset pop-up of the convert view.",
        "In the rename sheet, click a token to change it: the digits of a counter, the format of "
        "a date, what to find and replace.",
        "A rename pattern can also be typed: {date:yyyy-MM-dd}_{counter:3} names photos by date "
        "and number.",
        "Edit ▸ Undo after copying photos into a folder removes the copies that were not changed "
        "since.",
        "View ▸ Show RAW+JPEG as One Item keeps a RAW photo and its JPEG together.",
        "Every conversion also runs in a terminal: lumivorant convert PHOTOS --preset NAME "
        "--output FOLDER.",
    };
    std::vector<std::string> out;
    // Each call localises anew; the constructor keeps its own copy in tips_.
    for (const char* tip : english) out.push_back(lv::localized(tip));
    return out;
}

// Qt::Tool makes the palette its own small window kept over its parent; tips_ is filled in the
// initialiser so showTip(0) at the end already has text.
LVTipsPalette::LVTipsPalette(QWidget* parent) : QWidget(parent, Qt::Tool), tips_(tips()) {
    setObjectName("LVTipsPalette");
    setWindowTitle(lv::ui::text("Tips"));
    auto* heading = new QLabel(lv::ui::text("Did you know?"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    heading->setFont(bold);
    tip_ = new QLabel(this);
    tip_->setObjectName("tip");
    tip_->setWordWrap(true);
    // Plain text so no tip is ever read as rich text.
    tip_->setTextFormat(Qt::PlainText);
    tip_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    tip_->setMinimumHeight(72);
    count_ = new QLabel(this);
    // A disabled label draws greyed, setting the counter apart from the tip.
    count_->setEnabled(false);
    atLaunch_ = new QCheckBox(lv::ui::text("Show tips at launch"), this);
    atLaunch_->setObjectName("ShowTipsOnLaunch");
    previous_ = new QPushButton(QIcon::fromTheme("go-previous"), lv::ui::text("Previous"), this);
    next_ = new QPushButton(QIcon::fromTheme("go-next"), lv::ui::text("Next"), this);
    // Default button, so Enter steps to the next tip.
    next_->setDefault(true);
    auto* close = new QPushButton(lv::ui::text("Close"), this);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(atLaunch_);
    bottom->addStretch(1);
    bottom->addWidget(count_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(previous_);
    buttons->addWidget(next_);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(tip_, 1);
    layout->addLayout(bottom);
    layout->addLayout(buttons);
    setFixedWidth(440);

    // Indices past either end are wrapped by showTip, so Previous on the first tip shows the last.
    connect(previous_, &QPushButton::clicked, this, [this] { showTip(current_ - 1); });
    connect(next_, &QPushButton::clicked, this, [this] { showTip(current_ + 1); });
    connect(close, &QPushButton::clicked, this, &LVTipsPalette::hidePalette);
    // Escape hides the palette just as Close does.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &LVTipsPalette::hidePalette);
    // Each toggle writes the default at once; there is no separate apply step.
    connect(atLaunch_, &QCheckBox::toggled, this,
            [](bool on) { LVDefaults().set(LVDefaultsKey::kShowTipsOnLaunch, on); });
    showTip(0);
}

void LVTipsPalette::showTip(int index) {
    const int n = int(tips_.size());
    if (n == 0) return;
    // The remainder in C++ keeps the dividend's sign, hence the added n. With 13 tips: index -1
    // gives ((-1 % 13) + 13) % 13 = 12, index 13 gives 0.
    current_ = ((index % n) + n) % n;  // round the ends
    tip_->setText(QString::fromStdString(tips_[std::size_t(current_)]));
    // One-based for the reader, e.g. current_ 0 of 13 tips shows "1 of 13".
    count_->setText(lv::ui::text("%@ of %@", {std::to_string(current_ + 1), std::to_string(n)}));
}

void LVTipsPalette::showEvent(QShowEvent* event) {
    // The preferences may have changed the switch meanwhile.
    const QSignalBlocker block(atLaunch_);
    // Without the blocker this setChecked would fire toggled and write the default back.
    atLaunch_->setChecked(LVDefaults().showTipsOnLaunch());
    QWidget::showEvent(event);
}

void LVTipsPalette::showPalette() {
    // Sized first so width() and height() fit the current tip before centring; without a parent
    // the palette stays where it is.
    adjustSize();
    if (QWidget* window = parentWidget())
        move(window->geometry().center() - QPoint(width() / 2, height() / 2));
    show();
    // raise and activateWindow also bring an already visible palette forward and give it the keys,
    // so Enter and Escape reach it.
    raise();
    activateWindow();
}

void LVTipsPalette::hidePalette() {
    // Only hides: the palette, its current tip and the checkbox survive, and forWindow finds it
    // again.
    hide();
}
