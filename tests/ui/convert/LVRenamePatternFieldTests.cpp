/*
 * Exercises the rename pattern field, whose content is a list of pieces, each either a text string
 * or a token drawn as a single chip. Every test drives the widget the way a user would, with keys,
 * the clipboard or a drag-and-drop, and then compares pieces() with the list it expects. The Field
 * fixture constructs the QApplication first, then shows and focuses the field so that key clicks
 * reach its viewport. The last test also checks that the token palette's mime data drops as a chip
 * and that activating one of its rows reports that row's token.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <memory>

#include "TestApplication.hpp"
#include "rename/LVBatchRenameSettings.hpp"
#include "ui/convert/LVRenamePatternField.hpp"
#include "ui/convert/LVRenameTokenPalette.hpp"

namespace {

using lv::ui::LVRenamePatternField;
using Pieces = std::vector<LVBatchRenamePiece>;

// Each call builds a new token, so the expected Pieces compare by value with what the field
// returns.
LVBatchRenameToken counter() {
    return LVBatchRenameToken::tokenForInsertion(LVBatchRenameTokenIndex);
}

LVBatchRenameToken maker() {
    return LVBatchRenameToken::tokenForInsertion(LVBatchRenameTokenCameraMaker);
}

// Base order matters: ApplicationFirst runs before the field member is constructed, and a QWidget
// cannot be made without a QApplication.
struct Field : lv::ui::test::ApplicationFirst, ::testing::Test {
    void SetUp() override {
        // The field is sized and shown so that cursor rectangles and drop positions are real
        // geometry.
        field.resize(400, 30);
        field.show();
        field.setFocus();
    }
    LVRenamePatternField field;
};

TEST_F(Field, ChipsAreAtomicAndTypedTextStaysText) {
    field.setPieces({std::string("trip-"), counter(), std::string("-"), maker()});
    EXPECT_EQ(field.pieces(), (Pieces{std::string("trip-"), counter(), std::string("-"), maker()}));
    EXPECT_EQ(field.chipCount(), 2);

    // Typing right after a chip writes text, not more chips.
    field.moveCursor(QTextCursor::End);
    // After End the cursor sits after the maker chip, so "_x" starts a new text piece after it
    // rather than joining a chip.
    QTest::keyClicks(field.viewport(), "_x");
    EXPECT_EQ(field.pieces(), (Pieces{std::string("trip-"), counter(), std::string("-"), maker(),
                                      std::string("_x")}));

    // Backspace takes a chip whole.
    QTest::keyClick(field.viewport(), Qt::Key_Left);
    QTest::keyClick(field.viewport(), Qt::Key_Left);
    // Two Left steps from the end pass "x" and "_", which leaves the cursor just after the maker
    // chip. Backspace removes that chip whole, and the texts "-" and "_x" on either side of it
    // merge into "-_x".
    QTest::keyClick(field.viewport(), Qt::Key_Backspace);
    EXPECT_EQ(field.pieces(), (Pieces{std::string("trip-"), counter(), std::string("-_x")}));
    // The cursor steps over a chip in one move: six steps pass "trip-" and the chip.
    QTest::keyClick(field.viewport(), Qt::Key_Home);
    // From Home, five steps pass the characters of "trip-" and the sixth passes the counter chip.
    // Backspace then deletes the chip, and "trip-" merges with "-_x".
    for (int i = 0; i < 6; ++i) QTest::keyClick(field.viewport(), Qt::Key_Right);
    QTest::keyClick(field.viewport(), Qt::Key_Backspace);
    EXPECT_EQ(field.pieces(), (Pieces{std::string("trip--_x")}));
    // Return is left to the dialog: the pattern stays one line.
    QTest::keyClick(field.viewport(), Qt::Key_Return);
    // A block count of 1 shows that Return inserted no paragraph break.
    EXPECT_EQ(field.document()->blockCount(), 1);
}

TEST_F(Field, CopyAndPasteKeepChipsAndPlainTextPastesAsText) {
    field.setPieces({std::string("a"), counter(), std::string("b")});
    // Only the chip and the text after it.
    QTextCursor cursor = field.textCursor();
    // Position 0 holds "a", position 1 the chip and position 2 "b", so the range 1 to 3 selects
    // the chip and "b".
    cursor.setPosition(1);
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    field.setTextCursor(cursor);
    field.copy();
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    // The token format carries the chips to another field, while the text form is for programs
    // that know no tokens.
    EXPECT_TRUE(copied->hasFormat(QString::fromLatin1(LVTokenPasteboardType.data())));
    EXPECT_FALSE(copied->text().isEmpty());  // the text form for other programs

    LVRenamePatternField other;
    other.setPieces({std::string("z")});
    other.moveCursor(QTextCursor::End);
    // Pasting at the end of "z" brings the chip and "b" back as separate pieces, because the chip
    // divides them.
    other.paste();
    EXPECT_EQ(other.pieces(), (Pieces{std::string("z"), counter(), std::string("b")}));

    // Text from elsewhere is text even when it looks like a token; line breaks become spaces.
    auto* plain = new QMimeData;
    plain->setText("{counter}\nend");
    QApplication::clipboard()->setMimeData(plain);
    other.paste();
    // Without the token format the text is pasted as typed characters: it joins the trailing "b"
    // piece, and its line break becomes a space.
    EXPECT_EQ(other.pieces(), (Pieces{std::string("z"), counter(), std::string("b{counter} end")}));
}

TEST_F(Field, ATokenDraggedFromThePaletteDropsAsAChip) {
    lv::ui::LVRenameTokenPalette palette;
    ASSERT_GT(palette.count(), 10);
    int makerRow = -1;
    for (int r = 0; r < palette.count(); ++r)
        if (palette.tokenAt(r) == maker()) makerRow = r;
    ASSERT_GE(makerRow, 0);
    // The palette hands back a new QMimeData; the unique_ptr keeps it alive for both events below
    // and frees it afterwards.
    std::unique_ptr<QMimeData> drag(palette.mimeData({palette.item(makerRow)}));

    field.setPieces({std::string("IMG")});
    // The drop point lies 200 pixels to the right of the cursor, beyond the short text "IMG", so
    // the chip lands at the end.
    const QPoint end = field.cursorRect(field.textCursor()).center() + QPoint(200, 0);
    // The enter event goes first, since a Qt widget receives the drop only after it has accepted
    // the drag enter.
    QDragEnterEvent enter(end, Qt::CopyAction, drag.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field.viewport(), &enter);
    QDropEvent drop(QPointF(end), Qt::CopyAction, drag.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field.viewport(), &drop);
    EXPECT_EQ(field.pieces(), (Pieces{std::string("IMG"), maker()}));

    // Activating a palette row chooses its token.
    std::optional<LVBatchRenameToken> chosen;
    QObject::connect(&palette, &lv::ui::LVRenameTokenPalette::tokenChosen,
                     [&](const LVBatchRenameToken& t) { chosen = t; });
    // Emitting the list's own signal exercises the palette's handler without mouse clicks.
    emit palette.itemActivated(palette.item(makerRow));
    EXPECT_EQ(chosen, maker());
}

}  // namespace
