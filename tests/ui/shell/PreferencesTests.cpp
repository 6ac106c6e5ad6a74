#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QListWidget>

#include "ShellTestSupport.hpp"
#include "app/LVAppDelegate.hpp"
#include "library/LVFileContainer.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "ui/shell/LVMainWindowController.hpp"
#include "ui/shell/LVPreferencesWindow.hpp"

namespace fs = std::filesystem;

namespace {

QListWidgetItem* typeItem(QListWidget* list, const QString& identifier) {
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toString() == identifier) return list->item(i);
    return nullptr;
}

TEST(Preferences, ATypeSwitchedOffIsStoredAndLeftOutOfImports) {
    lvtest::resetSharedState();
    lvtest::script();
    fs::path folder = lvtest::freshFolder("types");
    lvtest::makePhoto(folder / "a.jpg");
    ASSERT_EQ(
        std::system(("convert -size 20x20 xc:red '" + (folder / "b.png").string() + "'").c_str()),
        0);

    LVPreferencesWindow preferences;
    QListWidgetItem* png = typeItem(preferences.fileTypesList(), "public.png");
    ASSERT_NE(png, nullptr);
    ASSERT_EQ(png->checkState(), Qt::Checked);
    png->setCheckState(Qt::Unchecked);
    lvp::Array off = lvp::UserDefaults::standard().array("UndesirableFileTypes");
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(off[0].stringOr(""), "public.png");

    LVMainWindowController window;
    window.importItemsAtURLs({folder});
    ASSERT_TRUE(
        lvtest::waitFor([] { return LVFileContainer::sharedContainer().numberOfFiles() == 1; }));
    QTest::qWait(200);
    EXPECT_EQ(LVFileContainer::sharedContainer().numberOfFiles(), 1u);
    EXPECT_TRUE(
        LVFileContainer::sharedContainer().containsFileWithPath((folder / "a.jpg").string()));

    png->setCheckState(Qt::Checked);
    EXPECT_TRUE(lvp::UserDefaults::standard().array("UndesirableFileTypes").empty());
}

TEST(Preferences, ShowPreferencesInTheNoPhotosAlertOpensTheFilteringPane) {
    lvtest::resetSharedState();
    lvtest::ScriptedPresenter& presenter = lvtest::script();
    presenter.alertAnswers.push_back({1, false});  // "Show Preferences"
    fs::path folder = lvtest::freshFolder("prefs-small");
    lvtest::makePhoto(folder / "tiny.jpg", 16, 16);
    lvp::UserDefaults::standard().set("MinImageSize", 1.0);
    LVAppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    delegate.finderWindowController()->importItemsAtURLs({folder});
    ASSERT_TRUE(lvtest::waitFor([] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<LVPreferencesWindow*>(w) && w->isVisible()) return true;
        return false;
    }));
    LVPreferencesWindow* preferences = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<LVPreferencesWindow*>(w)) preferences = p;
    ASSERT_NE(preferences, nullptr);
    EXPECT_DOUBLE_EQ(preferences->minImageSizeField()->value(), 1.0);
    lvp::UserDefaults::standard().remove("MinImageSize");
}

}  // namespace
