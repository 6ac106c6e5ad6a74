/*
 * Shows and edits the converter's metadata policy through a pop-up of three modes and a grid with
 * one checkbox per named metadata group. Choosing a mode or ticking a box writes a new policy to
 * the converter. The converter's settings notification then calls refresh, which reads the policy
 * back and sets the pop-up, the boxes and whether the list is visible. refreshing_ stops the
 * boxes' toggled signals from writing the policy back while refresh sets them. exceptions_ keeps
 * "Keep all except…" chosen even when its policy equals one of the two plain ones.
 */
#include "ui/convert/LVMetadataControls.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "convert/LVBitmapConverter.hpp"
#include "platform/imageio/MetadataPolicy.hpp"
#include "ui/common/NotificationBridge.hpp"
#include "util/Localization.hpp"

namespace lv::ui {
namespace {

// The English text is both the lookup key and the fallback wording passed to lv::localized.
QString localizedQ(const char* english) {
    return QString::fromStdString(lv::localized(english));
}

// Returns the English title, which the caller localises. Profile breaks out to the return after
// the switch, and so does any value not listed.
const char* groupTitle(lvp::MetadataGroup group) {
    switch (group) {
        case lvp::MetadataGroup::Location:
            return "Location";
        case lvp::MetadataGroup::Camera:
            return "Camera and lens";
        case lvp::MetadataGroup::MakerNotes:
            return "Maker notes";
        case lvp::MetadataGroup::Dates:
            return "Dates";
        case lvp::MetadataGroup::Author:
            return "Author and copyright";
        case lvp::MetadataGroup::Keywords:
            return "Keywords and rating";
        case lvp::MetadataGroup::Thumbnails:
            return "Thumbnails";
        case lvp::MetadataGroup::Other:
            return "Other";
        case lvp::MetadataGroup::Profile:
            break;
    }
    return "Color profile";
}

}  // namespace

// The pop-up items carry the Mode as item data, so chooseMode and refresh find modes by data
// rather than by row position.
LVMetadataControls::LVMetadataControls(LVBitmapConverter& converter, QWidget* parent)
    : QWidget(parent), converter_(converter) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new QFormLayout;
    mode_ = new QComboBox(this);
    mode_->setObjectName(QStringLiteral("metadataMode"));
    mode_->addItem(localizedQ("Keep all"), int(KeepAll));
    mode_->addItem(localizedQ("Strip all"), int(StripAll));
    mode_->addItem(localizedQ("Keep all except…"), int(KeepWithExceptions));
    form->addRow(localizedQ("Metadata:"), mode_);
    layout->addLayout(form);
    list_ = new QWidget(this);
    auto* grid = new QGridLayout(list_);
    grid->setContentsMargins(0, 0, 0, 0);
    int i = 0;
    // The boxes go three to a row: the fifth group (i = 4) lands at row 1, column 1. groupToggled
    // and refresh pair boxes with groups by index, so the box order must follow
    // metadataGroupNames().
    for (const lvp::MetadataGroupName& g : lvp::metadataGroupNames()) {
        auto* box = new QCheckBox(localizedQ(groupTitle(g.group)), list_);
        box->setObjectName(QString::fromLatin1(g.name.data(), qsizetype(g.name.size())));
        box->setToolTip(localizedQ("Leave this metadata out of the converted files"));
        grid->addWidget(box, i / 3, i % 3);
        groups_.push_back(box);
        // Any toggle rebuilds the whole removed mask from every box, not just the one that
        // changed.
        connect(box, &QCheckBox::toggled, this, [this] { groupToggled(); });
        ++i;
    }
    layout->addWidget(list_);

    // activated is emitted only for a user's choice, so refresh's setCurrentIndex does not loop
    // back into chooseMode.
    connect(mode_, &QComboBox::activated, this,
            [this](int row) { chooseMode(Mode(mode_->itemData(row).toInt())); });
    // Undo, presets or other views changing the converter's settings bring the controls back in
    // line through this.
    observeNotification(this, std::string(kLVBitmapConverterDidChangeSettings), &converter_,
                        [this](const lvp::Notification&) { refresh(); });
    refresh();
}

// KeepWithExceptions leaves the converter's policy untouched and only sets the flag. The explicit
// refresh then shows the list, because no setter runs and so no notification may arrive.
void LVMetadataControls::chooseMode(Mode mode) {
    exceptions_ = mode == KeepWithExceptions;
    if (mode == KeepAll)
        converter_.setMetadataPolicy(lvp::MetadataPolicy::keepAll());
    else if (mode == StripAll)
        converter_.setMetadataPolicy(lvp::MetadataPolicy::stripAll());
    // The exceptions start from what is removed now; the list shows it.
    refresh();
}

void LVMetadataControls::groupToggled() {
    // Ignores the toggles that refresh causes with setChecked.
    if (refreshing_) return;
    // The group values are ORed as bit flags: with Location and Dates ticked, removed is the OR of
    // those two values.
    std::uint32_t removed = 0;
    std::size_t i = 0;
    for (const lvp::MetadataGroupName& g : lvp::metadataGroupNames())
        if (i < groups_.size() && groups_[i++]->isChecked())
            removed |= static_cast<std::uint32_t>(g.group);
    // With no box ticked the mask is 0, which refresh then reads as keeping everything.
    converter_.setMetadataPolicy(lvp::MetadataPolicy{removed});
}

void LVMetadataControls::refresh() {
    refreshing_ = true;
    const lvp::MetadataPolicy policy = converter_.metadataPolicy();
    Mode mode = KeepWithExceptions;
    // Once exceptions_ is set, even a keep-everything policy stays in "Keep all except…" with an
    // empty list.
    if (!exceptions_ && policy.keepsAll())
        mode = KeepAll;
    else if (!exceptions_ && policy == lvp::MetadataPolicy::stripAll())
        mode = StripAll;
    // A policy the two plain choices cannot show opens the list whatever was chosen before.
    exceptions_ = mode == KeepWithExceptions;
    mode_->setCurrentIndex(mode_->findData(int(mode)));
    std::size_t i = 0;
    for (const lvp::MetadataGroupName& g : lvp::metadataGroupNames())
        if (i < groups_.size()) groups_[i++]->setChecked(policy.removes(g.group));
    list_->setVisible(mode == KeepWithExceptions);
    refreshing_ = false;
}

}  // namespace lv::ui
