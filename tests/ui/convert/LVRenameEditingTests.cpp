// Tests of the rename sheet's editing controls driven as a user would: the preset pop-up (choose,
// save, save as, rename, delete, restore) with its name dialog and confirmations, over real preset
// files; and the token settings pop-up opened by a click on a chip.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <optional>

#include "TestApplication.hpp"
#include "TestPhotos.hpp"
#include "rename/LVBatchRenamePatternText.hpp"
#include "rename/LVBatchRenamer.hpp"
#include "ui/convert/LVPresetNameDialog.hpp"
#include "ui/convert/LVRenamePatternField.hpp"
#include "ui/convert/LVRenamePresetMenu.hpp"
#include "ui/convert/LVRenameTokenEditor.hpp"
#include "util/Dates.hpp"
#include "util/LVPathManager.hpp"

namespace {

namespace fs = std::filesystem;
using lv::ui::LVRenamePatternField;
using lv::ui::LVRenamePresetMenu;
using Kind = LVPresetMenuItem::Kind;

LVBatchRenameSettings text(const char* pattern) {
    return *LVBatchRenamePatternText::parse(pattern);
}

std::vector<std::string> files(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// A sheet's pattern and the rename presets in a scratch folder, seeded with the shipped ones.
struct RenamePresetPopup : ::testing::Test {
    void SetUp() override {
        lv::ui::test::ensureApplication();
        root = lv::ui::test::freshFolder(
            std::string("rename-popup-") +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        auto resources = LVPathManager::findResourcesFolder(LVPathManager::executablePath());
        ASSERT_TRUE(resources);
        paths.emplace(root / "data", root / "config", root / "cache", *resources);
        defaults = std::make_unique<lvp::UserDefaults>(root / "config" / "settings.plist");
        renamer = std::make_unique<LVBatchRenamer>(*paths, *defaults);
        pattern = renamer->presets().userPresets()[0].renameSettings();
        menu = std::make_unique<LVRenamePresetMenu>(
            renamer->presets(), [this] { return pattern; },
            [this](const LVBatchRenameSettings& s) { pattern = s; });
        menu->show();
    }
    // Chooses the item of that kind as a click in the pop-up does.
    void choose(Kind kind, std::size_t preset = 0) {
        const auto& items = menu->items();
        for (std::size_t row = 0; row < items.size(); ++row)
            if (items[row].kind == kind &&
                (kind != Kind::Preset || items[row].presetIndex == preset)) {
                emit menu->activated(int(row));
                return;
            }
        ADD_FAILURE() << "no such item";
    }
    bool has(Kind kind) const {
        return std::any_of(menu->items().begin(), menu->items().end(),
                           [&](const LVPresetMenuItem& i) { return i.kind == kind; });
    }
    // Types a name into the open name dialog.
    lv::ui::LVPresetNameDialog* typeName(const QString& name) {
        lv::ui::LVPresetNameDialog* dialog = menu->nameDialog();
        if (!dialog) return nullptr;
        dialog->nameField()->selectAll();
        QTest::keyClicks(dialog->nameField(), name);
        return dialog;
    }
    // The button of the open confirmation with that title.
    QPushButton* confirmationButton(const QString& title) {
        if (!menu->confirmation()) return nullptr;
        for (QAbstractButton* b : menu->confirmation()->buttons())
            if (b->text() == title) return qobject_cast<QPushButton*>(b);
        return nullptr;
    }
    std::vector<std::string> stored() { return files(paths->renamePresetsFolder()); }

    fs::path root;
    std::optional<LVPathManager> paths;
    std::unique_ptr<lvp::UserDefaults> defaults;
    std::unique_ptr<LVBatchRenamer> renamer;
    LVBatchRenameSettings pattern;
    std::unique_ptr<LVRenamePresetMenu> menu;
};

TEST_F(RenamePresetPopup, EveryCommandChangesTheSheetOrThePresetFiles) {
    // The sheet's pattern is the first preset's: that preset is current.
    ASSERT_EQ(menu->currentPreset(), 0u);
    EXPECT_EQ(menu->currentText(), "Date and Index");

    // Choosing a preset puts its pattern in the sheet.
    choose(Kind::Preset, 1);
    EXPECT_EQ(pattern, renamer->presets().userPresets()[1].renameSettings());
    EXPECT_EQ(menu->currentText(), "Name and Index");
    EXPECT_FALSE(has(Kind::SaveCurrent));

    // An edit of the pattern: "(Edited)", and "Save Current Preset" writes it into that file.
    pattern = text("{name}-{counter:4}");
    menu->refresh();
    EXPECT_EQ(menu->currentText(), "Name and Index (Edited)");
    choose(Kind::SaveCurrent);
    EXPECT_EQ(menu->currentText(), "Name and Index");
    EXPECT_EQ(LVBatchRenamer(*paths, *defaults).presets().userPresets()[1].renameSettings(),
              text("{name}-{counter:4}"));

    // "Save as New Preset…": a taken name is refused while typing; a new one is written.
    pattern = text("{maker}_{counter:2}");
    menu->refresh();
    choose(Kind::SaveAsNew);
    ASSERT_NE(menu->nameDialog(), nullptr);
    EXPECT_EQ(menu->nameDialog()->name(), "My Preset");
    auto* dialog = typeName("Camera and Time");
    EXPECT_FALSE(dialog->confirmButton()->isEnabled());
    EXPECT_EQ(dialog->warningLabel()->text(), "A preset named “Camera and Time” already exists.");
    typeName("   ");
    EXPECT_FALSE(dialog->confirmButton()->isEnabled());
    typeName("Camera Count");
    EXPECT_TRUE(dialog->confirmButton()->isEnabled());
    EXPECT_TRUE(dialog->warningLabel()->isHidden());
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(menu->currentText(), "Camera Count");
    EXPECT_EQ(stored().back(), "006_Camera Count.renamepreset");

    // "Rename Current Preset…": its own name is fine, another preset's is not.
    choose(Kind::RenameCurrent);
    dialog = typeName("Camera Count");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->confirmButton()->isEnabled());
    typeName("Name with Size");
    EXPECT_FALSE(dialog->confirmButton()->isEnabled());
    typeName("Cameras");
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(stored().back(), "006_Cameras.renamepreset");
    EXPECT_EQ(stored().size(), 6u);

    // "Delete Current Preset…" asks with "Delete" and "Cancel"; Cancel keeps it.
    choose(Kind::DeleteCurrent);
    ASSERT_NE(menu->confirmation(), nullptr);
    EXPECT_EQ(menu->confirmation()->text(), "Do you want to delete the preset “Cameras”? ");
    EXPECT_EQ(menu->confirmation()->informativeText(), "You cannot undo this operation.");
    ASSERT_NE(confirmationButton("Delete"), nullptr);
    QTest::mouseClick(confirmationButton("Cancel"), Qt::LeftButton);
    EXPECT_EQ(stored().size(), 6u);
    choose(Kind::DeleteCurrent);
    QTest::mouseClick(confirmationButton("Delete"), Qt::LeftButton);
    EXPECT_EQ(stored().size(), 5u);
    EXPECT_FALSE(menu->currentPreset());
    EXPECT_EQ(menu->currentText(), "Custom");

    // "Restore Default Presets…" with "Restore": the shipped presets again, and the one equal
    // to the sheet's pattern is current; "Name and Index" as saved over above stays, renamed.
    ASSERT_TRUE(renamer->presets().removePreset(0));
    pattern = renamer->presets().defaultPresets()[2].renameSettings();
    choose(Kind::RestoreDefaults);
    ASSERT_NE(menu->confirmation(), nullptr);
    EXPECT_NE(
        menu->confirmation()->informativeText().toStdString().find("Your own presets are kept"),
        std::string::npos);
    ASSERT_NE(confirmationButton("Restore"), nullptr);
    QTest::mouseClick(confirmationButton("Restore"), Qt::LeftButton);
    EXPECT_EQ(stored().size(), 6u);
    EXPECT_EQ(stored().front(), "001_Date and Index.renamepreset");
    EXPECT_EQ(stored().back(), "006_Name and Index 2.renamepreset");
    EXPECT_EQ(menu->currentPreset(), 2u);
    EXPECT_EQ(menu->currentText(), "Camera and Time");
}

// A field holding text and three chips, each with settings a pop-up edits.
struct ChipEditor : lv::ui::test::ApplicationFirst, ::testing::Test {
    void SetUp() override {
        lv::ui::test::ensureApplication();
        field.resize(560, 34);
        field.setPieces(
            {std::string("trip-"), LVBatchRenameToken::tokenForInsertion(LVBatchRenameTokenIndex),
             std::string("-"), LVBatchRenameToken::tokenForInsertion(LVBatchRenameTokenCaptureDate),
             LVBatchRenameToken::tokenForInsertion(LVBatchRenameTokenFindReplace)});
        field.setExampleProvider([](const LVBatchRenameToken& t) {
            return "IMG_0012 → " + std::to_string(t.integerSetting(kLVRenameStartIndexKey));
        });
        field.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
    }
    // Clicks the middle of chip `chip` (found by scanning the field, as a pointer would).
    lv::ui::LVRenameTokenEditor* clickChip(int chip) {
        if (field.chipEditor()) field.chipEditor()->close();
        QApplication::processEvents();
        const int y = field.viewport()->height() / 2;
        int first = -1, last = -1;
        for (int x = 0; x < field.viewport()->width(); ++x)
            if (field.chipAt(QPoint(x, y)) == chip) {
                if (first < 0) first = x;
                last = x;
            }
        if (first < 0) return nullptr;
        QTest::mouseClick(field.viewport(), Qt::LeftButton, {}, QPoint((first + last) / 2, y));
        return field.chipEditor();
    }
    LVBatchRenameToken chip(int i) {
        int n = 0;
        for (const LVBatchRenamePiece& p : field.pieces())
            if (const auto* t = std::get_if<LVBatchRenameToken>(&p); t && n++ == i) return *t;
        return {};
    }
    LVRenamePatternField field;
};

TEST_F(ChipEditor, AClickOnAChipEditsItsSettingsInPlace) {
    // The counter: start and digits, with the numbers they give and the example.
    lv::ui::LVRenameTokenEditor* editor = clickChip(0);
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->startField(), nullptr);
    EXPECT_EQ(editor->dateFormatPopup(), nullptr);
    editor->digitsField()->setValue(3);
    editor->startField()->selectAll();
    QTest::keyClicks(editor->startField(), "7");
    EXPECT_EQ(chip(0).integerSetting(kLVRenameStartIndexKey), 7);
    EXPECT_EQ(chip(0).integerSetting(kLVRenameNumberOfDigitsKey), 3);
    EXPECT_EQ(chip(0).displayTokenName(), "<Index:007>");
    bool sequenceShown = false;
    for (QLabel* l : editor->findChildren<QLabel*>())
        sequenceShown = sequenceShown || l->text() == "007, 008, 009, …";
    EXPECT_TRUE(sequenceShown);
    EXPECT_EQ(editor->exampleLabel()->text(), "First photo: IMG_0012 → 7");
    // The rest of the pattern is untouched.
    EXPECT_EQ(std::get<std::string>(field.pieces().front()), "trip-");

    // The date: every format shows today's date in it, "None" has none; choices are stored.
    editor = clickChip(1);
    ASSERT_NE(editor, nullptr);
    QComboBox* dates = editor->dateFormatPopup();
    ASSERT_NE(dates, nullptr);
    EXPECT_EQ(int(dates->count()), int(lv::dateFormats().size()));
    EXPECT_EQ(dates->itemText(0), "None");
    const int inserted = dates->findData(2);  // the insertion default
    EXPECT_EQ(dates->currentIndex(), inserted);
    const std::string today = lv::stringFromDate(lvp::Date::now(), 2, 0);
    EXPECT_EQ(dates->itemText(inserted).toStdString(),
              std::string(lv::dateFormats()[2]) + " (" + today + ")");
    const int year = dates->findText("yyyy (", Qt::MatchStartsWith);
    ASSERT_GE(year, 0);
    dates->setCurrentIndex(year);
    emit dates->activated(year);
    QComboBox* times = editor->timeFormatPopup();
    times->setCurrentIndex(2);
    emit times->activated(2);
    editor->casePopup()->setCurrentIndex(1);
    emit editor->casePopup()->activated(1);
    EXPECT_EQ(chip(1).integerSetting(kLVRenameDateFormatIDKey), dates->itemData(year).toInt());
    EXPECT_EQ(chip(1).integerSetting(kLVRenameTimeFormatIDKey), times->itemData(2).toInt());
    EXPECT_EQ(chip(1).integerSetting(kLVRenameCaseKindKey), LVRenameCaseUpper);

    // Find and replace: typed text is stored as typed.
    editor = clickChip(2);
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor->findField(), nullptr);
    QTest::keyClicks(editor->findField(), "img");
    QTest::keyClicks(editor->replaceField(), "Photo");
    EXPECT_EQ(chip(2).stringSetting(kLVRenameFindStringKey), "img");
    EXPECT_EQ(chip(2).stringSetting(kLVRenameReplaceStringKey), "Photo");
    EXPECT_EQ(chip(2).displayTokenName(), "<Find & Replace:[img]→[Photo]>");
    editor->close();

    // A token inserted from the palette opens its editor when it has settings to fill in, and
    // not otherwise; a click on text opens nothing.
    QApplication::processEvents();
    field.moveCursor(QTextCursor::End);
    field.insertTokenAndEdit(LVBatchRenameToken::tokenForInsertion(LVBatchRenameTokenCameraMaker));
    EXPECT_EQ(field.chipEditor(), nullptr);
    field.insertTokenAndEdit(LVBatchRenameToken::tokenForInsertion(LVBatchRenameTokenCurrentDate));
    ASSERT_NE(field.chipEditor(), nullptr);
    EXPECT_NE(field.chipEditor()->dateFormatPopup(), nullptr);
    field.chipEditor()->close();
    QApplication::processEvents();
    field.moveCursor(QTextCursor::Start);  // the start of the line in view again
    QTest::mouseClick(field.viewport(), Qt::LeftButton, {},
                      QPoint(6, field.viewport()->height() / 2));
    EXPECT_EQ(field.chipEditor(), nullptr);
}

}  // namespace
