// LVRenameTokenPalette: the rename tokens a pattern can use (LVBatchRenamer::predefinedTokens,
// with their insertion settings), each shown as its description and chip name. A token is dragged
// into a pattern field (LVRenamePatternField's clipboard data) or inserted by activating it.
// Threads: main thread only.
#pragma once

#include <QListWidget>

#include "rename/LVBatchRenameToken.hpp"

namespace lv::ui {

class LVRenameTokenPalette : public QListWidget {
    Q_OBJECT
  public:
    explicit LVRenameTokenPalette(QWidget* parent = nullptr);

    LVBatchRenameToken tokenAt(int row) const;
    // The drag data of rows (the same as the field's).
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
    QStringList mimeTypes() const override;

  signals:
    void tokenChosen(const LVBatchRenameToken& token);
};

}  // namespace lv::ui
