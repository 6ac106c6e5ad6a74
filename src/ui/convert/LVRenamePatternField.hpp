// LVRenamePatternField: a one-line rename pattern editor in which literal text is typed and each
// token is an atomic chip (its display name, "<Index:001>"), never edited letter by letter: the
// cursor steps over it and Backspace removes it whole. Copy, cut, paste and drag and drop carry the
// pattern's pieces under the rename token clipboard type (LVTokenPasteboardType) with the text form
// (LVBatchRenamePatternText) as plain text, so chips stay chips between pattern fields; plain text
// from elsewhere is pasted as text. Clicking a chip whose token has settings opens its settings
// pop-up (LVRenameTokenEditor) under it; every change there changes the chip at once.
// Threads: main thread only.
#pragma once

#include <QPointer>
#include <QTextEdit>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "rename/LVBatchRenameSettings.hpp"
#include "ui/convert/LVRenameTokenEditor.hpp"

class QMimeData;

namespace lv::ui {

class LVRenamePatternField : public QTextEdit {
    Q_OBJECT
  public:
    explicit LVRenamePatternField(QWidget* parent = nullptr);
    ~LVRenamePatternField() override;

    // The pattern shown, consecutive texts joined (LVBatchRenameSettings::joiningStrings).
    std::vector<LVBatchRenamePiece> pieces() const;
    void setPieces(const std::vector<LVBatchRenamePiece>& pieces);
    // Inserts at the cursor, replacing the selection.
    void insertPieces(const std::vector<LVBatchRenamePiece>& pieces);
    // The pieces between two document positions.
    std::vector<LVBatchRenamePiece> piecesInRange(int from, int to) const;
    // Number of chips shown.
    int chipCount() const;

    // The token of the `chip`-th chip (in pattern order); replacing it keeps its place.
    LVBatchRenameToken chipToken(int chip) const;
    void replaceChipToken(int chip, const LVBatchRenameToken& token);
    // Opens the settings pop-up of the `chip`-th chip (nothing for a token without settings).
    void editChip(int chip);
    // Inserts a token at the cursor and opens its settings pop-up when its kind has one that
    // must be filled in (index, dates, find and replace).
    void insertTokenAndEdit(const LVBatchRenameToken& token);
    // The settings pop-up while it is open.
    LVRenameTokenEditor* chipEditor() const {
        return editor_ && editor_->isVisible() ? editor_.data() : nullptr;
    }
    // The chip under a point of the field (-1: none).
    int chipAt(const QPoint& position) const;
    // What the settings pop-up shows as the token's value for an example photo.
    void setExampleProvider(std::function<std::string(const LVBatchRenameToken&)> provider) {
        example_ = std::move(provider);
    }

    // The drag and clipboard data of pieces.
    static QMimeData* mimeDataForPieces(std::span<const LVBatchRenamePiece> pieces);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  signals:
    void piecesChanged();

  protected:
    QMimeData* createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    class ChipRenderer;
    // Document position of the `chip`-th chip (-1: none).
    int chipPosition(int chip) const;
    std::vector<LVBatchRenameToken> tokens_;  // the chips' tokens, by the index they carry
    ChipRenderer* renderer_;
    QPointer<LVRenameTokenEditor> editor_;
    std::function<std::string(const LVBatchRenameToken&)> example_;
    QPoint pressedAt_;
    int pressedChip_ = -1;
};

}  // namespace lv::ui
