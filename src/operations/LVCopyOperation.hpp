// LVCopyOperation: copies photo files to their destinations (one batch: sourceFiles and
// destinationPaths), asking "“a.jpg” couldn’t be copied to “Out”." when one fails.
//
// Companions: unless turned off, each photo copied takes its XMP sidecars and its RAW+JPEG partner
// (with the partner's sidecars) along, under the names matching the photo's final name, each once
// (LVCompanionSelection: a partner that is an item is copied as that item). A companion's failure
// goes to the resolver like a photo's (the same answers, "Apply to All" shared) and is kept in
// companionResults(); the photo still counts as copied.
// Shots: of two items that are photos of one shot (a RAW and its JPEG or HEIC, lvp::shotLeaders),
// the second follows the first's final name when the first's was changed on the way ("Keep Both
// Files": "trip_001 2.JPG" brings "trip_001 2.NEF"), so a pair copied together stays together.
// A name taken for the second alone is resolved as any photo's.
// Journal: with a journal set, every file written (photos and companions: where from, where to,
// size and checksum of what was written, whether it replaced a file) is recorded at the end of each
// batch, also when stopped, and every two seconds during a long one (a copy killed half-way loses
// at most that much), so the copy can be undone (LVCopyJournal). A copy that wrote nothing is
// not recorded. A journal that cannot be written does not fail the copy: journalProblems() says so.
// Threads: configure before queueing; companionResults(), journalIdentifier() and
// journalProblems() are complete once the completion handler runs.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "operations/LVCompanionSelection.hpp"
#include "operations/LVCopyJournalOperation.hpp"
#include "operations/LVFileOperation.hpp"
#include "operations/LVItemOperationImpl.hpp"

class LVCopyJournal;

class LVCopyOperation final : public LVFileOperation {
  public:
    using LVFileOperation::LVFileOperation;

    void setCopiesCompanionFiles(bool copies) { copiesCompanions_ = copies; }
    bool copiesCompanionFiles() const { return copiesCompanions_; }
    void setJournal(std::shared_ptr<LVCopyJournal> journal) { journal_ = std::move(journal); }
    const std::shared_ptr<LVCopyJournal>& journal() const { return journal_; }

    std::vector<LVFileOperationItemResult> companionResults() const;
    // The journal record of this copy; empty when nothing was recorded.
    std::string journalIdentifier() const;
    std::vector<std::string> journalProblems() const;

    std::string messageTextForAlreadyExistsError(
        const LVError& error, const LVFileRef& file,
        const std::filesystem::path& destination) const override;
    std::string messageTextForUnhandledError(
        const LVError& error, const LVFileRef& file,
        const std::filesystem::path& destination) const override;

  protected:
    bool processItem(LVFileOperationContext& context, std::size_t index,
                     std::filesystem::path& destination, LVError* error) override;
    void willProcessContext(LVFileOperationContext& context) override;
    void didProcessContext(LVFileOperationContext& context) override;
    void didMakeFolders(const std::vector<std::filesystem::path>& folders) override;

  private:
    void copyCompanions(LVFileOperationContext& context, const std::filesystem::path& photo,
                        const std::filesystem::path& destination);
    void note(const std::filesystem::path& source, const std::filesystem::path& destination,
              LVItemOperationImpl::CopyOutcome outcome, bool companion);
    void writeRecord();

    bool copiesCompanions_ = true;
    std::shared_ptr<LVCopyJournal> journal_;
    // Worker thread only, until the run ends.
    LVCompanionSelection companions_;
    std::map<std::filesystem::path, std::filesystem::path> shotFirst_;  // second → first photo
    // Photos copied so far: (planned destination, final destination).
    std::map<std::filesystem::path, std::pair<std::filesystem::path, std::filesystem::path>>
        placedFirsts_;
    std::chrono::steady_clock::time_point lastRecorded_;
    LVCopyJournalOperation record_;
    bool recordStarted_ = false;
    mutable std::mutex mutex_;  // guards the members below
    std::vector<LVFileOperationItemResult> companionResults_;
    std::string journalIdentifier_;
    std::vector<std::string> journalProblems_;
};
