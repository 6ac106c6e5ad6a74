// Undo manager semantics as the converter and its stages use them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/UndoManager.hpp"

using lvp::UndoGroup;
using lvp::UndoManager;

namespace {

// A document whose setter registers its own inverse, the pattern every undoable setter follows.
class Document {
  public:
    explicit Document(UndoManager& undo) : undo_(undo) {}
    // Saves the old text before assigning the new one. The registered closure calls setText with
    // it, so running an undo registers again, and that registration is what lets redo work.
    // Passing this as the target lets removeAllActions(&doc) find the action later.
    void setText(std::string text) {
        std::string old = text_;
        undo_.registerUndo([this, old] { setText(old); }, this);
        text_ = std::move(text);
    }
    const std::string& text() const { return text_; }

  private:
    UndoManager& undo_;
    std::string text_;
};

}  // namespace

// Two changes make two steps. Undoing twice goes "ab" → "a" → "", and then undo is refused.
// Redoing twice returns to "ab".
TEST(UndoManager, UndoRegistersOntoRedoAndBack) {
    UndoManager undo;
    Document doc(undo);
    doc.setText("a");
    doc.setText("ab");
    EXPECT_TRUE(undo.canUndo());
    EXPECT_FALSE(undo.canRedo());

    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(doc.text(), "a");
    EXPECT_TRUE(undo.canRedo());
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(doc.text(), "");
    EXPECT_FALSE(undo.canUndo());
    EXPECT_FALSE(undo.undo());

    ASSERT_TRUE(undo.redo());
    EXPECT_EQ(doc.text(), "a");
    ASSERT_TRUE(undo.redo());
    EXPECT_EQ(doc.text(), "ab");
    EXPECT_FALSE(undo.canRedo());
    ASSERT_TRUE(undo.undo());  // redo put the step back onto the undo stack
    EXPECT_EQ(doc.text(), "a");
}

// After undoing "b", the change to "c" throws the redo step away. The step "c" registers returns
// to "a", which is the text it replaced.
TEST(UndoManager, NewChangeClearsRedo) {
    UndoManager undo;
    Document doc(undo);
    doc.setText("a");
    doc.setText("b");
    undo.undo();
    EXPECT_TRUE(undo.canRedo());
    doc.setText("c");
    EXPECT_FALSE(undo.canRedo());
    undo.undo();
    EXPECT_EQ(doc.text(), "a");
}

// The four changes inside the nested groups make a single step named by the outer group. Undoing
// it runs the inverses "3"→"2", "2"→"1" and "1"→"start" and ends on the oldest saved text. A
// second undo then runs start's own step back to "".
TEST(UndoManager, GroupsAreOneStepAndNestedGroupsMergeIntoTheOuterOne) {
    UndoManager undo;
    Document doc(undo);
    doc.setText("start");
    {
        UndoGroup outer(undo, "Paste");
        doc.setText("1");
        {
            UndoGroup inner(undo);
            EXPECT_EQ(undo.groupingLevel(), 2);
            doc.setText("2");
        }
        doc.setText("3");
        EXPECT_FALSE(undo.undo());  // refused while a group is open
    }
    EXPECT_EQ(undo.groupingLevel(), 0);
    EXPECT_EQ(undo.undoActionName(), "Paste");
    undo.undo();
    EXPECT_EQ(doc.text(), "start");  // actions ran newest first
    EXPECT_EQ(undo.redoActionName(), "Paste");
    undo.redo();
    EXPECT_EQ(doc.text(), "3");
    undo.undo();
    undo.undo();
    EXPECT_EQ(doc.text(), "");
    // No group is open here, so ending one is refused.
    EXPECT_FALSE(undo.endUndoGrouping());
}

// A begin/end pair with nothing registered between them leaves no step behind. setActionName names
// the step already on the undo stack, and that name moves with it to the redo side.
TEST(UndoManager, EmptyGroupLeavesNoStepAndActionNameNamesTheLastStep) {
    UndoManager undo;
    Document doc(undo);
    undo.beginUndoGrouping();
    undo.endUndoGrouping();
    EXPECT_FALSE(undo.canUndo());
    doc.setText("x");  // an automatic step of its own
    undo.setActionName("Typing");
    EXPECT_EQ(undo.undoActionName(), "Typing");
    undo.undo();
    EXPECT_EQ(undo.redoActionName(), "Typing");
}

// Disabling counts up, so two disables need two enables. Both changes made while disabled register
// nothing, which leaves "edited" as the only step, and undoing it returns to "still loading".
TEST(UndoManager, DisabledRegistrationIsIgnoredAndNests) {
    UndoManager undo;
    Document doc(undo);
    undo.disableUndoRegistration();
    undo.disableUndoRegistration();
    doc.setText("loaded");
    undo.enableUndoRegistration();
    EXPECT_FALSE(undo.isUndoRegistrationEnabled());
    doc.setText("still loading");
    undo.enableUndoRegistration();
    EXPECT_TRUE(undo.isUndoRegistrationEnabled());
    EXPECT_FALSE(undo.canUndo());
    doc.setText("edited");
    undo.undo();
    EXPECT_EQ(doc.text(), "still loading");
}

// With two levels, four changes keep only the steps of "4" and "3". Undo goes "4"→"3"→"2", and the
// third undo is refused.
TEST(UndoManager, LevelsDropTheOldestSteps) {
    UndoManager undo;
    Document doc(undo);
    undo.setLevelsOfUndo(2);
    for (const char* s : {"1", "2", "3", "4"}) doc.setText(s);
    EXPECT_TRUE(undo.undo());
    EXPECT_TRUE(undo.undo());
    EXPECT_FALSE(undo.undo());
    EXPECT_EQ(doc.text(), "2");
}

// Removing one target's actions also reaches inside the group. Any step left empty, here removed's
// own "r" step, disappears, so two undos empty the stack. removeAllActions() with no target also
// clears redo.
TEST(UndoManager, RemovingATargetsActionsLeavesTheOthers) {
    UndoManager undo;
    Document kept(undo), removed(undo);
    kept.setText("k");
    removed.setText("r");
    {
        UndoGroup group(undo);
        kept.setText("k2");
        removed.setText("r2");
    }
    undo.removeAllActions(&removed);
    undo.undo();  // the group, now holding only kept's action
    EXPECT_EQ(kept.text(), "k");
    EXPECT_EQ(removed.text(), "r2");
    undo.undo();
    EXPECT_EQ(kept.text(), "");
    EXPECT_FALSE(undo.canUndo());  // removed's own step is gone entirely
    undo.removeAllActions();
    EXPECT_FALSE(undo.canRedo());
}
