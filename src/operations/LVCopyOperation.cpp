// Copy operation: the copy step with the photo's companions, the journal record and the question
// texts.
#include "operations/LVCopyOperation.hpp"
#include "platform/foundation/FileUtilities.hpp"

#include <algorithm>
#include <chrono>
#include <optional>
#include <system_error>

#include "library/LVPhotoCompanions.hpp"
#include "operations/LVCopyJournal.hpp"
#include "platform/imageio/ShotFiles.hpp"
#include "util/Checksum.hpp"
#include "util/Localization.hpp"

namespace fs = std::filesystem;

namespace {

// Names the file and the destination's folder: "/out/Trip/a.jpg" gives "Trip". A null file gives
// an empty name.
std::string copyMessage(const LVFileRef& file, const std::filesystem::path& destination) {
    return lv::formatText(
        lv::localized("“%@” couldn’t be copied to “%@”."),
        {file ? file->fileName() : std::string(), destination.parent_path().filename().string()});
}

}  // namespace

std::string LVCopyOperation::messageTextForAlreadyExistsError(
    const LVError&, const LVFileRef& file, const std::filesystem::path& destination) const {
    return copyMessage(file, destination);
}

std::string LVCopyOperation::messageTextForUnhandledError(
    const LVError&, const LVFileRef& file, const std::filesystem::path& destination) const {
    return copyMessage(file, destination);
}

// Copies taken under the mutex, so another thread can read them while items are still being
// processed.
std::vector<LVFileOperationItemResult> LVCopyOperation::companionResults() const {
    std::lock_guard lock(mutex_);
    return companionResults_;
}

std::string LVCopyOperation::journalIdentifier() const {
    std::lock_guard lock(mutex_);
    return journalIdentifier_;
}

std::vector<std::string> LVCopyOperation::journalProblems() const {
    std::lock_guard lock(mutex_);
    return journalProblems_;
}

// Called for each context, but the flag makes it run only once per operation, before the first
// item of the first batch.
void LVCopyOperation::willProcessContext(LVFileOperationContext&) {
    if (recordStarted_) return;
    recordStarted_ = true;
    // Every item of every batch, so that a companion listed later is still copied as its item.
    std::vector<fs::path> items;
    for (const auto& context : contexts())
        for (const LVFileRef& f : context->sourceFiles)
            if (f) items.emplace_back(f->filePath());
    companions_ = LVCompanionSelection(items);
    // Each entry is the index of its shot's first item. Every other member maps to that first
    // item's path, so it can follow that item's final name.
    const std::vector<std::size_t> leaders = lvp::shotLeaders(items);
    for (std::size_t i = 0; i < items.size(); ++i)
        if (leaders[i] != i) shotFirst_[items[i]] = items[leaders[i]];
    // The record is stamped when the copy starts; lastRecorded_ starts the two-second timer for
    // interim writes.
    record_.date = lvp::Date::now();
    lastRecorded_ = std::chrono::steady_clock::now();
}

bool LVCopyOperation::processItem(LVFileOperationContext& context, std::size_t index,
                                  std::filesystem::path& destination, LVError* error) {
    const LVFileRef& file = context.sourceFiles[index];
    // Keeps the destination as asked, before any rename, because later shot members compare
    // against this planned path.
    const fs::path planned = destination;
    // If this item's shot leader was already placed under a different name in the same planned
    // folder, the item is renamed to match the leader's final name.
    if (auto first = shotFirst_.find(file->filePath()); first != shotFirst_.end())
        if (auto placed = placedFirsts_.find(first->second); placed != placedFirsts_.end()) {
            const auto& [firstPlanned, firstFinal] = placed->second;
            if (firstFinal != firstPlanned && planned.parent_path() == firstPlanned.parent_path())
                destination =
                    LVPhotoCompanions::renamedCompanion(planned, firstPlanned, firstFinal);
        }
    // Stays None when copyFile wrote nothing; note() then records nothing for the journal.
    auto outcome = LVItemOperationImpl::CopyOutcome::None;
    if (!context.operationImpl->copyFile(file, destination, error, &outcome)) return false;
    // Recorded only after a successful copy, so shot members follow only a leader that was
    // actually placed.
    placedFirsts_[file->filePath()] = {planned, destination};
    // The journal's folder is taken from the first item copied successfully.
    if (record_.folder.empty()) record_.folder = lvp::absoluteNormalPath(destination.parent_path());
    note(file->filePath(), destination, outcome, false);
    if (copiesCompanions_) {
        // The companions' own questions overwrite the last answer, so the photo's answer is saved
        // and put back afterwards.
        const LVResolveActionType answer = lastAnswer();
        copyCompanions(context, file->filePath(), destination);
        setLastAnswer(answer);  // the item's result shows the photo's own answer
    }
    // A long batch is recorded as it goes, so a copy killed half-way can still be undone.
    if (journal_ && std::chrono::steady_clock::now() - lastRecorded_ >= std::chrono::seconds(2))
        writeRecord();
    return true;
}

void LVCopyOperation::copyCompanions(LVFileOperationContext& context, const fs::path& photo,
                                     const fs::path& destination) {
    for (const LVCompanionSelection::Companion& companion : companions_.take(photo, destination)) {
        // Cancelling stops before the next companion; companions already copied stay recorded.
        if (isCancelled()) return;
        LVFileOperationItemResult result;
        result.file = LVFile::fileWithID(0, companion.source.string());
        result.destination = companion.destination;
        // Reset so that result.answer holds only this companion's own question's answer, not the
        // photo's.
        setLastAnswer(LVResolveActionType::Undecided);
        auto outcome = LVItemOperationImpl::CopyOutcome::None;
        const bool ok = context.operationImpl->copyFile(result.file, result.destination,
                                                        &result.error, &outcome);
        result.status = ok ? LVFileOperationItemResult::Status::Succeeded
                           : LVFileOperationItemResult::Status::Failed;
        result.answer = lastAnswer();
        if (ok) note(companion.source, result.destination, outcome, true);
        // The lock covers only the shared results vector; the copy itself runs unlocked.
        std::lock_guard lock(mutex_);
        companionResults_.push_back(std::move(result));
    }
}

void LVCopyOperation::note(const fs::path& source, const fs::path& destination,
                           LVItemOperationImpl::CopyOutcome outcome, bool companion) {
    if (!journal_ || outcome == LVItemOperationImpl::CopyOutcome::None) return;
    LVCopyJournalEntry e;
    // Absolute, normalised paths, because fromDictionary() refuses relative ones when the record
    // is read back.
    e.source = lvp::absoluteNormalPath(source);
    e.destination = lvp::absoluteNormalPath(destination);
    e.replaced = outcome == LVItemOperationImpl::CopyOutcome::Replaced;
    e.companion = companion;
    LVError error;
    // The checksum is taken from the file just written at the destination, which is what undo
    // compares against later.
    if (std::optional<lv::FileChecksum> sum = lv::fileChecksum(destination, &error)) {
        e.size = sum->size;
        e.checksum = sum->checksum;
    } else {
        // Journaled all the same: undo will keep a copy it cannot check.
        std::error_code ec;
        const auto size = fs::file_size(destination, ec);
        // Size 0 when even the size can't be read. With no checksum, undo keeps this file anyway.
        e.size = ec ? 0 : size;
        std::lock_guard lock(mutex_);
        journalProblems_.push_back(lv::formatText(
            lv::localized("%@ Undo will keep this copy, as it cannot tell whether it changed."),
            {error.description}));
    }
    record_.files.push_back(std::move(e));
}

void LVCopyOperation::didMakeFolders(const std::vector<fs::path>& folders) {
    // Mirrored trees make folders as items are written; undo removes them again when empty.
    for (const fs::path& f : folders) {
        // Normalised before the duplicate check, so two spellings of one folder are recorded once.
        fs::path folder = lvp::absoluteNormalPath(f);
        if (std::find(record_.createdFolders.begin(), record_.createdFolders.end(), folder) ==
            record_.createdFolders.end())
            record_.createdFolders.push_back(std::move(folder));
    }
}

void LVCopyOperation::didProcessContext(LVFileOperationContext&) {
    // A final write at the end of each batch; writeRecord() skips it when nothing was copied.
    writeRecord();
}

void LVCopyOperation::writeRecord() {
    // The timer is reset even when nothing is written, so a batch that copies nothing doesn't try
    // to write after every item.
    lastRecorded_ = std::chrono::steady_clock::now();
    if (!journal_ || record_.files.empty()) return;
    LVError error;
    // The first successful write gives record_ its identifier; later writes go over the same
    // journal file.
    const bool ok = journal_->record(record_, &error);
    std::lock_guard lock(mutex_);
    if (ok)
        journalIdentifier_ = record_.identifier;
    else
        journalProblems_.push_back(lv::formatText(
            lv::localized("The copy could not be recorded for undo in “%@”: %@%@"),
            {journal_->folder().string(), error.description,
             error.failureReason.empty() ? std::string() : " (" + error.failureReason + ")"}));
}
