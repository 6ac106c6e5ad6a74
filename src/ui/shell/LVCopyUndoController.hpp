// LVCopyUndoController: Edit ▸ Undo on the photo list — undoes the last copy the copy journal
// holds (LVCopyJournal). It asks first, runs the undo off the main thread (undo reads every copy
// back to be sure it is unchanged), then says what it could not undo, if anything.
//
// The menu title is cached: it is read from the journal when the controller is made, after every
// copy (kLVFileManagerDidCopyItems) and after an undo, never while a menu is being drawn.
// Threads: main thread.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "operations/LVCopyJournalOperation.hpp"

class LVCopyJournal;
class QWidget;
struct LVUndoReport;

class LVCopyUndoController : public QObject {
    Q_OBJECT
  public:
    // `journal` null: the shared journal.
    explicit LVCopyUndoController(QWidget* window, LVCopyJournal* journal = nullptr);

    // "Undo Copy" while a copy can be undone; empty otherwise.
    QString undoTitle() const;
    bool canUndo() const { return last_.has_value() && !running_; }
    // When the copy that Undo would undo was made (none without one).
    std::optional<lvp::Date> lastCopyDate() const {
        return last_ ? std::optional<lvp::Date>(last_->date) : std::nullopt;
    }
    // Asks, undoes, reports; `finished` runs on the main thread once it is over (also when the
    // user declined).
    void undo(std::function<void()> finished = {});
    // Reads the journal again.
    void refresh();

  signals:
    void undoStateChanged();

  private:
    void run(std::function<void()> finished);
    void report(const LVUndoReport& report);

    QWidget* window_;
    LVCopyJournal* journal_;
    std::optional<LVCopyJournalOperation> last_;
    bool running_ = false;
};
