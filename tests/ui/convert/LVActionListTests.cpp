/*
 * Tests the action list widget on a converter that the fixture fills with stages 9, 10, 20 and 5,
 * whose undo history it then clears before showing a tall list. Each test acts through the list
 * (adding kinds, dragging rows with or without Ctrl, the row header buttons, the add menu) and
 * checks the converter's stage IDs, the list's rows, undo and any alert box. A drag is simulated
 * by sending an enter event and then a drop event at a point inside the target gap's row. The last
 * test checks the text form of dragged row indexes without a widget.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QToolButton>

#include "TestApplication.hpp"
#include "convert/LVBitmapConverter.hpp"
#include "convert/LVConvertStage.hpp"
#include "platform/foundation/UndoManager.hpp"
#include "ui/convert/LVActionList.hpp"
#include "ui/convert/LVStageEditor.hpp"
#include "ui/convert/LVStageRow.hpp"

namespace {

using lv::ui::LVActionList;

// Collects stage IDs in chain order, so a whole expected order can be compared as one vector.
std::vector<std::int32_t> ids(const LVBitmapConverter& c) {
    std::vector<std::int32_t> out;
    for (const auto& s : c.allStages()) out.push_back(s->stageID());
    return out;
}

struct ActionList : ::testing::Test {
    void SetUp() override {
        lv::ui::test::ensureApplication();
        for (std::int32_t id : {9, 10, 20, 5})
            converter.addStage(LVConvertStage::convertStageWithID(id));
        // Clears the steps made while filling the chain, so an undo in a test reverts only that
        // test's own action.
        converter.undoManager().removeAllActions();
        list = std::make_unique<LVActionList>(converter);
        // The tall size gives the rows room to be laid out, so drop can map points into any of
        // them.
        list->resize(400, 2000);
        list->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        // Destroys the list and then runs pending events while the converter still exists.
        list.reset();
        QApplication::processEvents();
    }
    // An alert the list showed, if any (closed on the way).
    QString takeAlert() {
        QString text;
        // Every box found is closed; if there are several, only the last one's text is returned.
        for (QMessageBox* box : list->findChildren<QMessageBox*>()) {
            text = box->text() + QStringLiteral("|") + box->informativeText();
            box->close();
        }
        QApplication::processEvents();
        return text;
    }
    void drop(const lv::IndexSet& rows, std::size_t gap, Qt::KeyboardModifiers modifiers) {
        QApplication::processEvents();  // lays the rows out after earlier edits
        std::unique_ptr<QMimeData> data(LVActionList::mimeDataForRows(rows));
        const std::vector<lv::ui::LVStageRow*> r = list->rows();
        QPoint at;
        // A point 2 px below a row's top means the gap before that row; a gap equal to the row
        // count uses 2 px above the last row's bottom. For example, gap 4 with four rows means
        // after row 3.
        if (gap < r.size())
            at = r[gap]->mapTo(list.get(), QPoint(10, 2));
        else
            at = r.back()->mapTo(list.get(), QPoint(10, r.back()->height() - 2));
        // Confirms the point maps to the intended gap first, so a failure points at the position
        // rather than at the move.
        ASSERT_EQ(list->dropRowForPosition(at), gap);
        // As a real drag does: enter (which makes the list the target), then drop.
        QDragEnterEvent enter(at, Qt::MoveAction | Qt::CopyAction, data.get(), Qt::LeftButton,
                              modifiers);
        QApplication::sendEvent(list.get(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        // Ctrl in the modifiers turns the move into a copy, as the duplicate test relies on.
        QDropEvent event(QPointF(at), Qt::MoveAction | Qt::CopyAction, data.get(), Qt::LeftButton,
                         modifiers);
        QApplication::sendEvent(list.get(), &event);
        QApplication::processEvents();
    }

    LVBitmapConverter converter;
    std::unique_ptr<LVActionList> list;
};

TEST_F(ActionList, OneRowPerStageFollowingTheChainAndUndo) {
    ASSERT_EQ(list->rows().size(), 4u);
    list->addStageOfKind(38);
    ASSERT_EQ(list->rows().size(), 5u);
    EXPECT_EQ(list->rows().back()->stage()->stageID(), 38);
    converter.undoManager().undo();
    EXPECT_EQ(list->rows().size(), 4u);
}

TEST_F(ActionList, DraggingRowsMovesThemKeepingTheirOrder) {
    // Rows 0 and 1 dropped below row 3 become rows 2 and 3.
    drop(lv::IndexSet{0, 1}, 4, Qt::NoModifier);
    // Stages 9 and 10 follow 5, and stages 20 and 5 move up to fill their place.
    EXPECT_EQ(ids(converter), (std::vector<std::int32_t>{20, 5, 9, 10}));
    converter.undoManager().undo();
    EXPECT_EQ(ids(converter), (std::vector<std::int32_t>{9, 10, 20, 5}));
    // Dropped onto its own place: nothing, and no undo step.
    drop(lv::IndexSet{2}, 2, Qt::NoModifier);
    EXPECT_EQ(ids(converter), (std::vector<std::int32_t>{9, 10, 20, 5}));
    // Row 3 to the top.
    drop(lv::IndexSet{3}, 0, Qt::NoModifier);
    EXPECT_EQ(ids(converter), (std::vector<std::int32_t>{5, 9, 10, 20}));
    EXPECT_EQ(list->rows().front()->stage()->stageID(), 5);
}

TEST_F(ActionList, CtrlDropDuplicatesTheFirstDraggedStage) {
    // A changed parameter makes the equality check below cover parameter values, not just the
    // kind.
    converter.stageAtIndex(1)->setParameter(0, lvp::Value(1.5));
    drop(lv::IndexSet{1, 2}, 0, Qt::ControlModifier);
    // Only stage 10, the first dragged, is copied to the top; stage 20 stays where it was.
    ASSERT_EQ(ids(converter), (std::vector<std::int32_t>{10, 9, 10, 20, 5}));
    EXPECT_TRUE(converter.stageAtIndex(0)->isEqual(*converter.stageAtIndex(2)));
    EXPECT_NE(converter.stageAtIndex(0), converter.stageAtIndex(2));  // a copy, not the same
    EXPECT_TRUE(takeAlert().isEmpty());
}

TEST_F(ActionList, UniqueKindsAreRefusedWithAnAlert) {
    list->addStageOfKind(8);  // Convert to Profile
    EXPECT_TRUE(takeAlert().isEmpty());
    list->addStageOfKind(8);
    EXPECT_EQ(takeAlert(),
              QStringLiteral(
                  "“Convert to Profile” is already added.|This action can be added just once."));
    // Duplicating it by drag is refused the same way.
    drop(lv::IndexSet{4}, 0, Qt::ControlModifier);
    EXPECT_FALSE(takeAlert().isEmpty());
    // The Convert to Profile stage sits at index 4, and the refused drag leaves the chain as it
    // was.
    EXPECT_EQ(ids(converter), (std::vector<std::int32_t>{9, 10, 20, 5, 8}));
}

TEST_F(ActionList, HeaderControlsActOnTheirStage) {
    // Row 1 holds stage 10.
    lv::ui::LVStageRow* row = list->rows()[1];
    auto stage = row->stage();
    row->activityButton()->click();
    EXPECT_FALSE(stage->isActive());
    converter.undoManager().undo();
    EXPECT_TRUE(stage->isActive());
    // Undo must also bring the row's toggle back in step with the stage.
    EXPECT_TRUE(row->activityButton()->isChecked());

    row->collapseButton()->click();
    EXPECT_FALSE(stage->isExpanded());
    EXPECT_FALSE(row->editor()->isVisible());

    stage->setParameter(0, lvp::Value(2.0));
    row->resetButton()->click();
    EXPECT_EQ(stage->parameter(0), stage->parameters()[0].valueForReset());

    row->closeButton()->click();
    QApplication::processEvents();
    // Closing row 1 removes stage 10 from both the chain and the list.
    EXPECT_EQ(ids(converter), (std::vector<std::int32_t>{9, 20, 5}));
    EXPECT_EQ(list->rows().size(), 3u);
}

TEST_F(ActionList, TheAddMenuOffersEveryKindOnceInGroups) {
    std::vector<int> offered;
    for (QAction* group : list->addMenu()->actions()) {
        ASSERT_TRUE(group->menu());
        for (QAction* item : group->menu()->actions()) offered.push_back(item->data().toInt());
    }
    // The groups are the registry's, in its order, and no item shows a stray mnemonic marker
    // ("Rotate & Flip" must not read "Rotate _Flip").
    const QList<QAction*> groups = list->addMenu()->actions();
    ASSERT_EQ(std::size_t(groups.size()), stageMenuGroups().size());
    for (std::size_t g = 0; g < stageMenuGroups().size(); ++g) {
        EXPECT_EQ(groups[qsizetype(g)]->text().toStdString(),
                  stageGroupTitle(stageMenuGroups()[g]));
        for (QAction* item : groups[qsizetype(g)]->menu()->actions()) {
            EXPECT_TRUE(QKeySequence::mnemonic(item->text()).isEmpty())
                << item->text().toStdString();
            EXPECT_EQ(LVConvertStage::kindForID(item->data().toInt())->group, stageMenuGroups()[g]);
        }
    }
    // Every kind once, in the registry's order.
    std::vector<int> all;
    for (const LVStageKind& k : LVConvertStage::allKinds())
        if (k.stageID >= 0) all.push_back(k.stageID);
    EXPECT_EQ(offered, all);
}

TEST(LVActionListRules, MalformedDragDataIsRefused) {
    using R = lv::ui::LVActionListRules;
    // Refused inputs include empty text, an empty element, a negative index and a number beyond
    // the 64-bit range.
    EXPECT_FALSE(R::decodeIndexes(""));
    EXPECT_FALSE(R::decodeIndexes("1,,2"));
    EXPECT_FALSE(R::decodeIndexes("-1"));
    EXPECT_FALSE(R::decodeIndexes("99999999999999999999"));
    ASSERT_TRUE(R::decodeIndexes("3,1"));
    // Encoding writes the indexes in ascending order whatever order they were decoded in.
    EXPECT_EQ(R::encodeIndexes(*R::decodeIndexes("3,1")), "1,3");
}

}  // namespace
