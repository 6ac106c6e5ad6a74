// LVTrashController: trashing photos of the list, finding what another program trashed, undo.
#include "ui/shell/LVTrashController.hpp"

#include <sys/stat.h>

#include <QWidget>

#include "library/LVFileContainer.hpp"
#include "ui/shell/LVAlertPresenter.hpp"
#include "ui/shell/LVText.hpp"

namespace {

// At most this many failures are named in the alert; the rest are counted.
constexpr std::size_t kNamedFailures = 8;

// lstat, not stat, so a symbolic link counts by itself: a link whose target is gone still exists
// here.
bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

// Parented to the window, so the controller goes with it; photos_ is bound once, to the shared
// list when photos is null.
LVTrashController::LVTrashController(QWidget* window, LVFileContainer* photos)
    : QObject(window),
      window_(window),
      photos_(photos ? *photos : LVFileContainer::sharedContainer()) {
    // The undo manager keeps at most 50 steps.
    undo_.setLevelsOfUndo(50);
}

std::size_t LVTrashController::moveToTrash(const LVFileArray& files) {
    Trashed trashed;
    std::vector<LVError> failures;
    for (const LVFileRef& file : files) {
        // Null entries are skipped and counted neither as moved nor as failed.
        if (!file) continue;
        LVError error;
        // Each file is trashed on its own; one that fails stays in the list and is named in the
        // alert.
        if (auto item = lvp::moveToTrash(file->filePath(), &error))
            trashed.emplace_back(file, std::move(*item));
        else
            failures.push_back(std::move(error));
    }
    const std::size_t moved = trashed.size();
    // The files trashed by this call form a single undo step; recordStep also takes them out of
    // the list.
    recordStep(std::move(trashed));
    reportFailures(failures, false);
    return moved;
}

void LVTrashController::noteFilesMovedAway(const LVFileArray& files) {
    Trashed trashed;
    LVFileArray elsewhere;
    for (const LVFileRef& file : files) {
        // A file still at its path was not moved and stays in the list.
        if (!file || exists(file->filePath())) continue;
        // Found in the trash: undoable as if trashed here. Gone elsewhere: it only leaves the
        // list, with no undo.
        if (auto item = lvp::findInTrash(file->filePath()))
            trashed.emplace_back(file, std::move(*item));
        else
            elsewhere.push_back(file);
    }
    recordStep(std::move(trashed));
    photos_.removeFiles(elsewhere);
}

void LVTrashController::recordStep(Trashed trashed) {
    // Nothing trashed registers nothing, so no empty step reaches the undo stack or stepDates_.
    if (trashed.empty()) return;
    LVFileArray gone;
    for (const auto& [file, item] : trashed) gone.push_back(file);
    // The lambda holds its own copy of trashed, so undo can restore these very records later.
    undo_.registerUndo([this, trashed] { restore(trashed); }, this);
    undo_.setActionName(lv::ui::text("Move to Trash").toStdString());
    // One date per registered step, in stack order; undo pops the newest.
    stepDates_.push_back(lvp::Date::now());
    photos_.removeFiles(gone);
    emit undoStateChanged();
}

// Runs as the undo of a step; the undo registered inside it becomes the redo step, as the comment
// below relies on.
void LVTrashController::restore(const Trashed& trashed) {
    LVFileArray back;
    std::vector<LVError> failures;
    for (const auto& [file, item] : trashed) {
        LVError error;
        if (lvp::restoreFromTrash(item, &error))
            back.push_back(file);
        else
            failures.push_back(std::move(error));
    }
    if (!back.empty()) {
        // Redo trashes what came back.
        undo_.registerUndo([this, back] { moveToTrash(back); }, this);
        undo_.setActionName(lv::ui::text("Move to Trash").toStdString());
        // The same LVFileRef records go back, so the list regains the objects it lost.
        photos_.addFiles(back);
    }
    reportFailures(failures, true);
}

QString LVTrashController::undoTitle() const {
    // Empty when there is nothing to undo; redoTitle follows the same rule.
    return canUndo() ? lv::ui::text("Undo %@", {undo_.undoActionName()}) : QString();
}

QString LVTrashController::redoTitle() const {
    return canRedo() ? lv::ui::text("Redo %@", {undo_.redoActionName()}) : QString();
}

std::optional<lvp::Date> LVTrashController::lastStepDate() const {
    // Both checks: nothing on the stack, or no date recorded, gives no date.
    if (!canUndo() || stepDates_.empty()) return std::nullopt;
    return stepDates_.back();
}

void LVTrashController::undo() {
    // A date is popped only when an undo actually happened. Redo pushes none here: it runs
    // moveToTrash, whose recordStep adds one.
    if (undo_.undo() && !stepDates_.empty()) stepDates_.pop_back();
    emit undoStateChanged();
}

void LVTrashController::redo() {
    undo_.redo();
    emit undoStateChanged();
}

void LVTrashController::reportFailures(const std::vector<LVError>& failures, bool restoring) {
    if (failures.empty()) return;
    LVAlert alert;
    alert.style = LVAlert::Style::Warning;
    // Exactly one failure takes the singular text; otherwise the count fills the plural template.
    alert.messageText = (failures.size() == 1
                             ? lv::ui::text(restoring ? "1 photo couldn’t be put back."
                                                      : "1 photo couldn’t be moved to the trash.")
                             : lv::ui::text(restoring ? "%@ photos couldn’t be put back."
                                                      : "%@ photos couldn’t be moved to the trash.",
                                            {std::to_string(failures.size())}))
                            .toStdString();
    std::string details;
    // At most kNamedFailures failures are named, one per line, each reason in parentheses after
    // its description.
    for (std::size_t i = 0; i < failures.size() && i < kNamedFailures; ++i) {
        if (!details.empty()) details += "\n";
        details += failures[i].description;
        // Appended piecewise: GCC 12 warns falsely (-Wrestrict) on " (" + std::string.
        if (!failures[i].failureReason.empty()) {
            details += " (";
            details += failures[i].failureReason;
            details += ")";
        }
    }
    // Example: 11 failures name 8 and end with "… and 3 more."
    if (failures.size() > kNamedFailures) {
        details += "\n";
        details +=
            lv::ui::text("… and %@ more.", {std::to_string(failures.size() - kNamedFailures)})
                .toStdString();
    }
    alert.informativeText = details;
    alert.buttons = {lv::ui::text("OK").toStdString()};
    // Shown as a sheet on window_; the answer is ignored since OK is the only button.
    LVAlertPresenter::shared().beginSheet(window_, alert, [](const LVAlertAnswer&) {});
}
