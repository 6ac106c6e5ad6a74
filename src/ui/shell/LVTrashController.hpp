// LVTrashController: Move to Trash on the photo list. The photos go to the freedesktop trash
// (lvp::moveToTrash) and leave the list; Edit ▸ Undo puts them back into their folders and into
// the list (the same records, so their metadata and thumbnails come back with them), and Redo
// trashes them again. Photos another program moved away — dragged onto the desktop's trash, which
// trashes them itself — are found in the trash and handled alike; photos moved somewhere else
// just leave the list.
//
// No question is asked first: the trash is the safety net, and the step can be undone. A photo
// that cannot be trashed (a volume without a trash the user may write, a permission) stays where
// it is and in the list, and one alert names it with the reason.
// Threads: main thread.
#pragma once

#include <QObject>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "library/LVFile.hpp"
#include "platform/foundation/Trash.hpp"
#include "platform/foundation/UndoManager.hpp"
#include "platform/value/Value.hpp"

class LVFileContainer;
class QWidget;

class LVTrashController : public QObject {
    Q_OBJECT
  public:
    // `photos` null: the shared photo list.
    explicit LVTrashController(QWidget* window, LVFileContainer* photos = nullptr);

    // Moves the photos (and nothing else) to the trash and out of the list; returns how many
    // went. RAW+JPEG partners go only when they are among `files`.
    std::size_t moveToTrash(const LVFileArray& files);
    // A drag of `files` ended in a move: those now in the trash count as moved by moveToTrash
    // (one undoable step); those gone elsewhere leave the list; those still in place stay.
    void noteFilesMovedAway(const LVFileArray& files);

    bool canUndo() const { return undo_.canUndo(); }
    bool canRedo() const { return undo_.canRedo(); }
    // "Undo Move to Trash" / "Redo Move to Trash"
    QString undoTitle() const;
    QString redoTitle() const;
    void undo();
    void redo();
    // When the newest step on the undo stack was made (to pick between this and other undos).
    std::optional<lvp::Date> lastStepDate() const;

  signals:
    void undoStateChanged();

  private:
    using Trashed = std::vector<std::pair<LVFileRef, lvp::TrashedFile>>;
    void recordStep(Trashed trashed);
    void restore(const Trashed& trashed);
    void reportFailures(const std::vector<LVError>& failures, bool restoring);

    QWidget* window_;
    LVFileContainer& photos_;
    lvp::UndoManager undo_;
    std::vector<lvp::Date> stepDates_;  // of the steps on the undo stack, oldest first
};
