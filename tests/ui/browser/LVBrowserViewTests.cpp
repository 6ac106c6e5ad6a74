// The browser view as a user drives it: layout under headers, mouse and keyboard selection, file
// URLs out and in, and thumbnails of the visible cells from the real decoding service.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "UiTestSupport.hpp"
#include "library/LVBrowserGroup.hpp"
#include "library/LVGroup.hpp"
#include "library/LVImageCache.hpp"
#include "library/LVImageService.hpp"
#include "ui/browser/LVBrowserCellPainter.hpp"
#include "ui/browser/LVBrowserView.hpp"
#include "ui/browser/LVPhotoGroupsSource.hpp"
#include "ui/browser/LVThumbnailImage.hpp"

namespace {

using namespace lvuitest;

// Photos in groups of the given sizes, shown in a view 700 × 480 at the smallest scale (cells 150
// points wide: 4 columns).
class BrowserViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        LVImageCache::uncacheAllImages();
        dir = scratchDir();
        LVImageService::Options options;
        options.executable = LV_IMAGESERVICE_PATH;
        service = std::make_unique<LVImageService>(options);
    }
    void TearDown() override {
        view.reset();
        LVImageCache::uncacheAllImages();
    }

    void show(const std::vector<int>& groupSizes, bool headers = true) {
        std::vector<LVBrowserGroupRef> groups;
        int n = 0;
        // One small photo, shared by every record: what is tested is which cells ask for it.
        const fs::path photo = makePhoto(dir / "photo.jpg", 64, 48);
        for (int size : groupSizes) {
            LVFileArray files;
            for (int i = 0; i < size; ++i) {
                const fs::path path = dir / ("photo-" + std::to_string(n++) + ".jpg");
                fs::copy_file(photo, path);
                files.push_back(LVFileContainer::newFileWithPath(path));
            }
            groups.push_back(LVBrowserGroup::groupWithGroup(LVGroup::groupWithItems(files, {})));
        }
        source.setGroups(groups);
        view = std::make_unique<LVBrowserView>();
        view->setImageService(service.get());
        view->setShowGroupHeaders(headers);
        view->setScale(LVBrowserView::kMinScale);
        view->resize(560, 480);  // four columns of the smallest cells
        view->setDataSource(&source);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    QPoint centerOf(std::size_t index) const { return view->cellFrameAtIndex(index).center(); }

    void click(std::size_t index, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, centerOf(index));
    }

    fs::path dir;
    std::unique_ptr<LVImageService> service;
    LVBrowserGroupArraySource source;
    std::unique_ptr<LVBrowserView> view;
};

TEST_F(BrowserViewTest, GroupsStartOnFreshRowsUnderTheirHeaders) {
    show({5, 3});
    const std::size_t columns = view->geometry().numberOfColumns();
    ASSERT_EQ(columns, 4u);
    // Item 4 wraps alone onto the second row; group 1 starts a third row below its header.
    EXPECT_EQ(view->cellFrameAtIndex(4).x(), view->cellFrameAtIndex(0).x());
    EXPECT_EQ(view->cellFrameAtIndex(5).x(), view->cellFrameAtIndex(0).x());
    const QRect header = view->rectForGroupHeader(1);
    EXPECT_EQ(header.width(), view->viewport()->width());
    EXPECT_GT(header.top(), view->cellFrameAtIndex(4).bottom());
    EXPECT_GT(view->cellFrameAtIndex(5).top(), header.bottom());

    // The scale changes only when it differs, and stays within its limits.
    QSignalSpy scaled(view.get(), &LVBrowserView::scaleChanged);
    view->setScale(LVBrowserView::kMinScale);
    EXPECT_EQ(scaled.count(), 0);
    view->setScale(0.1);
    EXPECT_EQ(scaled.count(), 0);
    view->setScale(3.0);
    EXPECT_EQ(view->scale(), LVBrowserView::kMaxScale);
    EXPECT_EQ(view->geometry().numberOfColumns(), 1u);
}

TEST_F(BrowserViewTest, MouseSelection) {
    show({5, 3});
    QSignalSpy changed(view.get(), &LVBrowserView::selectionChanged);
    click(1);
    EXPECT_EQ(view->selectionIndexes(), (lv::IndexSet{1}));
    click(6, Qt::ShiftModifier);
    EXPECT_EQ(view->selectionIndexes(), lv::IndexSet::withRange(1, 6));
    click(3, Qt::ControlModifier);
    EXPECT_EQ(view->selectionIndexes(), (lv::IndexSet{1, 2, 4, 5, 6}));
    click(2);  // a plain click on a selected item keeps only it
    EXPECT_EQ(view->selectionIndexes(), (lv::IndexSet{2}));
    EXPECT_EQ(changed.count(), 4);

    // Rubber band from item 0 to the middle of item 6, over two columns: items 0, 1, 4, 5 and 6
    // (not the empty cell beside 4); the selection is reported once, when the button goes up.
    changed.clear();
    QWidget* viewport = view->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, centerOf(0) - QPoint(30, 30));
    for (const QPoint p : {centerOf(1), centerOf(6)}) {
        QMouseEvent move(QEvent::MouseMove, p, viewport->mapToGlobal(p), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }
    EXPECT_EQ(changed.count(), 0);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, centerOf(6));
    EXPECT_EQ(view->selectionIndexes(), (lv::IndexSet{0, 1, 4, 5, 6}));
    EXPECT_EQ(changed.count(), 1);

    // The background clears; right-clicking an item selects it.
    QSignalSpy rightClicked(view.get(), &LVBrowserView::cellRightClicked);
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier,
                      QPoint(centerOf(1).x(), centerOf(4).y()));  // the empty cell beside 4
    EXPECT_FALSE(view->hasSelection());
    QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, centerOf(7));
    EXPECT_EQ(view->selectionIndexes(), (lv::IndexSet{7}));
    ASSERT_EQ(rightClicked.count(), 1);
    EXPECT_EQ(rightClicked.at(0).at(0).value<qsizetype>(), 7);
}

TEST_F(BrowserViewTest, GrowingGroupsKeepWhatIsShownAndMoveTheSelection) {
    show({3, 2});
    view->setSelectionIndexes(lv::IndexSet{1, 3}, false);
    const LVBrowserItemRef second = view->itemAtIndex(3);
    // Two photos join the first group, one a new group at the end.
    const LVGroupRef first = source.groups()[0]->representedObject();
    LVFileArray more;
    for (const char* name : {"more-0.jpg", "more-1.jpg"}) {
        more.push_back(LVFileContainer::newFileWithPath(makePhoto(dir / name, 20, 20)));
    }
    first->addItems(more);
    auto groups = source.groups();
    groups.push_back(LVBrowserGroup::groupWithGroup(
        LVGroup::groupWithItems({LVFileContainer::newFileWithPath(dir / "photo-0.jpg")}, {})));
    source.setGroups(groups);
    view->appendGroups();

    ASSERT_EQ(view->numberOfItems(), 8u);
    EXPECT_EQ(view->itemAtIndex(5), second);  // shown items keep their objects
    EXPECT_EQ(view->itemAtIndex(3)->filePath(), (dir / "more-0.jpg").string());
    EXPECT_EQ(view->selectionIndexes(), (lv::IndexSet{1, 5}));
    EXPECT_EQ(view->layoutMatrix().numberOfGroups(), 3u);
    EXPECT_EQ(view->cellFrameAtIndex(7).x(), view->cellFrameAtIndex(0).x());
}

// The photo list as imports and removals change it: after each step the view that follows
// incrementally shows what a freshly reloaded one shows, keeps the item objects of the photos it
// still shows, and keeps exactly the still-shown selected photos selected.
TEST_F(BrowserViewTest, IncrementalUpdatesEqualAFreshReload) {
    const fs::path photo = makePhoto(dir / "photo.jpg", 32, 24);
    int next = 0;
    auto photos = [&](int n) {
        LVFileArray files;
        for (int i = 0; i < n; ++i) {
            const fs::path path = dir / (std::to_string(next++) + ".jpg").insert(0, 1, 'p');
            fs::copy_file(photo, path);
            files.push_back(LVFileContainer::newFileWithPath(path));
        }
        return files;
    };
    for (const bool stable : {false, true}) {
        SCOPED_TRACE(stable ? "items kept by the source" : "new items every time");
        std::vector<LVFileArray> model{photos(3), photos(5), photos(2)};
        // New group objects every time, as the photo list makes them; the plain source also makes
        // new item objects every time, the photo list's keeps one per photo.
        LVPhotoGroupsSource photoSource;
        auto publish = [&] {
            std::vector<LVBrowserGroupRef> groups;
            for (const LVFileArray& files : model)
                groups.push_back(
                    LVBrowserGroup::groupWithGroup(LVGroup::groupWithItems(files, {})));
            if (stable) {
                std::vector<LVGroupRef> plain;
                for (const LVBrowserGroupRef& g : groups) plain.push_back(g->representedObject());
                photoSource.setGroups(plain);
            } else {
                source.setGroups(groups);
            }
        };
        publish();
        auto makeView = [&] {
            auto v = std::make_unique<LVBrowserView>();
            v->setImageService(service.get());
            v->setShowGroupHeaders(true);
            v->setScale(LVBrowserView::kMinScale);
            v->resize(560, 480);  // 4 columns
            v->setDataSource(stable ? static_cast<LVBrowserViewDataSource*>(&photoSource)
                                    : &source);
            v->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(v.get()));
            return v;
        };
        std::unique_ptr<LVBrowserView> incremental = makeView();
        ASSERT_EQ(incremental->geometry().numberOfColumns(), 4u);
        incremental->setSelectionIndexes(lv::IndexSet{0, 2, 4, 9}, false);

        auto append = [](LVFileArray& to, const LVFileArray& more) {
            to.insert(to.end(), more.begin(), more.end());
        };
        struct Step {
            const char* what;
            std::function<void()> edit;
        };
        const std::vector<Step> steps{
            {"photos join the end of a group", [&] { append(model[0], photos(2)); }},
            {"a photo sorts into the middle of a group",
             [&] { model[1].insert(model[1].begin() + 2, photos(1)[0]); }},
            {"a new group in front", [&] { model.insert(model.begin(), photos(2)); }},
            {"photos leave a group",
             [&] {
                 model[2].erase(model[2].begin());
                 model[2].pop_back();
             }},
            {"a whole group goes", [&] { model.erase(model.begin() + 1); }},
            {"a group shrinks as another grows",
             [&] {
                 model[0].pop_back();
                 append(model[1], photos(3));
             }},
            {"a group at the end, one emptied before it",
             [&] {
                 model.back().clear();
                 model.push_back(photos(4));
             }},
            {"the order within a group changes",
             [&] { std::reverse(model[0].begin(), model[0].end()); }},
            {"everything goes", [&] { model.clear(); }},
            {"photos come again",
             [&] {
                 model = {photos(1), photos(6)};
             }},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            std::map<std::string, LVBrowserItem*> before;
            for (const LVBrowserItemRef& item : incremental->items())
                before[item->browserItemUUID()] = item.get();
            std::set<const LVFile*> selectedBefore;
            for (const LVBrowserItemRef& item : incremental->selectedItems())
                selectedBefore.insert(item->representedObject().get());

            step.edit();
            publish();
            incremental->appendGroups();
            const std::unique_ptr<LVBrowserView> fresh = makeView();

            ASSERT_EQ(incremental->numberOfItems(), fresh->numberOfItems());
            std::set<const LVFile*> expectedSelection;
            for (std::size_t i = 0; i < fresh->numberOfItems(); ++i) {
                const LVBrowserItemRef& item = incremental->itemAtIndex(i);
                EXPECT_EQ(item->browserItemUUID(), fresh->itemAtIndex(i)->browserItemUUID()) << i;
                EXPECT_EQ(item->browserIndex, static_cast<std::int64_t>(i));
                const auto kept = before.find(item->browserItemUUID());
                if (kept != before.end()) {
                    EXPECT_EQ(item.get(), kept->second) << i;
                }
                if (selectedBefore.count(item->representedObject().get()))
                    expectedSelection.insert(item->representedObject().get());
            }
            EXPECT_EQ(incremental->layoutMatrix().groups(), fresh->layoutMatrix().groups());
            EXPECT_EQ(incremental->layoutMatrix().numberOfCells(),
                      fresh->layoutMatrix().numberOfCells());
            ASSERT_EQ(incremental->groups().size(), fresh->groups().size());
            for (std::size_t g = 0; g < fresh->groups().size(); ++g)
                EXPECT_EQ(incremental->groups()[g]->browserIndex, static_cast<std::int64_t>(g));
            std::set<const LVFile*> selected;
            for (const LVBrowserItemRef& item : incremental->selectedItems())
                selected.insert(item->representedObject().get());
            EXPECT_EQ(selected, expectedSelection);
            EXPECT_EQ(incremental->selectionCount(), expectedSelection.size());

            // Something selected for the next step: every third item.
            lv::IndexSet every;
            for (std::size_t i = 0; i < incremental->numberOfItems(); i += 3) every.add(i);
            incremental->setSelectionIndexes(every, false);
        }
    }
}

// A thumbnail made at its drawn size lands on the screen pixel for pixel, at every device pixel
// ratio: a one-pixel checkerboard would turn grey if it were resampled or fell between pixels.
TEST(LVBrowserCellPainter, ThumbnailsAtTheirDrawnSizeAreCopiedPixelForPixel) {
    const LVBrowserCellPainter cellPainter(QApplication::font(), QApplication::palette());
    for (const qreal dpr : {1.0, 1.25, 1.5, 2.0})
        for (const QRect cell : {QRect(13, 7, 150, 210), QRect(10, 10, 151, 211)}) {
            SCOPED_TRACE(::testing::Message() << "ratio " << dpr << " cell x " << cell.x());
            const QRectF frame = cellPainter.pictureFrame(cell, QSize(512, 384), dpr);
            const QSize pixels = (frame.size() * dpr).toSize();
            EXPECT_NEAR(double(pixels.width()) / pixels.height(), 512.0 / 384, 0.02);
            QImage thumbnail(pixels, QImage::Format_ARGB32_Premultiplied);
            for (int y = 0; y < pixels.height(); ++y)
                for (int x = 0; x < pixels.width(); ++x)
                    thumbnail.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));

            QImage screen((QSizeF(200, 240) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
            screen.setDevicePixelRatio(dpr);
            screen.fill(Qt::gray);
            {
                QPainter painter(&screen);
                LVBrowserCellPainter::Item item;
                item.title = "IMG_0001.jpg";
                item.image = &thumbnail;
                cellPainter.paintItem(painter, cell, item);
            }
            const QPoint origin = (frame.topLeft() * dpr).toPoint();
            int mismatches = 0;
            for (int y = 0; y < pixels.height(); ++y)
                for (int x = 0; x < pixels.width(); ++x)
                    mismatches += screen.pixel(origin + QPoint(x, y)) != thumbnail.pixel(x, y);
            EXPECT_EQ(mismatches, 0);
        }
}

// A small photo keeps its own pixels, centred in the image area; a large one is fitted, centred
// across and standing on the area's bottom edge.
TEST(LVBrowserCellPainter, SmallPhotosKeepTheirSizeLargeOnesAreFitted) {
    const LVBrowserCellPainter cellPainter(QApplication::font(), QApplication::palette());
    const QRect cell(0, 0, 172, 250);
    const QRect area = cellPainter.imageArea(cell);
    struct Case {
        QSize image;
        qreal dpr;
        QSizeF drawn;  // points
        bool centredUpright;
    } cases[] = {
        {{64, 48}, 1.0, {64, 48}, true},
        {{64, 48}, 2.0, {32, 24}, true},  // one photo pixel a device pixel
        {{1024, 512}, 1.0, {double(area.width()), area.width() / 2.0}, false},
        {{512, 1024}, 1.0, {area.height() / 2.0, double(area.height())}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.image.width() << "x" << c.image.height() << " @" << c.dpr);
        const QRectF frame = cellPainter.pictureFrame(cell, c.image, c.dpr);
        EXPECT_NEAR(frame.width(), c.drawn.width(), 1.0);
        EXPECT_NEAR(frame.height(), c.drawn.height(), 1.0);
        EXPECT_NEAR(frame.center().x(), QRectF(area).center().x(), 1.0);
        if (c.centredUpright)
            EXPECT_NEAR(frame.center().y(), QRectF(area).center().y(), 1.0);
        else
            EXPECT_NEAR(frame.bottom(), area.top() + area.height(), 1.0);
    }
}

// The rating's stars and the colour label's dot are drawn, in their colours, only when set.
TEST(LVBrowserCellPainter, RatingsAndLabelsShowOnTheCell) {
    const LVBrowserCellPainter cellPainter(QApplication::font(), QApplication::palette());
    const QRect cell(0, 0, 172, 250);
    QImage photo(320, 240, QImage::Format_ARGB32_Premultiplied);
    photo.fill(QColor(30, 60, 90));
    auto paint = [&](std::int64_t rating, std::int64_t label) {
        QImage screen(200, 260, QImage::Format_ARGB32_Premultiplied);
        screen.fill(Qt::white);
        QPainter painter(&screen);
        LVBrowserCellPainter::Item item;
        item.title = "IMG_0001.jpg";
        item.image = &photo;
        item.rating = rating;
        item.label = label;
        cellPainter.paintItem(painter, cell, item);
        return screen;
    };
    auto count = [](const QImage& image, const QRect& where, auto near) {
        int n = 0;
        for (int y = where.top(); y <= where.bottom(); ++y)
            for (int x = where.left(); x <= where.right(); ++x) n += near(image.pixelColor(x, y));
        return n;
    };
    const QRectF picture = cellPainter.pictureFrame(cell, photo.size(), 1.0);
    const QRect corner = picture.toRect().adjusted(picture.width() / 2, picture.height() / 2, 0, 0);
    auto star = [](const QColor& c) { return c.red() > 200 && c.green() > 150 && c.blue() < 120; };
    EXPECT_EQ(count(paint(0, 0), corner, star), 0);
    EXPECT_GT(count(paint(3, 0), corner, star), 10);
    const QRect title(cell.left(), int(picture.bottom()) + 4, cell.width(), 30);
    const QColor red = LVBrowserCellPainter::labelColor(kLVLabelRed);
    auto isRed = [&](const QColor& c) {
        return std::abs(c.red() - red.red()) < 30 && std::abs(c.green() - red.green()) < 30 &&
               std::abs(c.blue() - red.blue()) < 30;
    };
    EXPECT_EQ(count(paint(0, 0), title, isRed), 0);
    EXPECT_GT(count(paint(0, kLVLabelRed), title, isRed), 5);
    EXPECT_FALSE(LVBrowserCellPainter::labelColor(0).isValid());
    EXPECT_FALSE(LVBrowserCellPainter::labelColor(8).isValid());
}

TEST_F(BrowserViewTest, APairShownAsOneItemGoesOutAsBothFiles) {
    const fs::path jpeg = makePhoto(dir / "IMG_1.JPG", 32, 24);
    // Pairs are found by name; the RAW's own content is never read here.
    const fs::path raw = dir / "IMG_1.CR2";
    LVPhotoGroupsSource pairs;
    pairs.setShowsPairsAsOneItem(true);
    pairs.setGroups({LVGroup::groupWithItems(
        {LVFileContainer::newFileWithPath(jpeg), LVFileContainer::newFileWithPath(raw)}, {})});
    view = std::make_unique<LVBrowserView>();
    view->setImageService(service.get());
    view->setDataSource(&pairs);
    ASSERT_EQ(view->numberOfItems(), 1u);
    view->selectAll();
    const QList<QUrl> urls = view->selectedFileURLs();
    ASSERT_EQ(urls.size(), 2);
    EXPECT_EQ(urls[0].toLocalFile().toStdString(), jpeg.string());
    EXPECT_EQ(urls[1].toLocalFile().toStdString(), raw.string());
    view->setDataSource(nullptr);
}

TEST_F(BrowserViewTest, KeyboardNavigation) {
    show({5, 3});
    view->setFocus();
    QTest::keyClick(view.get(), Qt::Key_Right);
    EXPECT_EQ(view->selectionIndexes(), (lv::IndexSet{0}));
    QTest::keyClick(view.get(), Qt::Key_Down);
    EXPECT_EQ(view->selectionIndexes(), (lv::IndexSet{4}));
    QTest::keyClick(view.get(), Qt::Key_Down);  // into the next group, same column
    EXPECT_EQ(view->selectionIndexes(), (lv::IndexSet{5}));
    QTest::keyClick(view.get(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(view->selectionIndexes(), (lv::IndexSet{5, 6}));
    QTest::keyClick(view.get(), Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(view->selectionIndexes(), lv::IndexSet::withRange(0, 7));
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_FALSE(view->hasSelection());
    QTest::keyClick(view.get(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(view->selectionCount(), 8u);

    // Escape with empty selection not allowed leaves it.
    view->setAllowsEmptySelection(false);
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_EQ(view->selectionCount(), 8u);
}

TEST_F(BrowserViewTest, PagesMoveTheSelectionAndKeysOpenAndAskForMenus) {
    show({40});
    view->setFocus();
    const std::size_t columns = view->geometry().numberOfColumns();
    const int line = view->geometry().cellSize().height + view->geometry().verticalSpacing();
    const std::size_t page = std::size_t(view->viewport()->height() / line);
    ASSERT_GE(page, 1u);
    click(1);
    QTest::keyClick(view.get(), Qt::Key_PageDown);
    const std::size_t target = 1 + page * columns;
    EXPECT_EQ(view->selectionIndexes(), (lv::IndexSet{target}));
    // Scrolled so that the new selection is in view.
    EXPECT_TRUE(view->viewport()->rect().contains(view->cellFrameAtIndex(target)));
    QTest::keyClick(view.get(), Qt::Key_PageUp);
    EXPECT_EQ(view->selectionIndexes(), (lv::IndexSet{1}));
    QTest::keyClick(view.get(), Qt::Key_PageUp);  // on the first line: the first item
    EXPECT_EQ(view->selectionIndexes(), (lv::IndexSet{0}));

    QSignalSpy open(view.get(), &LVBrowserView::openRequested);
    QSignalSpy menu(view.get(), &LVBrowserView::cellRightClicked);
    QSignalSpy background(view.get(), &LVBrowserView::backgroundRightClicked);
    QTest::keyClick(view.get(), Qt::Key_Return);
    QTest::keyClick(view.get(), Qt::Key_Enter);
    EXPECT_EQ(open.count(), 2);
    QTest::keyClick(view.get(), Qt::Key_F10, Qt::ShiftModifier);
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(1, 1), QPoint(1, 1));
    QApplication::sendEvent(view->viewport(), &menuKey);
    ASSERT_EQ(menu.count(), 2);
    EXPECT_EQ(menu.at(1).at(0).value<qsizetype>(), 0);
    // Pointing at the selected cell.
    EXPECT_EQ(view->viewport()->mapFromGlobal(menu.at(1).at(1).toPoint()),
              view->cellFrameAtIndex(0).center());
    // Nothing selected: the background's menu.
    QTest::keyClick(view.get(), Qt::Key_Escape);
    QTest::keyClick(view.get(), Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(background.count(), 1);
    QTest::keyClick(view.get(), Qt::Key_Return);  // nothing to open
    EXPECT_EQ(open.count(), 2);
    QSignalSpy doubleClicked(view.get(), &LVBrowserView::cellDoubleClicked);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centerOf(3));
    ASSERT_EQ(doubleClicked.count(), 1);
    EXPECT_EQ(doubleClicked.at(0).at(0).value<qsizetype>(), 3);
}

TEST_F(BrowserViewTest, ADragStartsAfterTheHoldNotByDistance) {
    show({4});
    click(1);
    click(2, Qt::ShiftModifier);
    QSignalSpy started(view.get(), &LVBrowserView::dragStarted);
    QWidget* viewport = view->viewport();
    // Pressed and moved far, released at once: no drag; a click on a selected item keeps it alone.
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, centerOf(1));
    const QPoint far = centerOf(1) + QPoint(60, 0);
    QMouseEvent move(QEvent::MouseMove, far, viewport->mapToGlobal(far), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, centerOf(1), 50);
    QTest::qWait(LVBrowserView::kDragHoldInterval + 100);
    EXPECT_EQ(started.count(), 0);
    EXPECT_EQ(view->selectionIndexes(), (lv::IndexSet{1}));

    // Held without moving: the drag starts when the hold has passed (a drag loop, where the
    // platform runs one, ends with the release).
    click(2, Qt::ShiftModifier);
    QObject::connect(view.get(), &LVBrowserView::dragStarted, view.get(), [&] {
        QTimer::singleShot(50, viewport, [&] {
            QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, centerOf(1));
        });
    });
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, centerOf(1));
    QTest::qWait(LVBrowserView::kDragHoldInterval / 2);
    EXPECT_EQ(started.count(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.count() == 1; }, 2000));
    // The drag took both selected photos and left the selection as it was.
    EXPECT_EQ(view->selectionIndexes(), (lv::IndexSet{1, 2}));
}

TEST_F(BrowserViewTest, FileURLsGoOutAndComeIn) {
    show({3});
    click(0);
    click(2, Qt::ControlModifier);
    const QList<QUrl> out = view->selectedFileURLs();
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out[0].toLocalFile().toStdString(), (dir / "photo-0.jpg").string());
    EXPECT_EQ(out[1].toLocalFile().toStdString(), (dir / "photo-2.jpg").string());
    QTest::keyClick(view.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->urls(), out);

    // Files dropped from elsewhere come out as URLs; anything that is no local file is refused.
    QSignalSpy dropped(view.get(), &LVBrowserView::filesDropped);
    const fs::path outside = makePhoto(dir / "dropped.jpg", 20, 20);
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(outside.string()))});
    const QPoint at = centerOf(1);
    QDragEnterEvent enter(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(view->isHighlighted());
    QDropEvent drop(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &drop);
    EXPECT_FALSE(view->isHighlighted());
    ASSERT_EQ(dropped.count(), 1);
    EXPECT_EQ(dropped.at(0).at(0).value<QList<QUrl>>(), files.urls());

    QMimeData web;
    web.setUrls({QUrl("https://example.org/a.jpg")});
    QDragEnterEvent refused(at, Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &refused);
    EXPECT_FALSE(refused.isAccepted());

    view->setAllowsDrop(false);
    QDragEnterEvent closed(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &closed);
    EXPECT_FALSE(closed.isAccepted());
}

TEST_F(BrowserViewTest, ThumbnailsForVisibleCellsOnlyAndCancelledWhenScrolledAway) {
    show({120}, false);
    view->validateVisibleItems();
    const lv::IndexSet visible = view->visibleItemIndexes();
    ASSERT_FALSE(visible.empty());
    ASSERT_LT(visible.lastIndex(), 40u);
    // Every visible cell has asked (or already has its thumbnail); no other cell has.
    const std::vector<std::size_t> pendingAtScroll = view->pendingThumbnailIndexes();
    for (std::size_t index = 0; index < view->numberOfItems(); ++index) {
        const bool pending = std::count(pendingAtScroll.begin(), pendingAtScroll.end(), index) > 0;
        const bool cached = view->imageForItem(*view->itemAtIndex(index)) != nullptr;
        EXPECT_EQ(pending || cached, visible.contains(index)) << index;
    }

    // Scrolled to the end before the answers came: the requests of the cells that left are
    // cancelled (their thumbnails never arrive), the new cells ask.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    view->validateVisibleItems();
    const lv::IndexSet bottom = view->visibleItemIndexes();
    ASSERT_TRUE(bottom.firstIndex() > visible.lastIndex());
    for (std::size_t index : view->pendingThumbnailIndexes()) {
        EXPECT_TRUE(bottom.contains(index)) << index;
    }
    ASSERT_TRUE(waitUntil([&] { return view->numberOfPendingThumbnails() == 0; }));
    EXPECT_EQ(service->pendingRequestCount(), 0u);
    for (std::size_t index : pendingAtScroll) {
        EXPECT_FALSE(view->imageForItem(*view->itemAtIndex(index))) << index;
    }
    for (std::size_t index : bottom) {
        const auto image = view->imageForItem(*view->itemAtIndex(index));
        ASSERT_TRUE(image) << index;
        EXPECT_EQ(image->width(), 64);  // the photo's own size: thumbnails are never enlarged
        EXPECT_FALSE(view->itemAtIndex(index)->missing);
    }

    // Cached thumbnails are not asked for again, and the visible ones are in use for the cache.
    view->validateVisibleItems();
    EXPECT_EQ(view->numberOfPendingThumbnails(), 0u);
    EXPECT_EQ(view->imageKeysInUse().size(), bottom.count());
}

TEST_F(BrowserViewTest, ReloadCancelsRequestsInFlight) {
    show({30}, false);
    view->validateVisibleItems();
    ASSERT_GT(view->numberOfPendingThumbnails(), 0u);
    view->reloadData();
    // The reload asks again for what it shows; nothing of the old requests is delivered to it.
    ASSERT_TRUE(waitUntil([&] { return service->pendingRequestCount() == 0; }));
    EXPECT_EQ(view->numberOfPendingThumbnails(), 0u);
}

TEST_F(BrowserViewTest, UnreadablePhotoShowsTheMissingPicture) {
    show({1}, false);
    // The photo's file is truncated after it was listed.
    fs::resize_file(dir / "photo-0.jpg", 100);
    view->validateVisibleItems();
    ASSERT_TRUE(waitUntil([&] { return view->numberOfPendingThumbnails() == 0; }));
    const auto item = view->itemAtIndex(0);
    EXPECT_TRUE(item->missing);
    ASSERT_TRUE(view->imageForItem(*item));
}

}  // namespace
