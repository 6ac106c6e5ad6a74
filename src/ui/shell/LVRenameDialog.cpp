/*
 * Runs the rename dialog, keeping three views of one pattern in step: the chip field, its text
 * form and a two-column table of original and new names. An edit in either field lands in
 * settings_, and the other field is refilled under the syncing_ flag so its change signal is
 * ignored. patternChanged then starts a fresh preview whose result arrives in showCheck. Text that
 * fails to parse leaves settings_ at the last good pattern and disables OK.
 */
#include "ui/shell/LVRenameDialog.hpp"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "convert/LVBitmapConverter.hpp"
#include "operations/LVFileRenameItems.hpp"
#include "rename/LVBatchRenamePatternText.hpp"
#include "rename/LVBatchRenamer.hpp"
#include "ui/common/Accessibility.hpp"
#include "ui/shell/LVText.hpp"
#include "util/Localization.hpp"

// The pattern field, its palette and the preset pop-up.
#include "ui/convert/LVRenamePatternField.hpp"
#include "ui/convert/LVRenamePresetMenu.hpp"
#include "ui/convert/LVRenameTokenPalette.hpp"

LVRenameDialog::LVRenameDialog(QWidget* window, const LVBatchRenameSettings& settings,
                               LVFileArray items, const LVBitmapConverter* converter,
                               LVBatchRenamePresetStore* presets)
    : QDialog(window), items_(std::move(items)), converter_(converter), settings_(settings) {
    setObjectName("LVRenameDialog");
    setWindowModality(Qt::WindowModal);
    setWindowTitle(lv::ui::text("Rename Settings"));
    // The rename items are derived once from the files; the preview, the token examples and
    // resultNames all work on this list, in the same order as the table rows.
    renameItems_ = LVFileRenameItems::items(items_);

    auto* title = new QLabel(lv::ui::text("Rename Settings"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);

    chips_ = new lv::ui::LVRenamePatternField(this);
    chips_->setObjectName("patternChips");
    chips_->setAccessibleName(lv::ui::text("Pattern"));
    chips_->setPieces(settings_.tokens());
    chips_->setExampleProvider(
        [this](const LVBatchRenameToken& token) { return exampleFor(token); });
    pattern_ =
        new QLineEdit(QString::fromStdString(LVBatchRenamePatternText::format(settings_)), this);
    pattern_->setObjectName("pattern");
    pattern_->setClearButtonEnabled(true);
    pattern_->setAccessibleName(lv::ui::text("Pattern as Text"));
    lv::ui::nameClearButton(pattern_);
    palette_ = new lv::ui::LVRenameTokenPalette(this);
    palette_->setMaximumWidth(260);
    palette_->setAccessibleName(lv::ui::text("Tokens"));
    auto* tokens = new QToolButton(this);
    tokens->setText(lv::ui::text("Insert"));
    tokens->setIcon(QIcon::fromTheme("list-add"));
    tokens->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tokens->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(tokens);
    // Each predefined token becomes a menu entry showing its description and, after a tab, its
    // text form; the entry inserts a fresh insertion-ready token of that kind.
    for (const LVBatchRenameToken& token : LVBatchRenamer::predefinedTokens()) {
        LVBatchRenameToken inserted = LVBatchRenameToken::tokenForInsertion(token.kind());
        QString text = QString::fromStdString(
            LVBatchRenamePatternText::format(LVBatchRenameSettings({inserted})));
        QAction* a = menu->addAction(QString::fromStdString(inserted.displayTokenDescription()) +
                                     "\t" + text);
        connect(a, &QAction::triggered, this, [this, inserted] { insertToken(inserted); });
    }
    tokens->setMenu(menu);
    // With no store given, the default renamer's presets are used; the menu reads the current
    // pattern through the first lambda and applies a chosen preset through setSettings.
    presets_ = new lv::ui::LVRenamePresetMenu(
        presets ? *presets : LVBatchRenamer::defaultBatchRenamer().presets(),
        [this] { return settings_; },
        [this](const LVBatchRenameSettings& chosen) {
            setSettings(chosen);
            chips_->setFocus();
        },
        this);
    presets_->setObjectName("presets");
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    titleRow->addWidget(new QLabel(lv::ui::text("Preset:"), this));
    titleRow->addWidget(presets_);
    auto* patternRow = new QHBoxLayout;
    patternRow->addWidget(chips_, 1);
    patternRow->addWidget(tokens);
    auto* textRow = new QHBoxLayout;
    textRow->addWidget(new QLabel(lv::ui::text("As text:"), this));
    textRow->addWidget(pattern_, 1);

    error_ = new QLabel(this);
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    error_->hide();
    warning_ = new QLabel(this);
    warning_->setTextFormat(Qt::PlainText);

    // One row per file: the title is filled now and the new name later by showCheck; the table
    // cannot be edited or selected.
    table_ = new QTableWidget(int(items_.size()), 2, this);
    table_->setAccessibleName(lv::ui::text("New Names"));
    table_->setHorizontalHeaderLabels({lv::ui::text("Original Name"), lv::ui::text("New Name")});
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        table_->setItem(
            int(i), 0, new QTableWidgetItem(QString::fromStdString(items_[i]->browserItemTitle())));
        table_->setItem(int(i), 1, new QTableWidgetItem);
    }

    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(lv::ui::text("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(lv::ui::text("Cancel"), QDialogButtonBox::RejectRole);
    ok_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* column = new QVBoxLayout(this);
    column->addLayout(titleRow);
    column->addLayout(patternRow);
    column->addLayout(textRow);
    column->addWidget(error_);
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(table_, 1);
    listRow->addWidget(palette_);
    column->addLayout(listRow, 1);
    column->addWidget(warning_);
    column->addWidget(buttons);
    resize(820, 480);

    connect(pattern_, &QLineEdit::textChanged, this, &LVRenameDialog::patternEdited);
    connect(chips_, &lv::ui::LVRenamePatternField::piecesChanged, this,
            &LVRenameDialog::chipsEdited);
    connect(palette_, &lv::ui::LVRenameTokenPalette::tokenChosen, this,
            &LVRenameDialog::insertToken);
    // Runs the first preview so the table fills without any edit.
    patternChanged();
    // Typing a pattern with its tokens written out is the quickest start.
    pattern_->setFocus();
}

void LVRenameDialog::insertToken(const LVBatchRenameToken& token) {
    chips_->setFocus();
    chips_->insertTokenAndEdit(token);
}

void LVRenameDialog::setSettings(const LVBatchRenameSettings& settings) {
    settings_ = settings;
    // Both fields are set while syncing_ is on, so their change handlers return at once instead of
    // reparsing or rebuilding the pattern.
    syncing_ = true;
    chips_->setPieces(settings_.tokens());
    pattern_->setText(QString::fromStdString(LVBatchRenamePatternText::format(settings_)));
    syncing_ = false;
    chips_->moveCursor(QTextCursor::End);
    error_->hide();
    ok_->setEnabled(true);
    patternChanged();
}

void LVRenameDialog::chipsEdited() {
    // Ignores the piece change caused by setPieces from the other field.
    if (syncing_) return;
    // The chips are the pattern; the text form follows.
    settings_ = LVBatchRenameSettings(chips_->pieces());
    syncing_ = true;
    pattern_->setText(QString::fromStdString(LVBatchRenamePatternText::format(settings_)));
    syncing_ = false;
    error_->hide();
    ok_->setEnabled(true);
    patternChanged();
}

void LVRenameDialog::patternEdited() {
    // Ignores the text change caused by refilling this field from the chips or a preset.
    if (syncing_) return;
    LVError error;
    std::optional<LVBatchRenameSettings> parsed =
        LVBatchRenamePatternText::parse(pattern_->text().toStdString(), &error);
    if (!parsed) {
        error_->setText(QString::fromStdString(error.description));
        error_->show();
        ok_->setEnabled(false);
        // On a parse error settings_ keeps the last pattern that parsed, the pending preview is
        // cancelled, and the table keeps its last names, now marked not current.
        preview_.cancel();
        previewCurrent_ = false;
        return;
    }
    error_->hide();
    ok_->setEnabled(true);
    settings_ = *parsed;
    syncing_ = true;
    chips_->setPieces(settings_.tokens());
    syncing_ = false;
    patternChanged();
}

void LVRenameDialog::patternChanged() {
    // Any earlier check is stale from here until showCheck receives the new one.
    previewCurrent_ = false;
    // With a converter the check names by the converter's own pattern: a copy carries this one.
    std::shared_ptr<LVBitmapConverter> converter;
    // The borrowed converter is const, so a copy carries this pattern as its rename settings;
    // without a converter, a null pointer goes to the preview.
    if (converter_) {
        converter = converter_->copy();
        converter->setRenameSettings(lvp::Value(settings_.dictionaryRepresentation()));
    }
    preview_.update(renameItems_, settings_, converter,
                    [this](const LVBatchRenameCheck& check) { showCheck(check); });
    if (presets_) presets_->refresh();
}

std::string LVRenameDialog::exampleFor(const LVBatchRenameToken& token) const {
    if (renameItems_.empty() || !renameItems_.front()) return {};
    const LVBatchRenameItem& first = *renameItems_.front();
    // Names the first item at index 0 with a pattern of this token alone.
    std::string name =
        LVBatchRenamer::provideName(first, 0, LVBatchRenameSettings({token}), converter_);
    // The token's value alone, without the extension every name gets.
    std::string extension =
        converter_ ? converter_->imageFileExtension() : first.filePath().extension().string();
    // The extension is compared without its leading dot, whichever source it came from.
    if (!extension.empty() && extension.front() == '.') extension.erase(0, 1);
    // Strips the extension only when the name is longer than it plus the dot and ends with it: for
    // IMG_0001.jpg and jpg the name becomes IMG_0001, while a name that is just .jpg stays whole.
    if (!extension.empty() && name.size() > extension.size() + 1 &&
        name.compare(name.size() - extension.size() - 1, std::string::npos, "." + extension) == 0)
        name.resize(name.size() - extension.size() - 1);
    // The example reads as the first item's stem, an arrow, then the token's value.
    return first.filePath().stem().string() + " → " + name;
}

void LVRenameDialog::showCheck(const LVBatchRenameCheck& check) {
    check_ = check;
    previewCurrent_ = true;
    QIcon warningIcon =
        QIcon::fromTheme("dialog-warning", style()->standardIcon(QStyle::SP_MessageBoxWarning));
    // Rows are filled up to the shorter of the check's name count and the table's row count; a
    // missing fault entry counts as no fault.
    for (std::size_t i = 0; i < check.names.size() && int(i) < table_->rowCount(); ++i) {
        QTableWidgetItem* cell = table_->item(int(i), 1);
        cell->setText(QString::fromStdString(check.names[i]));
        LVBatchRenameFault fault =
            i < check.faults.size() ? check.faults[i] : LVBatchRenameFault::None;
        cell->setIcon(fault == LVBatchRenameFault::None ? QIcon() : warningIcon);
        cell->setToolTip(QString::fromStdString(LVBatchRenameCheck::faultText(fault)));
    }
    warning_->setText(QString::fromStdString(check.warningText()));
}

std::vector<std::string> LVRenameDialog::previewNames() const {
    // Empty until the first check arrives; afterwards it holds the last delivered names, even if a
    // later edit made them stale.
    return check_ ? check_->names : std::vector<std::string>{};
}

std::vector<std::string> LVRenameDialog::resultNames() const {
    // A check for the current pattern is reused; otherwise names are computed here from the items
    // and settings_, without the converter.
    if (previewCurrent_ && check_) return check_->names;
    return LVBatchRenamer::resultNames(renameItems_, settings_);
}
