// The viewer page: opening from the grid, the thumbnail before the photo, photos decoded ahead
// with their frames (the same pixels as scaling in the paint), its own decoding services, the
// grid's selection following, zoom and pan at the decoder's pixels, the display's colours,
// failures.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPainter>
#include <QWheelEvent>
#include <csignal>
#include <cstring>
#include <fstream>

#include "ShellTestSupport.hpp"
#include "library/LVFileContainer.hpp"
#include "library/LVImageService.hpp"
#include "platform/foundation/FileUtilities.hpp"
#include "platform/imageio/ImageSource.hpp"
#include "ui/browser/LVBrowserView.hpp"
#include "ui/browser/LVThumbnailImage.hpp"
#include "ui/panels/LVFilterBar.hpp"
#include "ui/shell/LVDisplayProfile.hpp"
#include "ui/shell/LVFullSizeViewer.hpp"
#include "ui/shell/LVMainWindowController.hpp"
#include "ui/shell/LVNavigationController.hpp"
#include "ui/shell/LVPhotoListViewController.hpp"

namespace fs = std::filesystem;

namespace {

// A window over `count` photos of 1600 × 1200 (b0.jpg, b1.jpg, …), their thumbnails cached.
struct ViewerFixture {
    LVMainWindowController window;
    LVPhotoListViewController* list = nullptr;

    explicit ViewerFixture(const std::string& name, int count = 3) {
        const fs::path folder = lvtest::freshFolder(name);
        for (int i = 0; i < count; ++i) {
            std::string name = "b";  // built piecewise: GCC 12 warns falsely on "b" + string
            name += std::to_string(i);
            name += ".jpg";
            lvtest::makePhoto(folder / name, 1600, 1200, i);
        }
        window.resize(1000, 700);
        window.show();
        window.importFilesAndFolders({folder});
        list = window.photoListViewController();
        EXPECT_TRUE(lvtest::waitFor([&] {
            return LVFileContainer::sharedContainer().numberOfFiles() == std::size_t(count) &&
                   !list->isLoading();
        }));
        // The grid's thumbnails, which the viewer shows first.
        EXPECT_TRUE(lvtest::waitFor(
            [&] {
                for (const LVFileRef& f : list->shownFiles())
                    if (!lv::ui::cachedThumbnail(f->browserItemUUID())) return false;
                return true;
            },
            20000));
    }
    LVFullSizeViewer* viewer() { return window.fullSizeViewer(); }
    bool viewerOnTop() { return window.navigationController()->topViewController() == viewer(); }
};

std::string nameOf(const LVFileRef& file) {
    return fs::path(file->filePath()).filename().string();
}

TEST(FullSizeViewer, OpensInTheWindowThumbnailFirstWithNeighboursDecodedAhead) {
    lvtest::resetSharedState();
    lvtest::script();
    ViewerFixture f("viewer-open");
    const LVFileArray shown = f.list->shownFiles();
    ASSERT_EQ(shown.size(), 3u);
    f.list->selectFiles({shown[1]});
    f.list->browserView()->setFocus();
    QTest::keyClick(f.list->browserView(), Qt::Key_Space);
    ASSERT_TRUE(f.viewerOnTop());
    LVFullSizeViewer& look = *f.viewer();
    EXPECT_EQ(look.currentFile(), shown[1]);
    EXPECT_EQ(f.window.windowTitle().toStdString(), nameOf(shown[1]) + " (2 of 3) — Lumivorant");
    // At once: the grid's thumbnail, where the photo will be.
    EXPECT_FALSE(look.image().isNull());
    EXPECT_FALSE(look.isShowingPhoto());
    EXPECT_EQ(look.photoSize(), QSize(1600, 1200));
    ASSERT_TRUE(lvtest::waitFor([&] { return look.isShowingPhoto(); }, 20000));
    // Both neighbours are decoded ahead; stepping shows the next one at once.
    ASSERT_TRUE(lvtest::waitFor([&] { return look.numberOfDecodedPhotos() == 3; }, 20000));
    QTest::keyClick(&look, Qt::Key_Right);
    EXPECT_EQ(look.currentFile(), shown[2]);
    EXPECT_TRUE(look.isShowingPhoto());
    // The grid's selection follows the photo shown.
    EXPECT_EQ(f.list->selectedFiles(), LVFileArray{shown[2]});
    QTest::keyClick(&look, Qt::Key_Right);  // the last one: stays
    EXPECT_EQ(look.currentFile(), shown[2]);
    QTest::keyClick(&look, Qt::Key_Home);
    EXPECT_EQ(look.currentFile(), shown[0]);

    // Escape: back to the grid, on the photo last shown.
    QTest::keyClick(&look, Qt::Key_Escape);
    EXPECT_EQ(f.window.navigationController()->topViewController(), f.list);
    EXPECT_EQ(f.list->selectedFiles(), LVFileArray{shown[0]});
    EXPECT_EQ(look.numberOfDecodedPhotos(), 0u);  // nothing kept while nobody looks

    // A double click and Return open it too; several selected photos are looked at in turn.
    QWidget* cells = f.list->browserView()->viewport();
    QTest::mouseDClick(cells, Qt::LeftButton, Qt::NoModifier,
                       f.list->browserView()->cellFrameAtIndex(2).center());
    ASSERT_TRUE(f.viewerOnTop());
    EXPECT_EQ(look.currentFile(), shown[2]);
    QTest::keyClick(&look, Qt::Key_Space);
    f.list->selectFiles({shown[0], shown[2]});
    QTest::keyClick(f.list->browserView(), Qt::Key_Return);
    ASSERT_TRUE(f.viewerOnTop());
    EXPECT_EQ(look.numberOfFiles(), 2u);
    QTest::keyClick(&look, Qt::Key_PageDown);
    EXPECT_EQ(look.currentFile(), shown[2]);
    EXPECT_EQ(f.list->selectedFiles(), (LVFileArray{shown[0], shown[2]}));  // left as chosen
    look.closeRequested();
}

// What the paint shows of the photo where it lies in the view, above the status line: the widget
// as it draws itself, or (`direct`) the picture scaled into place the way the paint scales it
// when no frame is ready.
QImage viewed(LVFullSizeViewer& look, bool direct) {
    const qreal ratio = look.devicePixelRatioF();
    QImage out;
    if (direct) {
        out = QImage(look.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        out.setDevicePixelRatio(ratio);
        out.fill(look.palette().color(QPalette::Dark));
        QPainter painter(&out);
        const QRectF rect = look.zoom().imageRect();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, look.zoom().zoom() < 0.999);
        painter.drawImage(QRectF(rect.topLeft() / ratio, rect.size() / ratio), look.image(),
                          QRectF(look.image().rect()));
    } else {
        out = look.grab().toImage();
    }
    const QRect photo = look.zoom().imageRect().toAlignedRect().adjusted(0, 0, 0, -60 * ratio);
    return out.convertToFormat(QImage::Format_RGB32).copy(photo);
}

// Each photo is drawn ahead where the fitted view shows it, so that a step only copies it; the
// frame holds the pixels the paint would make by scaling the picture itself.
TEST(FullSizeViewer, StepsPaintReadyFramesWithTheSamePixels) {
    lvtest::resetSharedState();
    lvtest::script();
    ViewerFixture f("viewer-frames");
    const LVFileArray shown = f.list->shownFiles();
    f.window.viewFiles(shown, 0);
    LVFullSizeViewer& look = *f.viewer();
    ASSERT_TRUE(lvtest::waitFor([&] { return look.numberOfFramedPhotos() == 2; }, 20000));
    ASSERT_TRUE(look.hasFittedFrame());
    ASSERT_LT(look.zoom().zoom(), 1.0);  // the picture is scaled down into the view
    EXPECT_EQ(viewed(look, false), viewed(look, true));

    // The next photo was framed ahead: a step paints it at once.
    look.step(1);
    EXPECT_TRUE(look.isShowingPhoto());
    EXPECT_TRUE(look.hasFittedFrame());
    EXPECT_EQ(viewed(look, false), viewed(look, true));

    // Another view size: the scaled paint stands in until the frames are drawn again for it.
    f.window.resize(900, 640);
    ASSERT_TRUE(lvtest::waitFor([&] { return look.size() != QSize(); }, 2000));
    QApplication::processEvents();
    EXPECT_FALSE(look.hasFittedFrame());
    EXPECT_EQ(viewed(look, false), viewed(look, true));
    ASSERT_TRUE(lvtest::waitFor([&] { return look.hasFittedFrame(); }, 20000));
    EXPECT_EQ(viewed(look, false), viewed(look, true));
    // Zoomed, the frame is not used.
    look.zoomIn();
    EXPECT_FALSE(look.hasFittedFrame());
    f.window.closeViewer();
}

// The viewer decodes with services of its own: a grid or an info panel with a long queue of
// thumbnails never holds a photo back.
TEST(FullSizeViewer, NeverWaitsOnTheSharedServicesQueue) {
    lvtest::resetSharedState();
    lvtest::script();
    ViewerFixture f("viewer-own-service", 2);
    // A shared service whose every request takes 0.4 s, twenty of them queued.
    ::setenv("LUMIVORANT_IMAGESERVICE_TEST_FAULTS", "1", 1);
    LVImageService& shared = LVImageService::sharedService();
    if (const int pid = shared.serviceProcessID()) ::kill(pid, SIGKILL);  // restarts with faults
    const fs::path slow = lvtest::freshFolder("viewer-own-service-slow") / "lv-test-slow.jpg";
    lvtest::makePhoto(slow, 64, 48);
    std::vector<std::string> queued;
    for (int i = 0; i < 20; ++i)
        if (auto uuid = shared.requestThumbnail({slow}, 64 + i, [](const LVImageServiceReply&) {}))
            queued.push_back(*uuid);
    ASSERT_EQ(queued.size(), 20u);

    LVFullSizeViewer& look = *f.viewer();
    f.window.viewFiles(f.list->shownFiles(), 0);
    ASSERT_TRUE(lvtest::waitFor([&] { return look.numberOfDecodedPhotos() == 2; }, 20000));
    EXPECT_GT(shared.pendingRequestCount(), 10u);  // the shared queue has hardly moved
    look.zoomToActualSize();
    ASSERT_TRUE(lvtest::waitFor([&] { return look.hasFullSizeImage(); }, 20000));
    EXPECT_GT(shared.pendingRequestCount(), 5u);

    for (const std::string& uuid : queued) shared.cancelRequest(uuid);
    ::unsetenv("LUMIVORANT_IMAGESERVICE_TEST_FAULTS");
    if (const int pid = shared.serviceProcessID()) ::kill(pid, SIGKILL);
    f.window.closeViewer();
}

TEST(FullSizeViewer, SpaceOpensItFromTheGridButTypesInTheFilterBar) {
    lvtest::resetSharedState();
    lvtest::script();
    lvtest::ListFixture f("viewer-keys", 2);
    f.list->selectFiles({f.list->shownFiles()[0]});
    f.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));

    f.list->toggleFilterBar();
    auto* field = f.list->filterBar()->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A);
    QTest::keyClick(field, Qt::Key_Space);
    QTest::keyClick(field, Qt::Key_1);  // the viewer's 100 % key belongs to the viewer alone
    EXPECT_EQ(field->text(), "a 1");
    EXPECT_EQ(f.window.navigationController()->topViewController(), f.list);
    field->clear();
    f.list->toggleFilterBar();

    f.list->selectFiles({f.list->shownFiles()[0]});
    f.list->browserView()->setFocus();
    QTest::keyClick(f.list->browserView(), Qt::Key_Space);
    EXPECT_EQ(f.window.navigationController()->topViewController(), f.window.fullSizeViewer());
    EXPECT_EQ(f.window.fullSizeViewer()->currentFile(), f.list->shownFiles()[0]);
    f.window.closeViewer();
}

TEST(FullSizeViewer, ZoomsToActualSizeAndBackAndPans) {
    lvtest::resetSharedState();
    lvtest::script();
    ViewerFixture f("viewer-zoom", 2);
    const LVFileArray shown = f.list->shownFiles();
    f.window.viewFiles(shown, 0);
    LVFullSizeViewer& look = *f.viewer();
    ASSERT_TRUE(lvtest::waitFor([&] { return look.isShowingPhoto(); }, 20000));
    ASSERT_TRUE(look.zoom().isFit());
    ASSERT_LT(look.zoom().zoom(), 1.0);  // 1600 × 1200 in a smaller page
    // The reduced picture covers the fitted size; the full one is made for zooming.
    EXPECT_LE(look.image().width(), 1600);
    ASSERT_TRUE(lvtest::waitFor([&] { return look.hasFullSizeImage(); }, 20000));

    const qreal ratio = look.devicePixelRatioF();
    QTest::keyClick(&look, Qt::Key_1);
    EXPECT_DOUBLE_EQ(look.zoom().zoom(), 1.0);
    EXPECT_EQ(look.image().size(), QSize(1600, 1200));  // every photo pixel …
    // … as the decoder made it (an sRGB photo on an sRGB display: drawn from the service's memory
    // as it is).
    {
        std::unique_ptr<lvp::ImageSource> source =
            lvp::ImageSource::createWithPath(shown[0]->filePath());
        lvp::DecodedImage decoded;
        ASSERT_TRUE(source && source->createImage(0, decoded));
        ASSERT_EQ(decoded.format.bitsPerPixel, 24u);
        const QImage rgb = look.image().convertToFormat(QImage::Format_RGB888);
        int different = 0;
        for (int y = 0; y < 1200; ++y)
            different += std::memcmp(rgb.constScanLine(y), decoded.buffer.row(y), 1600 * 3) != 0;
        EXPECT_EQ(different, 0);
    }
    // At 100 % the arrows pan instead of stepping.
    const QRectF before = look.zoom().imageRect();
    QTest::keyClick(&look, Qt::Key_Right);
    EXPECT_EQ(look.currentFile(), shown[0]);
    EXPECT_LT(look.zoom().imageRect().left(), before.left());
    // Dragging moves the photo with the pointer.
    const QRectF dragged = look.zoom().imageRect();
    const QPoint from(300, 300);
    QTest::mousePress(&look, Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(40, 30)),
                     look.mapToGlobal(QPointF(from + QPoint(40, 30))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&look, &move);
    QTest::mouseRelease(&look, Qt::LeftButton, Qt::NoModifier, from + QPoint(40, 30));
    EXPECT_EQ(look.zoom().imageRect().topLeft(), dragged.topLeft() + QPointF(40, 30) * ratio);

    // The wheel zooms around the pointer: the photo point under it stays there.
    const QPointF pointer(250, 200);
    const QRectF r0 = look.zoom().imageRect();
    const QPointF photoPoint = (pointer * ratio - r0.topLeft()) / look.zoom().zoom();
    QWheelEvent wheel(pointer, look.mapToGlobal(pointer), {}, {0, 120}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&look, &wheel);
    EXPECT_DOUBLE_EQ(look.zoom().zoom(), 1.25);
    const QRectF r1 = look.zoom().imageRect();
    EXPECT_NEAR((pointer * ratio - r1.topLeft()).x() / 1.25, photoPoint.x(), 1e-6);
    EXPECT_NEAR((pointer * ratio - r1.topLeft()).y() / 1.25, photoPoint.y(), 1e-6);

    // 0 fits again, and the arrows step.
    QTest::keyClick(&look, Qt::Key_0);
    EXPECT_TRUE(look.zoom().isFit());
    QTest::keyClick(&look, Qt::Key_Right);
    EXPECT_EQ(look.currentFile(), shown[1]);
    f.window.closeViewer();
}

TEST(FullSizeViewer, DrawsInTheDisplaysColours) {
    lvtest::resetSharedState();
    lvtest::script();
    const fs::path folder = lvtest::freshFolder("viewer-colours");
    ASSERT_EQ(
        std::system(
            ("convert -size 64x48 xc:'#ff0000' '" + (folder / "red.png").string() + "'").c_str()),
        0);
    lvtest::ListFixture f("viewer-colours-list", 1);
    f.window.importFilesAndFolders({folder});
    ASSERT_TRUE(lvtest::waitFor([&] {
        return LVFileContainer::sharedContainer().numberOfFiles() == 2 && !f.list->isLoading();
    }));
    LVFileRef red;
    for (const LVFileRef& file : f.list->shownFiles())
        if (file->fileName() == "red.png") red = file;
    ASSERT_TRUE(red);

    const auto adobe = lvp::readFileContents("/usr/share/color/icc/colord/AdobeRGB1998.icc");
    ASSERT_TRUE(adobe) << "colord-data's profiles are needed";
    struct Case {
        const char* display;
        lvp::ColorSpaceRef space;
        int red;  // sRGB's red, as the display shows it
    } cases[] = {
        {"sRGB", lvp::ColorSpace::sRGB(), 255},
        // A wide-gamut display reaches sRGB's red with less of its own.
        {"Adobe RGB", LVDisplayProfile::fromICCData(*adobe), 219},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        ASSERT_TRUE(c.space);
        LVFullSizeViewer& look = *f.window.fullSizeViewer();
        look.setDisplayColorSpace(c.space);
        f.window.viewFiles({red}, 0);
        ASSERT_TRUE(lvtest::waitFor([&] { return look.isShowingPhoto(); }, 20000));
        const QColor pixel = look.image().pixelColor(32, 24);
        EXPECT_NEAR(pixel.red(), c.red, 2);
        EXPECT_LE(pixel.green(), 4);
        EXPECT_LE(pixel.blue(), 4);
        f.window.closeViewer();
    }
    // Only RGB profiles describe a display.
    const auto gray = lvp::readFileContents("/usr/share/color/icc/Gray.icc");
    ASSERT_TRUE(gray);
    EXPECT_FALSE(LVDisplayProfile::fromICCData(*gray));
    EXPECT_FALSE(LVDisplayProfile::fromICCData(lvp::Data{1, 2, 3}));
    // Without a published profile (as here), sRGB.
    EXPECT_EQ(LVDisplayProfile::forWindow(&f.window).colorSpace, lvp::ColorSpace::sRGB());
}

TEST(FullSizeViewer, ShowsThePhotoUprightAndSaysWhenItCannot) {
    lvtest::resetSharedState();
    lvtest::script();
    fs::path folder = lvtest::freshFolder("viewer-upright");
    // Stored landscape, red left and blue right, tagged "rotate 90°": seen as portrait, red on top.
    ASSERT_EQ(std::system(("convert -size 60x60 xc:red -size 60x60 xc:blue +append '" +
                           (folder / "turned.jpg").string() + "'")
                              .c_str()),
              0);
    ASSERT_EQ(std::system(("exiftool -q -overwrite_original -Orientation#=6 '" +
                           (folder / "turned.jpg").string() + "'")
                              .c_str()),
              0);
    lvtest::ListFixture f("viewer-other", 1);
    f.window.importFilesAndFolders({folder});
    ASSERT_TRUE(lvtest::waitFor([&] {
        return LVFileContainer::sharedContainer().numberOfFiles() == 2 && !f.list->isLoading();
    }));
    LVFileRef turned;
    for (const LVFileRef& file : f.list->shownFiles())
        if (file->fileName() == "turned.jpg") turned = file;
    ASSERT_TRUE(turned);
    LVFullSizeViewer& look = *f.window.fullSizeViewer();
    f.window.viewFiles({turned}, 0);
    ASSERT_TRUE(lvtest::waitFor([&] { return look.isShowingPhoto(); }, 20000));
    EXPECT_EQ(look.photoSize(), QSize(60, 120));
    EXPECT_EQ(look.image().size(), QSize(60, 120));
    EXPECT_EQ(f.window.windowTitle(), "turned.jpg — Lumivorant");
    // At 100 % too (the full size comes as stored, and is turned here): the top of the photo as
    // seen is the left of the picture as stored, red.
    look.zoomToActualSize();
    ASSERT_TRUE(lvtest::waitFor([&] { return look.hasFullSizeImage(); }, 20000));
    EXPECT_EQ(look.image().size(), QSize(60, 120));
    const QColor top = look.image().pixelColor(30, 20), bottom = look.image().pixelColor(30, 100);
    EXPECT_GT(top.red(), 200);
    EXPECT_LT(top.blue(), 60);
    EXPECT_GT(bottom.blue(), 200);
    EXPECT_LT(bottom.red(), 60);
    f.window.closeViewer();

    // The file went bad after it was listed: a message, no picture, the page stays usable.
    {
        std::ofstream broken(turned->filePath(), std::ios::trunc);
        broken << "not a photo";
    }
    f.window.viewFiles({turned}, 0);
    ASSERT_TRUE(lvtest::waitFor([&] { return !look.isLoading(); }, 20000));
    EXPECT_TRUE(look.image().isNull());
    EXPECT_TRUE(look.message().startsWith("“turned.jpg” couldn't be shown."))
        << look.message().toStdString();
    QTest::keyClick(&look, Qt::Key_Escape);
    EXPECT_EQ(f.window.navigationController()->topViewController(), f.list);
}

}  // namespace
