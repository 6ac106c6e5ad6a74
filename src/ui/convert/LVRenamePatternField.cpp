/*
 * A single-line editor for rename patterns that mixes literal text with tokens shown as rounded
 * chips. Each chip is one object-replacement character. Its character format holds a display name
 * and an index into tokens_, which holds the tokens themselves, and ChipRenderer draws it.
 * pieces() walks the document's fragments and turns text into strings and chips into tokens;
 * setPieces and insertPieces go the other way. Copy, paste and drops carry a custom MIME type plus
 * plain text. A left click on a chip opens an LVRenameTokenEditor below it, and its edits give
 * that chip a fresh tokens_ entry. tokens_ grows until setPieces clears it.
 */
#include "ui/convert/LVRenamePatternField.hpp"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextObjectInterface>

#include "rename/LVBatchRenamePatternText.hpp"
#include "ui/convert/LVRenameTokenEditor.hpp"

namespace lv::ui {
namespace {

// A chip's format holds only an index and a name. The token itself lives in tokens_, so the index
// is valid only while tokens_ is not cleared.
constexpr int kChipObject = QTextFormat::UserObject + 11;
constexpr int kChipToken = QTextFormat::UserProperty + 11;  // index into tokens_
constexpr int kChipText = QTextFormat::UserProperty + 12;   // the display name
// Horizontal space on each side of the chip's name. intrinsicSize adds it twice.
constexpr int kChipPadding = 5;

QString mimeType() {
    return QString::fromLatin1(LVTokenPasteboardType.data(),
                               qsizetype(LVTokenPasteboardType.size()));
}

}  // namespace

// The handler the document layout calls for every kChipObject character. It sizes and paints the
// chip from the field's current font and palette.
class LVRenamePatternField::ChipRenderer : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
  public:
    explicit ChipRenderer(QWidget* field) : QObject(field), field_(field) {}

    // The width is the name's advance plus 10 and the height is the line height plus 2. For
    // example, a name 40 px wide gives a 50 px chip.
    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& format) override {
        const QFontMetricsF metrics(field_->font());
        return {metrics.horizontalAdvance(format.property(kChipText).toString()) + 2 * kChipPadding,
                metrics.height() + 2};
    }

    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                    const QTextFormat& format) override {
        const QPalette& palette = field_->palette();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QColor fill = palette.color(QPalette::Highlight);
        fill.setAlphaF(0.22f);
        QPainterPath chip;
        // The outline is inset from the layout rect, and the corner radius follows its height. For
        // example, an 18 px rect gives a radius of 7.2.
        chip.addRoundedRect(rect.adjusted(0.5, 1.5, -0.5, -1.5), rect.height() / 2.5,
                            rect.height() / 2.5);
        painter->fillPath(chip, fill);
        painter->setPen(palette.color(QPalette::Highlight));
        painter->drawPath(chip);
        painter->setPen(palette.color(QPalette::Text));
        painter->setFont(field_->font());
        painter->drawText(rect, Qt::AlignCenter, format.property(kChipText).toString());
        painter->restore();
    }

  private:
    QWidget* field_;
};

LVRenamePatternField::LVRenamePatternField(QWidget* parent)
    : QTextEdit(parent), renderer_(new ChipRenderer(this)) {
    // Plain text with no wrapping, no scroll bars and a fixed height keeps the field to one line.
    setAcceptRichText(false);
    setLineWrapMode(QTextEdit::NoWrap);
    setWordWrapMode(QTextOption::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    document()->setDocumentMargin(2);
    // Chips can be laid out only after this handler is registered, so this must happen before
    // anything is inserted.
    document()->documentLayout()->registerHandler(kChipObject, renderer_);
    // Text typed after a chip must not take the chip's format.
    connect(this, &QTextEdit::currentCharFormatChanged, this, [this](const QTextCharFormat& f) {
        if (f.objectType() == kChipObject) setCurrentCharFormat(QTextCharFormat());
    });
    connect(this, &QTextEdit::textChanged, this, &LVRenamePatternField::piecesChanged);
}

LVRenamePatternField::~LVRenamePatternField() = default;

// Each fragment is clipped to the range [from, to). Adjacent chips with one format share a
// fragment, so every replacement character in it emits its own token, and an index outside tokens_
// emits nothing. In text fragments, stray replacement characters are dropped.
std::vector<LVBatchRenamePiece> LVRenamePatternField::piecesInRange(int from, int to) const {
    std::vector<LVBatchRenamePiece> out;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int start = std::max(from, fragment.position());
            const int end = std::min(to, fragment.position() + fragment.length());
            if (start >= end) continue;
            const QString text = fragment.text().mid(start - fragment.position(), end - start);
            const QTextCharFormat format = fragment.charFormat();
            if (format.objectType() == kChipObject) {
                const int index = format.property(kChipToken).toInt();
                for (QChar c : text)
                    if (c == QChar::ObjectReplacementCharacter && index >= 0 &&
                        std::size_t(index) < tokens_.size())
                        out.emplace_back(tokens_[std::size_t(index)]);
            } else {
                QString plain = text;
                plain.remove(QChar::ObjectReplacementCharacter);
                out.emplace_back(plain.toStdString());
            }
        }
    }
    return LVBatchRenameSettings::joiningStrings(std::move(out));
}

std::vector<LVBatchRenamePiece> LVRenamePatternField::pieces() const {
    // characterCount includes the final paragraph separator, so this range covers every fragment.
    return piecesInRange(0, document()->characterCount());
}

int LVRenamePatternField::chipCount() const {
    int n = 0;
    // Chips are counted from pieces(), so a chip whose index falls outside tokens_ is not counted.
    for (const LVBatchRenamePiece& p : pieces()) n += std::holds_alternative<LVBatchRenameToken>(p);
    return n;
}

void LVRenamePatternField::setPieces(const std::vector<LVBatchRenamePiece>& pieces) {
    // clear() and the inserts emit textChanged, which would fire piecesChanged several times. The
    // blocker holds them back so that only one signal goes out at the end.
    const QSignalBlocker block(this);
    clear();
    tokens_.clear();
    insertPieces(pieces);
    // tokens_ was cleared, so an undo back to the old pattern would bring back formats holding
    // stale indices.
    document()->clearUndoRedoStacks();
    emit piecesChanged();
}

void LVRenamePatternField::insertPieces(const std::vector<LVBatchRenamePiece>& pieces) {
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    for (const LVBatchRenamePiece& piece : pieces) {
        if (const auto* text = std::get_if<std::string>(&piece)) {
            QString t = QString::fromStdString(*text);
            // Line breaks would split the one-line pattern, so LF becomes a space and CR is
            // removed.
            t.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
            cursor.insertText(t, QTextCharFormat());
        } else {
            const auto& token = std::get<LVBatchRenameToken>(piece);
            QTextCharFormat chip;
            chip.setObjectType(kChipObject);
            chip.setVerticalAlignment(QTextCharFormat::AlignMiddle);
            // The index is the size before push_back, so every insert adds an entry, even for an
            // equal token.
            chip.setProperty(kChipToken, int(tokens_.size()));
            chip.setProperty(kChipText, QString::fromStdString(token.displayTokenName()));
            chip.setToolTip(QString::fromStdString(token.displayTokenDescription()));
            tokens_.push_back(token);
            cursor.insertText(QString(QChar::ObjectReplacementCharacter), chip);
        }
    }
    cursor.endEditBlock();
    // The format is reset so that text typed after a trailing chip is plain.
    cursor.setCharFormat(QTextCharFormat());
    setTextCursor(cursor);
    setCurrentCharFormat(QTextCharFormat());
}

// The text form of the pattern is always set. The custom data is added only when clipboardData
// yields some. The caller owns the returned object.
QMimeData* LVRenamePatternField::mimeDataForPieces(std::span<const LVBatchRenamePiece> pieces) {
    auto* mime = new QMimeData;
    if (auto data = LVBatchRenameSettings::clipboardData(pieces))
        mime->setData(mimeType(), QByteArray(reinterpret_cast<const char*>(data->data()),
                                             qsizetype(data->size())));
    mime->setText(QString::fromStdString(
        LVBatchRenamePatternText::format(LVBatchRenameSettings({pieces.begin(), pieces.end()}))));
    return mime;
}

QMimeData* LVRenamePatternField::createMimeDataFromSelection() const {
    const QTextCursor cursor = textCursor();
    return mimeDataForPieces(piecesInRange(cursor.selectionStart(), cursor.selectionEnd()));
}

// Either form is enough to accept a paste or a drop.
bool LVRenamePatternField::canInsertFromMimeData(const QMimeData* source) const {
    return source && (source->hasFormat(mimeType()) || source->hasText());
}

void LVRenamePatternField::insertFromMimeData(const QMimeData* source) {
    if (!source) return;
    // Without custom data, tokens stays empty and piecesFromClipboard works from the text alone.
    std::optional<std::span<const std::uint8_t>> tokens;
    const QByteArray data = source->data(mimeType());
    if (!data.isEmpty())
        tokens = std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.data()),
                                               std::size_t(data.size()));
    insertPieces(LVBatchRenameSettings::piecesFromClipboard(tokens, source->text().toStdString()));
}

void LVRenamePatternField::keyPressEvent(QKeyEvent* event) {
    // One line: Return belongs to the dialog's default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->ignore();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

// Maps the n-th chip in document order to its character position. It returns -1 for a negative n
// or an n past the last chip.
int LVRenamePatternField::chipPosition(int chip) const {
    if (chip < 0) return -1;
    int n = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().objectType() != kChipObject) continue;
            // Each chip is one character; a fragment may hold several with one format.
            for (int i = 0; i < fragment.length(); ++i)
                if (n++ == chip) return fragment.position() + i;
        }
    return -1;
}

LVBatchRenameToken LVRenamePatternField::chipToken(int chip) const {
    const int position = chipPosition(chip);
    if (position < 0) return {};
    QTextCursor cursor(document());
    // A cursor reports the format of the character before it, so the cursor is placed just after
    // the chip.
    cursor.setPosition(position + 1);
    const int index = cursor.charFormat().property(kChipToken).toInt();
    return index >= 0 && std::size_t(index) < tokens_.size() ? tokens_[std::size_t(index)]
                                                             : LVBatchRenameToken();
}

void LVRenamePatternField::replaceChipToken(int chip, const LVBatchRenameToken& token) {
    const int position = chipPosition(chip);
    if (position < 0) return;
    // A new entry rather than the old one changed: the document's undo restores the chip's old
    // format, which must still name the old settings.
    QTextCharFormat format;
    format.setObjectType(kChipObject);
    format.setVerticalAlignment(QTextCharFormat::AlignMiddle);
    format.setProperty(kChipToken, int(tokens_.size()));
    format.setProperty(kChipText, QString::fromStdString(token.displayTokenName()));
    format.setToolTip(QString::fromStdString(token.displayTokenDescription()));
    tokens_.push_back(token);
    QTextCursor cursor(document());
    cursor.setPosition(position);
    // Selecting exactly the chip's one character makes setCharFormat change only that chip, as one
    // undoable edit.
    cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
    cursor.setCharFormat(format);
}

int LVRenamePatternField::chipAt(const QPoint& position) const {
    // The scroll offsets turn the viewport point into document coordinates.
    const QPointF at(position.x() + horizontalScrollBar()->value(),
                     position.y() + verticalScrollBar()->value());
    // The character under the point (not the nearest cursor position).
    const int hit = document()->documentLayout()->hitTest(at, Qt::ExactHit);
    if (hit < 0) return -1;
    int n = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().objectType() != kChipObject) continue;
            // n counts chip characters in the same order as chipPosition, so the two numberings
            // agree.
            for (int i = 0; i < fragment.length(); ++i, ++n)
                if (fragment.position() + i == hit) return n;
        }
    return -1;
}

void LVRenamePatternField::editChip(int chip) {
    const int position = chipPosition(chip);
    if (position < 0) return;
    const LVBatchRenameToken token = chipToken(chip);
    // Tokens with no settings open nothing on a click.
    if (token.editor() == LVBatchRenameTokenEditor::None) return;
    // Only one editor is open at a time; the previous one is closed first.
    if (editor_) editor_->close();
    auto* editor = new LVRenameTokenEditor(token, example_, this);
    editor_ = editor;
    connect(editor, &LVRenameTokenEditor::tokenChanged, this,
            [this, chip](const LVBatchRenameToken& edited) { replaceChipToken(chip, edited); });
    // Under the chip, inside the screen.
    QTextCursor cursor(document());
    cursor.setPosition(position);
    // The rect of the cursor just before the chip gives the chip's left edge and bottom.
    const QRect at = cursorRect(cursor);
    editor->adjustSize();
    editor->move(viewport()->mapToGlobal(QPoint(at.left(), at.bottom() + 4)));
    editor->show();
}

void LVRenamePatternField::insertTokenAndEdit(const LVBatchRenameToken& token) {
    insertPieces({token});
    const int kind = token.kind();
    // Only these four kinds open their settings right after they are inserted; other kinds are
    // just inserted.
    if (kind != LVBatchRenameTokenIndex && kind != LVBatchRenameTokenCaptureDate &&
        kind != LVBatchRenameTokenCurrentDate && kind != LVBatchRenameTokenFindReplace)
        return;
    // The chip just inserted is the one before the cursor.
    const int cursorAt = textCursor().position();
    // insertPieces leaves the cursor after the new chip. For example, with the cursor at 7, the
    // chip is the one at position 6. The search starts from the last chip, which is where an
    // insert at the end lands.
    for (int chip = chipCount() - 1; chip >= 0; --chip)
        if (chipPosition(chip) == cursorAt - 1) {
            editChip(chip);
            return;
        }
}

void LVRenamePatternField::mousePressEvent(QMouseEvent* event) {
    pressedAt_ = event->position().toPoint();
    // Only a left press records a chip; any other button leaves -1, so its release opens nothing.
    pressedChip_ = event->button() == Qt::LeftButton ? chipAt(pressedAt_) : -1;
    QTextEdit::mousePressEvent(event);
}

void LVRenamePatternField::mouseReleaseEvent(QMouseEvent* event) {
    // The base handler runs first, so selection and drag handling finish before an editor opens.
    QTextEdit::mouseReleaseEvent(event);
    // A click, not a drag, on a chip: its settings.
    if (pressedChip_ >= 0 && event->button() == Qt::LeftButton &&
        (event->position().toPoint() - pressedAt_).manhattanLength() <
            QApplication::startDragDistance() &&
        chipAt(event->position().toPoint()) == pressedChip_)
        editChip(pressedChip_);
    // The press is reset so that a later release without a press opens nothing.
    pressedChip_ = -1;
}

QSize LVRenamePatternField::sizeHint() const {
    const QFontMetrics metrics(font());
    // The height fits one line of the font plus both frame edges and 10 px; the preferred width is
    // 320, and the minimum is 80.
    return {320, metrics.height() + 2 * frameWidth() + 10};
}

QSize LVRenamePatternField::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    return {80, metrics.height() + 2 * frameWidth() + 10};
}

}  // namespace lv::ui

#include "LVRenamePatternField.moc"
