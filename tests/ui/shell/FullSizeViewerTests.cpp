#include <gtest/gtest.h>

#include <QLineEdit>
#include <fstream>

#include "ShellTestSupport.hpp"
#include "library/LVFileContainer.hpp"
#include "ui/browser/LVBrowserView.hpp"
#include "ui/panels/LVFilterBar.hpp"
#include "ui/shell/LVFullSizeViewer.hpp"
#include "ui/shell/LVMainWindowController.hpp"
#include "ui/shell/LVPhotoListViewController.hpp"

namespace fs = std::filesystem;

namespace {

// Waits for the window's photo and checks it is `file`'s, upright: `landscape` as seen.
void expectShowing(LVFullSizeViewer& look, const LVFileRef& file, bool landscape) {
    ASSERT_TRUE(lvtest::waitFor([&] { return !look.isLoading(); }, 20000));
    ASSERT_EQ(look.currentFile(), file);
    ASSERT_FALSE(look.image().isNull()) << look.message().toStdString();
    EXPECT_EQ(look.image().width() > look.image().height(), landscape);
    EXPECT_TRUE(look.windowTitle().startsWith(
        QString::fromStdString(std::filesystem::path(file->filePath()).filename().string())));
}

TEST(FullSizeViewer, SpaceShowsTheSelectedPhotoAndArrowsStepThroughTheList) {
    lvtest::resetSharedState();
    lvtest::script();
    lvtest::ListFixture f("full-size-viewer", 3);
    const LVFileArray shown = f.list->shownFiles();
    f.list->selectFiles({shown[1]});
    f.list->browserView()->setFocus();
    f.window.activateWindow();
    f.window.viewSelectionFullSize();
    LVFullSizeViewer& look = *f.window.fullSizeViewer();
    ASSERT_TRUE(look.isVisible());
    expectShowing(look, shown[1], true);
    EXPECT_EQ(look.numberOfFiles(), 3u);
    EXPECT_TRUE(look.windowTitle().endsWith("(2 of 3)")) << look.windowTitle().toStdString();

    QTest::keyClick(&look, Qt::Key_Right);
    expectShowing(look, shown[2], true);
    QTest::keyClick(&look, Qt::Key_Right);  // the last one: stays
    EXPECT_EQ(look.currentFile(), shown[2]);
    QTest::keyClick(&look, Qt::Key_Left);
    QTest::keyClick(&look, Qt::Key_Left);
    expectShowing(look, shown[0], true);

    QTest::keyClick(&look, Qt::Key_Space);
    EXPECT_FALSE(look.isVisible());
    EXPECT_TRUE(look.image().isNull());

    // Several selected photos: only those, from the first.
    f.list->selectFiles({shown[0], shown[2]});
    f.window.viewSelectionFullSize();
    expectShowing(look, shown[0], true);
    EXPECT_EQ(look.numberOfFiles(), 2u);
    QTest::keyClick(&look, Qt::Key_Down);
    expectShowing(look, shown[2], true);
    QTest::keyClick(&look, Qt::Key_Escape);
    EXPECT_FALSE(look.isVisible());
}

TEST(FullSizeViewer, SpaceOpensItFromTheGridButTypesInTheFilterBar) {
    lvtest::resetSharedState();
    lvtest::script();
    lvtest::ListFixture f("full-size-viewer-keys", 2);
    f.list->selectFiles({f.list->shownFiles()[0]});
    f.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
    LVFullSizeViewer& look = *f.window.fullSizeViewer();

    f.list->toggleFilterBar();
    auto* field = f.list->filterBar()->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A);
    QTest::keyClick(field, Qt::Key_Space);
    EXPECT_EQ(field->text(), "a ");
    EXPECT_FALSE(look.isVisible());
    field->clear();
    f.list->toggleFilterBar();

    f.list->selectFiles({f.list->shownFiles()[0]});
    f.list->browserView()->setFocus();
    QTest::keyClick(f.list->browserView(), Qt::Key_Space);
    EXPECT_TRUE(look.isVisible());
    EXPECT_EQ(look.currentFile(), f.list->shownFiles()[0]);
    look.close();
}

TEST(FullSizeViewer, ShowsThePhotoUprightAndSaysWhenItCannot) {
    lvtest::resetSharedState();
    lvtest::script();
    fs::path folder = lvtest::freshFolder("full-size-viewer-upright");
    // Stored landscape, tagged "rotate 90°": seen as portrait.
    lvtest::makePhoto(folder / "turned.jpg", 120, 60);
    ASSERT_EQ(std::system(("exiftool -q -overwrite_original -Orientation#=6 '" +
                           (folder / "turned.jpg").string() + "'")
                              .c_str()),
              0);
    lvtest::ListFixture f("full-size-viewer-other", 1);
    f.window.importItemsAtURLs({folder});
    ASSERT_TRUE(lvtest::waitFor([&] {
        return LVFileContainer::sharedContainer().numberOfFiles() == 2 && !f.list->isLoading();
    }));
    LVFileRef turned;
    for (const LVFileRef& file : f.list->shownFiles())
        if (fs::path(file->filePath()).filename() == "turned.jpg") turned = file;
    ASSERT_TRUE(turned);
    LVFullSizeViewer& look = *f.window.fullSizeViewer();
    look.showFiles({turned}, 0);
    expectShowing(look, turned, false);
    EXPECT_EQ(look.image().size(), QSize(60, 120));

    // The file went bad after it was listed: a message, no picture, the window stays usable.
    {
        std::ofstream broken(turned->filePath(), std::ios::trunc);
        broken << "not a photo";
    }
    look.showFiles({turned}, 0);
    ASSERT_TRUE(lvtest::waitFor([&] { return !look.isLoading(); }, 20000));
    EXPECT_TRUE(look.image().isNull());
    EXPECT_TRUE(look.message().startsWith("“turned.jpg” couldn't be shown."))
        << look.message().toStdString();
    look.close();
}

}  // namespace
