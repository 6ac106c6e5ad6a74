// LVCopyUndoController: asking, undoing the last journaled copy on a background queue, reporting.
#include "ui/shell/LVCopyUndoController.hpp"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>

#include "operations/LVCopyJournal.hpp"
#include "operations/LVFileManager.hpp"
#include "operations/LVUndoReport.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "ui/common/NotificationBridge.hpp"
#include "ui/shell/LVAlertPresenter.hpp"
#include "ui/shell/LVText.hpp"

namespace {

// One queue for every undo, built on first use; run sends journal->undoLast there so the journal
// work stays off the main thread.
lvp::DispatchQueue& undoQueue() {
    static lvp::DispatchQueue queue("org.lumivorant.undo-copy");
    return queue;
}

// At most this many kept files are named in the report; the rest are counted.
constexpr std::size_t kNamedItems = 8;

}  // namespace

// The window is the Qt parent, so the controller is deleted with it. Calling refresh before
// subscribing makes canUndo right from the start; after that, each copy notification reads the
// journal again.
LVCopyUndoController::LVCopyUndoController(QWidget* window, LVCopyJournal* journal)
    : QObject(window),
      window_(window),
      journal_(journal ? journal : &LVCopyJournal::sharedJournal()) {
    refresh();
    lv::ui::observeNotification(this, std::string(kLVFileManagerDidCopyItems), nullptr,
                                [this](const lvp::Notification&) { refresh(); });
}

QString LVCopyUndoController::undoTitle() const {
    return canUndo() ? lv::ui::text("Undo Copy") : QString();
}

// Caches the journal's newest operation; listeners of undoStateChanged then read canUndo and
// undoTitle again.
void LVCopyUndoController::refresh() {
    last_ = journal_->lastOperation();
    emit undoStateChanged();
}

void LVCopyUndoController::undo(std::function<void()> finished) {
    // With nothing to undo, or an undo already running, finished still runs at once, so callers
    // always get their callback.
    if (!canUndo()) {
        if (finished) finished();
        return;
    }
    const LVCopyJournalOperation& operation = *last_;
    std::size_t files = 0;
    // Replaced entries are left out of the count, to match the alert's promise that they are kept.
    // Example: 5 entries with 2 replaced gives "Remove the 3 files".
    for (const LVCopyJournalEntry& entry : operation.files)
        if (!entry.replaced) ++files;
    LVAlert alert;
    alert.messageText = lv::ui::text("Remove the %@ files copied to “%@”?",
                                     {std::to_string(files), operation.folder.filename().string()})
                            .toStdString();
    alert.informativeText =
        lv::ui::text(
            "The copies are deleted. Copies changed since, and files that replaced "
            "others, are kept.")
            .toStdString();
    alert.buttons = {lv::ui::text("Undo Copy").toStdString(), lv::ui::text("Cancel").toStdString()};
    // If the controller is destroyed before the user answers, the callback returns at once and
    // finished never runs.
    QPointer<LVCopyUndoController> self(this);
    LVAlertPresenter::shared().beginSheet(window_, alert,
                                          [self, finished](const LVAlertAnswer& answer) {
                                              if (!self) return;
                                              // Button 0 is "Undo Copy", the first in the list;
                                              // any other answer is a decline, which only calls
                                              // finished.
                                              if (answer.button != 0) {
                                                  if (finished) finished();
                                                  return;
                                              }
                                              self->run(finished);
                                          });
}

void LVCopyUndoController::run(std::function<void()> finished) {
    // Set before the work is queued so canUndo is false and a second undo cannot start while this
    // one runs.
    running_ = true;
    emit undoStateChanged();
    QPointer<LVCopyUndoController> self(this);
    // Only the journal pointer and a shared report cross threads; the background block never
    // touches the controller itself.
    LVCopyJournal* journal = journal_;
    undoQueue().async([self, journal, finished] {
        auto result = std::make_shared<LVUndoReport>();
        journal->undoLast(*result);
        // Back on the main thread. If the controller is gone, the report is dropped, but finished
        // still runs.
        lvp::MainQueue::async([self, result, finished] {
            if (self) {
                // Cleared before refresh, so the state it emits lets Undo show again if the
                // journal holds an earlier copy.
                self->running_ = false;
                self->refresh();
                self->report(*result);
            }
            if (finished) finished();
        });
    });
}

void LVCopyUndoController::report(const LVUndoReport& report) {
    // Nothing kept and no warnings means a full undo, so no alert is shown.
    if (report.kept.empty() && report.warnings.empty()) return;
    LVAlert alert;
    alert.style = LVAlert::Style::Informational;
    std::string details;
    std::size_t named = 0;
    for (const LVUndoReport::Item& item : report.kept) {
        // named counts up from zero, so eight kept files are named and the ninth triggers the
        // summary. Example: 11 kept gives 8 lines, then "… and 3 more."; exactly 8 kept never
        // reaches it.
        if (named++ == kNamedItems) {
            details +=
                lv::ui::text("… and %@ more.", {std::to_string(report.kept.size() - kNamedItems)})
                    .toStdString();
            details += "\n";
            break;
        }
        details += item.path.filename().string() + ": " + item.reason + "\n";
    }
    // Warnings are always listed in full, after the kept files.
    for (const std::string& warning : report.warnings) details += warning + "\n";
    if (report.kept.empty()) {
        alert.messageText = lv::ui::text("The copy was undone.").toStdString();
    } else {
        alert.messageText =
            (report.kept.size() == 1 ? lv::ui::text("1 of the copied files was kept.")
                                     : lv::ui::text("%@ of the copied files were kept.",
                                                    {std::to_string(report.kept.size())}))
                .toStdString();
    }
    alert.informativeText = details;
    alert.buttons = {lv::ui::text("OK").toStdString()};
    // The only button is OK, so the answer is ignored.
    LVAlertPresenter::shared().beginSheet(window_, alert, [](const LVAlertAnswer&) {});
}
