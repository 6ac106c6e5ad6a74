/*
 * Builds a page with a centred, word-wrapped description and a Back button whose click emits
 * goBack. It keeps the photos it was given only so that its title can count them.
 */
#include "ui/shell/LVConvertPlaceholderViewController.hpp"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/shell/LVText.hpp"

LVConvertPlaceholderViewController::LVConvertPlaceholderViewController(LVFileArray items,
                                                                       QWidget* parent)
    : LVViewController(parent), items_(std::move(items)) {
    auto* label = new QLabel(
        lv::ui::text("The convert view comes here: the chain of actions with their settings, the "
                     "output format, names and a live preview of the chosen photos."),
        this);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    auto* back = new QPushButton(QIcon::fromTheme("go-previous"), lv::ui::text("Back"), this);
    // The click goes straight to the goBack signal, so whoever holds the page decides where Back
    // leads.
    connect(back, &QPushButton::clicked, this, &LVConvertPlaceholderViewController::goBack);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(label);
    layout->addWidget(back, 0, Qt::AlignCenter);
    layout->addStretch();
}

QString LVConvertPlaceholderViewController::navigationTitle() const {
    QString title = lv::ui::text("Lumivorant - Convert");
    // Only a single photo gets the singular suffix. Any other count, zero included, fills the %@
    // template, so 3 items give " (3 photos)" and 0 gives " (0 photos)".
    if (items_.size() == 1) return title + lv::ui::text(" (1 photo)");
    return title + lv::ui::text(" (%@ photos)", {std::to_string(items_.size())});
}
