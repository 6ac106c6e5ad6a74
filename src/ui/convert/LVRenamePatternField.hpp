// LVRenamePatternField: a one-line rename pattern editor in which literal text is typed and each
// token is an atomic chip (its display name, "<Index:001>"), never edited letter by letter: the
// cursor steps over it and Backspace removes it whole. Copy, cut, paste and drag and drop carry the
// pattern's pieces under the rename token clipboard type (LVTokenPasteboardType) with the text form
// (LVBatchRenamePatternText) as plain text, so chips stay chips between pattern fields; plain text
// from elsewhere is pasted as text.
// Threads: main thread only.
#pragma once

#include <QTextEdit>
#include <span>
#include <vector>

#include "rename/LVBatchRenameSettings.hpp"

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

  private:
    class ChipRenderer;
    std::vector<LVBatchRenameToken> tokens_;  // the chips' tokens, by the index they carry
    ChipRenderer* renderer_;
};

}  // namespace lv::ui
