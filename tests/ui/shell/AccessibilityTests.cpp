// Accessibility of the main window, through Qt's accessibility API as a screen reader meets it:
// the tree walked from the window (names, roles and states of grid cells, group rows, action rows,
// curve points and the viewer), what it is told as the focus and the selection move, every control
// named, and the main flows driven by the keyboard alone.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <cmath>
#include <filesystem>
#include <functional>

#include "ShellTestSupport.hpp"
#include "convert/LVBitmapConverter.hpp"
#include "convert/LVConvertStage.hpp"
#include "convert/stages/LVConvertCurves.hpp"
#include "library/LVFileContainer.hpp"
#include "library/LVPhotoCount.hpp"
#include "operations/LVStatisticsManager.hpp"
#include "platform/foundation/UndoManager.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "ui/browser/LVBrowserView.hpp"
#include "ui/common/Accessibility.hpp"
#include "ui/convert/LVActionList.hpp"
#include "ui/convert/LVConvertView.hpp"
#include "ui/convert/LVCurvesView.hpp"
#include "ui/convert/LVStageRow.hpp"
#include "ui/panels/LVFilterBar.hpp"
#include "ui/panels/LVGroupTreePanel.hpp"
#include "ui/shell/LVAppDefaults.hpp"
#include "ui/shell/LVConvertViewController.hpp"
#include "ui/shell/LVCopyController.hpp"
#include "ui/shell/LVFullSizeViewer.hpp"
#include "ui/shell/LVNavigationController.hpp"
#include "ui/shell/LVPhotoListViewController.hpp"
#include "ui/shell/LVRenameDialog.hpp"
#include "ui/shell/LVStartViewController.hpp"

namespace fs = std::filesystem;

namespace {

// What an assistive technology was told: the event and, when it was sent, the name and role of
// what it was about.
struct Heard {
    QAccessible::Event type;
    QString name;
    QAccessible::Role role;
};

// Hears what the views announce to a screen reader, for as long as it lives.
class Listener {
  public:
    Listener() {
        lv::ui::setAccessibilityListener([this](QAccessibleEvent& event) {
            QAccessibleInterface* iface = event.accessibleInterface();
            events_.push_back({event.type(), iface ? iface->text(QAccessible::Name) : QString(),
                               iface ? iface->role() : QAccessible::NoRole});
        });
    }
    ~Listener() { lv::ui::setAccessibilityListener(nullptr); }
    void clear() { events_.clear(); }
    bool heard(QAccessible::Event type, const QString& name) const {
        return std::any_of(events_.begin(), events_.end(),
                           [&](const Heard& h) { return h.type == type && h.name == name; });
    }
    bool heardAny(QAccessible::Event type) const {
        return std::any_of(events_.begin(), events_.end(),
                           [&](const Heard& h) { return h.type == type; });
    }
    // The last focus announcement (what the screen reader speaks now).
    QString lastFocus() const {
        for (auto it = events_.rbegin(); it != events_.rend(); ++it)
            if (it->type == QAccessible::Focus) return it->name;
        return {};
    }

  private:
    std::vector<Heard> events_;
};

QAccessibleInterface* accessible(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

// Depth first below `root`, visible parts only; stops when `visit` returns true.
QAccessibleInterface* findIn(QAccessibleInterface* root,
                             const std::function<bool(QAccessibleInterface*)>& visit,
                             int depth = 0) {
    if (!root || depth > 80 || root->state().invisible) return nullptr;
    if (visit(root)) return root;
    for (int i = 0; i < root->childCount(); ++i)
        if (QAccessibleInterface* found = findIn(root->child(i), visit, depth + 1)) return found;
    return nullptr;
}

QAccessibleInterface* findFromWindow(QWidget* window, QAccessible::Role role, const QString& name) {
    return findIn(accessible(window), [&](QAccessibleInterface* i) {
        return i->role() == role && i->text(QAccessible::Name) == name;
    });
}

// The controls a person operates, which must each say what they are.
bool isControl(QAccessible::Role role) {
    switch (role) {
        case QAccessible::PushButton:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::ComboBox:
        case QAccessible::SpinBox:
        case QAccessible::Slider:
        case QAccessible::Dial:
        case QAccessible::EditableText:
        case QAccessible::ButtonMenu:
        case QAccessible::ButtonDropDown:
        case QAccessible::List:
        case QAccessible::ListItem:
        case QAccessible::Tree:
        case QAccessible::TreeItem:
        case QAccessible::Table:
        case QAccessible::PageTab:
            return true;
        default:
            return false;
    }
}

// "46 QComboBox 'name' in Scale" (role, class, object name, nearest named ancestor) for each
// control without a name, one a line.
std::string unnamedControls(QWidget* window) {
    std::string found;
    findIn(accessible(window), [&](QAccessibleInterface* i) {
        if (!isControl(i->role()) || !i->text(QAccessible::Name).trimmed().isEmpty()) return false;
        // A control that lives in a disabled or hidden item of a list is not reached.
        std::string where;
        for (QAccessibleInterface* up = i->parent(); up; up = up->parent()) {
            const QString n = up->text(QAccessible::Name);
            if (!n.isEmpty()) {
                where = n.toStdString();
                break;
            }
        }
        QObject* o = i->object();
        found += std::to_string(int(i->role())) + " " +
                 (o ? o->metaObject()->className() : "(item)") + " '" +
                 (o ? o->objectName().toStdString() : "") + "' in " + where + "\n";
        return false;
    });
    return found;
}

QString nameOf(QAccessibleInterface* i) {
    return i ? i->text(QAccessible::Name) : QString();
}

void activate(QWidget& window) {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

const LVStageKind& kindNamed(std::string_view name) {
    for (const LVStageKind& kind : LVConvertStage::allKinds())
        if (kind.stageName == name) return kind;
    ADD_FAILURE() << "no stage kind " << name;
    return LVConvertStage::allKinds().front();
}

void clearChain() {
    LVBitmapConverter& converter = LVBitmapConverter::defaultConvertSettings();
    while (converter.numberOfStages() > 0) converter.removeStageAtIndex(0);
}

// A convert page on top of the window, for the list's photos.
LVConvertViewController* openConvertPage(lvtest::ListFixture& f) {
    f.window.showConvertOptionsForItems(f.list->shownFiles());
    return qobject_cast<LVConvertViewController*>(
        f.window.navigationController()->topViewController());
}

TEST(Accessibility, TheGridIsAListOfPhotosNamedByTitleAndSubtitle) {
    lvtest::resetSharedState();
    lvtest::script();
    Listener listener;
    lvtest::ListFixture f("a11y-grid", 3);
    activate(f.window);
    LVBrowserView* grid = f.list->browserView();
    ASSERT_EQ(grid->numberOfItems(), 3u);

    // Reached from the window, named, a list.
    QAccessibleInterface* list =
        findIn(accessible(&f.window), [&](QAccessibleInterface* i) { return i->object() == grid; });
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(nameOf(list), "Photos");
    EXPECT_TRUE(list->state().multiSelectable);

    // Each photo an item of a list, in a section named by its group and count; names as the
    // cells show them.
    std::vector<QAccessibleInterface*> cells;
    findIn(list, [&](QAccessibleInterface* i) {
        if (i->role() == QAccessible::ListItem) cells.push_back(i);
        return false;
    });
    ASSERT_EQ(cells.size(), 3u);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const LVBrowserItem& item = *grid->itemAtIndex(i);
        SCOPED_TRACE(item.browserItemTitle());
        EXPECT_EQ(nameOf(cells[i]), QString::fromStdString(item.browserItemTitle() + ", " +
                                                           item.browserItemSubtitle()));
        QAccessibleInterface* section = cells[i]->parent();
        ASSERT_NE(section, nullptr);
        EXPECT_EQ(section->role(), QAccessible::Grouping);
        const LVBrowserGroup& group = *grid->groups()[0];
        EXPECT_EQ(nameOf(section), QString::fromStdString(group.browserGroupTitle() + ", " +
                                                          lv::photoCountText(group.numberOfItems)));
        EXPECT_EQ(section->parent()->object(), grid);
        EXPECT_EQ(section->indexOfChild(cells[i]), int(i));
        EXPECT_TRUE(cells[i]->state().selectable);
        EXPECT_FALSE(cells[i]->state().selected);
        EXPECT_EQ(cells[i]->rect().size(), grid->cellFrameAtIndex(i).size());
        EXPECT_EQ(list->childAt(cells[i]->rect().center().x(), cells[i]->rect().center().y()),
                  section);
    }

    // The cell's marks, read from the item as the painter reads them: a culling mark set on the
    // item is heard at once.
    grid->itemAtIndex(0)->setBrowserItemRating(3);
    grid->itemAtIndex(0)->setBrowserItemLabel(1);
    EXPECT_EQ(cells[0]->text(QAccessible::Description), "3 stars, Red label");
    EXPECT_EQ(cells[1]->text(QAccessible::Description), "");

    // Keyboard: the focus and the selection are announced, and the cells' states follow.
    grid->setFocus();
    ASSERT_TRUE(lvtest::waitFor([&] { return grid->hasFocus(); }));
    listener.clear();
    QTest::keyClick(grid, Qt::Key_Right);
    EXPECT_TRUE(cells[0]->state().selected);
    EXPECT_TRUE(cells[0]->state().focused);
    EXPECT_EQ(listener.lastFocus(), nameOf(cells[0]));
    EXPECT_TRUE(listener.heard(QAccessible::SelectionAdd, nameOf(cells[0])));

    listener.clear();
    QTest::keyClick(grid, Qt::Key_Right);
    EXPECT_FALSE(cells[0]->state().selected);
    EXPECT_FALSE(cells[0]->state().focused);
    EXPECT_TRUE(cells[1]->state().selected && cells[1]->state().focused);
    EXPECT_TRUE(listener.heard(QAccessible::SelectionRemove, nameOf(cells[0])));
    EXPECT_EQ(listener.lastFocus(), nameOf(cells[1]));

    // Ctrl moves the focus alone; Ctrl+Space then selects the photo too.
    listener.clear();
    QTest::keyClick(grid, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(grid->selectionIndexes(), lv::IndexSet(1));
    EXPECT_TRUE(cells[2]->state().focused);
    EXPECT_FALSE(cells[2]->state().selected);
    EXPECT_EQ(listener.lastFocus(), nameOf(cells[2]));
    EXPECT_FALSE(listener.heardAny(QAccessible::SelectionAdd));
    EXPECT_FALSE(listener.heardAny(QAccessible::SelectionRemove));
    QTest::keyClick(grid, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(grid->selectionIndexes(), (lv::IndexSet{1, 2}));
    EXPECT_TRUE(listener.heard(QAccessible::SelectionAdd, nameOf(cells[2])));

    // The focus frame shows on the current cell while the grid has the keyboard.
    const QRect cell = grid->cellFrameAtIndex(2);
    const QImage focused = grid->viewport()->grab(cell).toImage();
    f.list->groupTreePanel()->outline()->setFocus();
    ASSERT_TRUE(lvtest::waitFor([&] { return !grid->hasFocus(); }));
    EXPECT_FALSE(cells[2]->state().focused);
    const QImage unfocused = grid->viewport()->grab(cell).toImage();
    EXPECT_NE(focused, unfocused);

    // Photos removed from the list: their items go from the tree.
    lvtest::script().alertAnswers.push_back({0, false});  // "Remove"
    listener.clear();
    f.list->removeFilesFromList({f.list->shownFiles()[0]});
    ASSERT_TRUE(lvtest::waitFor([&] { return grid->numberOfItems() == 2; }));
    EXPECT_TRUE(listener.heardAny(QAccessible::ObjectReorder));
    cells.clear();
    findIn(list, [&](QAccessibleInterface* i) {
        if (i->role() == QAccessible::ListItem) cells.push_back(i);
        return false;
    });
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(nameOf(cells[0]),
              QString::fromStdString(grid->itemAtIndex(0)->browserItemTitle() + ", " +
                                     grid->itemAtIndex(0)->browserItemSubtitle()));
}

TEST(Accessibility, GroupRowsSayTheirTitleAndCount) {
    lvtest::resetSharedState();
    lvtest::script();
    Listener listener;
    lvtest::ListFixture f("a11y-tree", 3);
    LVGroupTreePanel* panel = f.list->groupTreePanel();

    QAccessibleInterface* tree = findIn(accessible(&f.window), [&](QAccessibleInterface* i) {
        return i->object() == panel->outline();
    });
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(nameOf(tree), "Groups");
    QAccessibleInterface* root = findIn(tree, [](QAccessibleInterface* i) {
        return i->role() == QAccessible::TreeItem &&
               i->text(QAccessible::Name) == "Photos, 3 photos";
    });
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->state().selected);
    // A pop-up reads its choice (on Linux the name of a combo box is its current text).
    EXPECT_EQ(nameOf(accessible(panel->presetPopup())), panel->presetPopup()->currentText());
}

TEST(Accessibility, ActionRowsAreNamedGroupsMovedByTheKeyboard) {
    lvtest::resetSharedState();
    lvtest::script();
    Listener listener;
    lvtest::ListFixture f("a11y-actions", 2);
    clearChain();
    LVConvertViewController* page = openConvertPage(f);
    ASSERT_NE(page, nullptr);
    activate(f.window);
    lv::ui::LVActionList* actions = page->convertView()->actionList();
    EXPECT_EQ(nameOf(accessible(actions)), "Actions");
    actions->addStageOfKind(kindNamed("Scale").stageID);
    actions->addStageOfKind(kindNamed("Curves").stageID);
    ASSERT_EQ(actions->rows().size(), 2u);
    // The new action's header took the keyboard.
    ASSERT_TRUE(lvtest::waitFor(
        [&] { return QApplication::focusWidget() == actions->rows()[1]->collapseButton(); }));

    QAccessibleInterface* scale = findFromWindow(&f.window, QAccessible::Grouping, "Scale");
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->object(), actions->rows()[0]);
    EXPECT_EQ(scale->text(QAccessible::Description), "Action 1 of 2");
    // The header's controls are named, not only described by tooltips.
    for (const char* name : {"Hide Settings", "Reset to Defaults", "Active", "Remove Action"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(findIn(scale, [&](QAccessibleInterface* i) { return nameOf(i) == name; }),
                  nullptr);
    }
    LVConvertStage& first = *actions->rows()[0]->stage();
    first.setActive(false);
    EXPECT_EQ(scale->text(QAccessible::Description), "Action 1 of 2, off");
    first.setActive(true);

    // Alt+Down on the header moves the action below the next one, the focus going with it.
    lv::ui::LVStageRow* row = actions->rows()[0];
    row->collapseButton()->setFocus();
    QTest::keyClick(row->collapseButton(), Qt::Key_Down, Qt::AltModifier);
    LVBitmapConverter& converter = LVBitmapConverter::defaultConvertSettings();
    ASSERT_EQ(converter.numberOfStages(), 2u);
    EXPECT_EQ(converter.allStages()[1]->stageName(), "Scale");
    EXPECT_EQ(actions->rows()[1], row);
    EXPECT_EQ(scale->text(QAccessible::Description), "Action 2 of 2");
    ASSERT_TRUE(
        lvtest::waitFor([&] { return QApplication::focusWidget() == row->collapseButton(); }));
    QTest::keyClick(row->collapseButton(), Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(converter.allStages()[0]->stageName(), "Scale");
    // Removing the focused action hands the keyboard to the next row.
    QTest::keyClick(row->closeButton(), Qt::Key_Space);
    ASSERT_EQ(converter.numberOfStages(), 1u);
    ASSERT_TRUE(lvtest::waitFor(
        [&] { return QApplication::focusWidget() == actions->rows()[0]->collapseButton(); }));
    clearChain();
    f.window.navigationController()->popViewController();
}

TEST(Accessibility, CurvePointsAreReachedMovedAndAnnouncedByKeys) {
    lvtest::resetSharedState();
    lvtest::script();
    Listener listener;
    lvtest::ListFixture f("a11y-curves", 1);
    clearChain();
    LVConvertViewController* page = openConvertPage(f);
    ASSERT_NE(page, nullptr);
    activate(f.window);
    page->convertView()->actionList()->addStageOfKind(kindNamed("Curves").stageID);
    auto* view = page->findChild<lv::ui::LVCurvesView*>();
    ASSERT_NE(view, nullptr);
    auto* stage = static_cast<LVConvertCurves*>(
        LVBitmapConverter::defaultConvertSettings().allStages().front().get());
    const std::vector<lvp::Point> start = stage->points(LVConvertCurves::kPointsA);
    ASSERT_GE(start.size(), 2u);

    // The new row shows once the event loop has laid it out.
    ASSERT_TRUE(lvtest::waitFor([&] { return view->isVisible(); }));
    QAccessibleInterface* graph = findFromWindow(&f.window, QAccessible::List, "Curve");
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->object(), view);
    EXPECT_FALSE(graph->text(QAccessible::Description).isEmpty());  // which keys do what
    ASSERT_EQ(graph->childCount(), int(start.size()));
    auto levels = [](lvp::Point p) {
        return QString("Input %1, output %2").arg(std::lround(p.x)).arg(std::lround(p.y));
    };
    for (int i = 0; i < graph->childCount(); ++i) {
        EXPECT_EQ(graph->child(i)->role(), QAccessible::ListItem);
        EXPECT_EQ(nameOf(graph->child(i)), levels(start[std::size_t(i)]));
        EXPECT_EQ(graph->child(i)->text(QAccessible::Description),
                  QString("Point %1 of %2").arg(i + 1).arg(start.size()));
    }

    view->setFocus();
    ASSERT_TRUE(lvtest::waitFor([&] { return listener.lastFocus() == levels(start[0]); }));
    EXPECT_TRUE(graph->child(0)->state().focused);
    // The last point, then one level down: announced, and the stage holds it.
    QTest::keyClick(view, Qt::Key_End);
    EXPECT_EQ(listener.lastFocus(), levels(start.back()));
    listener.clear();
    QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
    lvp::Point moved = start.back();
    moved.y -= 10;
    EXPECT_TRUE(listener.heard(QAccessible::NameChanged, levels(moved)));
    EXPECT_EQ(stage->points(LVConvertCurves::kPointsA).back(), moved);
    // One undo step per key.
    LVBitmapConverter::defaultConvertSettings().undoManager().undo();
    EXPECT_EQ(stage->points(LVConvertCurves::kPointsA), start);

    // A point added after the first, then removed again.
    QTest::keyClick(view, Qt::Key_Home);
    listener.clear();
    QTest::keyClick(view, Qt::Key_Insert);
    ASSERT_EQ(stage->points(LVConvertCurves::kPointsA).size(), start.size() + 1);
    EXPECT_EQ(graph->childCount(), int(start.size()) + 1);
    EXPECT_TRUE(listener.heardAny(QAccessible::ObjectReorder));
    EXPECT_EQ(listener.lastFocus(), levels(stage->points(LVConvertCurves::kPointsA)[1]));
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_EQ(stage->points(LVConvertCurves::kPointsA), start);
    EXPECT_EQ(graph->childCount(), int(start.size()));
    clearChain();
    f.window.navigationController()->popViewController();
}

TEST(Accessibility, TheViewerAnnouncesThePhotoAndItsZoom) {
    lvtest::resetSharedState();
    lvtest::script();
    Listener listener;
    lvtest::ListFixture f("a11y-viewer", 3);
    activate(f.window);
    f.list->selectFiles({f.list->shownFiles()[0]});
    QTest::keyClick(f.list->browserView(), Qt::Key_Return);
    LVFullSizeViewer* viewer = f.window.fullSizeViewer();
    ASSERT_EQ(f.window.navigationController()->topViewController(), viewer);
    ASSERT_TRUE(lvtest::waitFor([&] { return viewer->isShowingPhoto(); }));

    QAccessibleInterface* picture = findIn(
        accessible(&f.window), [&](QAccessibleInterface* i) { return i->object() == viewer; });
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->role(), QAccessible::Graphic);
    const std::string first = fs::path(f.list->shownFiles()[0]->filePath()).filename();
    EXPECT_EQ(nameOf(picture), QString::fromStdString(first + " (1 of 3)"));
    EXPECT_TRUE(picture->text(QAccessible::Description).contains("fitted"));
    EXPECT_TRUE(picture->text(QAccessible::Description).contains("32 × 24 pixels"));
    ASSERT_NE(picture->valueInterface(), nullptr);
    EXPECT_EQ(picture->valueInterface()->currentValue().toDouble(),
              std::round(viewer->zoom().zoom() * 100));

    listener.clear();
    QTest::keyClick(viewer, Qt::Key_Right);
    const std::string second = fs::path(f.list->shownFiles()[1]->filePath()).filename();
    EXPECT_TRUE(
        listener.heard(QAccessible::NameChanged, QString::fromStdString(second + " (2 of 3)")));
    listener.clear();
    QTest::keyClick(viewer, Qt::Key_Plus);
    EXPECT_TRUE(listener.heardAny(QAccessible::ValueChanged));
    EXPECT_EQ(picture->valueInterface()->currentValue().toDouble(),
              std::round(viewer->zoom().zoom() * 100));
    EXPECT_FALSE(picture->text(QAccessible::Description).contains("fitted"));
    QTest::keyClick(viewer, Qt::Key_Escape);
    EXPECT_EQ(f.window.navigationController()->topViewController(), f.list);
    EXPECT_EQ(QApplication::focusWidget(), f.list->browserView());
}

TEST(Accessibility, EveryControlOfTheWindowHasAName) {
    lvtest::resetSharedState();
    lvtest::ScriptedPresenter& presenter = lvtest::script();
    Listener listener;
    {
        LVMainWindowController empty;
        empty.show();
        EXPECT_EQ(unnamedControls(&empty), "") << "the start page";
    }
    lvtest::ListFixture f("a11y-names", 3);
    f.list->selectFiles({f.list->shownFiles()[0]});
    f.list->toggleImageInfo();
    f.list->toggleFilterBar();
    EXPECT_EQ(unnamedControls(&f.window), "") << "the photo list";
    f.list->toggleFilterBar();
    f.list->toggleImageInfo();

    f.window.viewSelectionFullSize();
    EXPECT_EQ(unnamedControls(&f.window), "") << "the viewer";
    f.window.closeViewer();

    // The convert page with one action of every kind, their settings shown.
    clearChain();
    LVConvertViewController* page = openConvertPage(f);
    ASSERT_NE(page, nullptr);
    for (const LVStageKind& kind : LVConvertStage::allKinds())
        if (kind.isImplemented() && kind.stageID >= 0)
            page->convertView()->actionList()->addStageOfKind(kind.stageID);
    for (lv::ui::LVStageRow* row : page->convertView()->actionList()->rows())
        row->stage()->setExpanded(true);
    QApplication::processEvents();
    EXPECT_EQ(unnamedControls(&f.window), "") << "the convert page";
    clearChain();
    f.window.navigationController()->popViewController();

    // The rename sheet of Copy with Renaming.
    f.list->selectFiles(f.list->shownFiles());
    f.window.copyController()->copySelectedItemsToFolderAndRename(f.list->selectedFiles());
    LVRenameDialog* dialog = f.window.copyController()->renameDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(unnamedControls(dialog), "") << "the rename sheet";
    dialog->reject();
    (void)presenter;
}

// Open a folder, move, select, look at a photo, convert, copy with new names: keys only.
TEST(Accessibility, TheMainFlowsByKeyboardAlone) {
    lvtest::resetSharedState();
    lvtest::ScriptedPresenter& presenter = lvtest::script();
    lvp::UserDefaults& d = lvp::UserDefaults::standard();
    d.set(LVDefaultsKey::kUseNotificationCenter, lvp::Value(false));
    d.set(LVDefaultsKey::kShowMessageAfterConverting, lvp::Value(false));
    LVStatisticsManager::sharedInstance().setAppRateIgnored(true);
    LVBitmapConverter::defaultConvertSettings().setRenameSettings(lvp::Value());
    clearChain();
    const fs::path folder = lvtest::freshFolder("a11y-walk");
    for (int i = 0; i < 3; ++i)
        lvtest::makePhoto(folder / ("IMG_" + std::to_string(300 + i) + ".jpg"), 40, 30, i);
    const fs::path converted = lvtest::freshFolder("a11y-walk-converted");
    const fs::path copied = lvtest::freshFolder("a11y-walk-copied");

    LVMainWindowController window;
    window.show();
    activate(window);
    auto focused = [] { return QApplication::focusWidget(); };
    // Through the focused widget's window, as the display server delivers keys: shortcuts first,
    // then the focused widget.
    auto press = [&](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        ASSERT_NE(focused(), nullptr);
        QTest::keyClick(focused()->window()->windowHandle(), Qt::Key(key), modifiers);
    };

    // The start page's button has the keyboard; Space opens the panel, which takes the folder.
    ASSERT_TRUE(lvtest::waitFor([&] {
        auto* b = qobject_cast<QAbstractButton*>(focused());
        return b && b->text() == "Add Photos…";
    }));
    LVOpenPanelAnswer chosen;
    chosen.paths = {folder};
    chosen.currentFolder = folder.parent_path();
    chosen.confirmed = true;
    presenter.panelAnswers.push_back(chosen);
    press(Qt::Key_Space);
    LVPhotoListViewController* list = window.photoListViewController();
    ASSERT_TRUE(lvtest::waitFor([&] {
        return window.navigationController()->topViewController() == list && !list->isLoading() &&
               list->shownFiles().size() == 3;
    }));
    // The grid has the keyboard: move, extend, open the viewer, step, come back.
    ASSERT_TRUE(lvtest::waitFor([&] { return focused() == list->browserView(); }));
    press(Qt::Key_Right);
    press(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(list->selectedFiles().size(), 2u);
    press(Qt::Key_Return);
    ASSERT_EQ(window.navigationController()->topViewController(), window.fullSizeViewer());
    EXPECT_EQ(focused(), window.fullSizeViewer());
    press(Qt::Key_Right);
    EXPECT_EQ(window.fullSizeViewer()->currentIndex(), 1u);
    press(Qt::Key_Escape);
    ASSERT_EQ(window.navigationController()->topViewController(), list);
    EXPECT_EQ(focused(), list->browserView());

    // Convert the two: Ctrl+K (Convert… has the keyboard), Space, the folder.
    press(Qt::Key_K, Qt::ControlModifier);
    auto* page =
        qobject_cast<LVConvertViewController*>(window.navigationController()->topViewController());
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(focused(), page->convertView()->convertButton());
    // Tab goes on to the action list, Shift+Tab back along the bar.
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), page->convertView()->actionList()->addButton());
    press(Qt::Key_Tab, Qt::ShiftModifier);
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), page->convertView()->sendButton());
    press(Qt::Key_Tab);
    ASSERT_EQ(focused(), page->convertView()->convertButton());
    LVOpenPanelAnswer target;
    target.paths = {converted};
    target.currentFolder = converted;
    target.confirmed = true;
    presenter.panelAnswers.push_back(target);
    press(Qt::Key_Space);
    ASSERT_TRUE(lvtest::waitFor(
        [&] {
            std::size_t n = 0;
            for ([[maybe_unused]] const auto& e : fs::directory_iterator(converted)) ++n;
            return n == 2;
        },
        30000));
    // The progress sheet gone, the window is active again (the window manager's part) and the
    // keyboard back on the page. Back to the list with Alt+Left: the grid has it again.
    activate(window);
    ASSERT_TRUE(lvtest::waitFor([&] { return page->isAncestorOf(focused()); }))
        << (focused() ? focused()->metaObject()->className() : "nothing");
    press(Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(lvtest::waitFor(
        [&] { return window.navigationController()->topViewController() == list; }));
    EXPECT_EQ(focused(), list->browserView());

    // Copy with new names: Ctrl+A, Ctrl+Shift+R, a pattern typed, Return, the folder.
    press(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(list->selectedFiles().size(), 3u);
    press(Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    LVRenameDialog* dialog = window.copyController()->renameDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(lvtest::waitFor([&] { return dialog->isAncestorOf(focused()); }));
    LVOpenPanelAnswer into;
    into.paths = {copied};
    into.currentFolder = copied;
    into.confirmed = true;
    presenter.panelAnswers.push_back(into);
    dialog->patternField()->setFocus();
    ASSERT_TRUE(lvtest::waitFor([&] { return focused() == dialog->patternField(); }));
    press(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(focused(), "trip-{counter:2}");
    ASSERT_TRUE(lvtest::waitFor([&] { return dialog->isPreviewCurrent(); }));
    press(Qt::Key_Return);
    ASSERT_TRUE(lvtest::waitFor([&] { return fs::exists(copied / "trip-03.jpg"); }, 30000));
    EXPECT_TRUE(fs::exists(copied / "trip-01.jpg"));
    EXPECT_TRUE(fs::exists(copied / "trip-02.jpg"));
}

}  // namespace
