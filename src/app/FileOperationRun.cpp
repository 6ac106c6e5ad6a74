// The command line's way of running file operations: resolvers, progress and outcomes.
#include "app/FileOperationRun.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <thread>
#include <unordered_map>

#include "app/CommandLine.hpp"
#include "convert/LVBitmapConverter.hpp"
#include "operations/LVCopyJournal.hpp"
#include "operations/LVFileManager.hpp"
#include "platform/dispatch/MainQueue.hpp"
#include "platform/imageio/ImageSource.hpp"
#include "util/Localization.hpp"

namespace lv::cli {

namespace fs = std::filesystem;

namespace {

// Draws the progress line when stderr is a terminal; main thread only.
class ProgressLine final : public LVFileOperationDelegate {
  public:
    // Enabled only when stderr is a terminal; when disabled, every callback returns at once and
    // nothing is drawn.
    explicit ProgressLine(bool enabled) : enabled_(enabled) {}
    void fileOperationWillProcessFile(LVFileOperation& op, const LVFileRef& file) override {
        // A null file has no name to show, so the line is left as it was.
        if (!enabled_ || !file) return;
        drawProgress(op.currentProgress(), op.maxProgress(), file->fileName());
        // Notes that a line is pending without a newline, so interrupt() knows it must end it
        // before other text is printed.
        drawn_ = true;
    }
    // Ends the line before other output.
    void interrupt() {
        // Only a drawn line needs ending; resetting drawn_ makes repeated calls print at most one
        // newline until the next draw.
        if (drawn_) std::fputc('\n', stderr);
        drawn_ = false;
    }

  private:
    bool enabled_;
    bool drawn_ = false;
};

// Asks on the terminal, on the main thread (so the progress line keeps still meanwhile).
class TerminalResolver final : public LVFileOperationResolver {
  public:
    TerminalResolver(std::string_view command, ProgressLine& progress)
        : command_(command), progress_(progress) {}

    // The lambda writes answer by reference, so this relies on sync returning only after the
    // question has run and been answered on the main queue.
    LVResolveAction resolve(const LVFileOperation&, const LVFileOperationFailure& f) override {
        LVResolveAction answer;
        lvp::MainQueue::sync([&] { answer = ask(f); });
        return answer;
    }

  private:
    // Single letters typed at the prompt; Undecided, and anything unlisted, shows as '?'.
    static char keyOf(LVResolveActionType action) {
        switch (action) {
            case LVResolveActionType::Skip:
                return 's';
            case LVResolveActionType::KeepBoth:
                return 'k';
            case LVResolveActionType::Replace:
                return 'r';
            case LVResolveActionType::Stop:
                return 'q';
            case LVResolveActionType::TryAgain:
                return 't';
            case LVResolveActionType::Undecided:
                break;
        }
        return '?';
    }

    // Expects at least one choice: the first one is the default shown in brackets and taken on an
    // empty answer.
    LVResolveAction ask(const LVFileOperationFailure& f) {
        // Ends any half-drawn progress line so the question starts on a line of its own.
        progress_.interrupt();
        std::fprintf(stderr, "lumivorant %s: %s\n", command_.c_str(), f.messageText.c_str());
        std::string detail = f.error.description;
        if (!f.informativeText.empty()) detail += " " + f.informativeText;
        if (!detail.empty()) std::fprintf(stderr, "%s\n", detail.c_str());
        std::string options;
        for (const LVResolveChoice& c : f.choices) {
            if (!options.empty()) options += ", ";
            // Each choice reads "title (key)", for example "Replace (r), Skip (s)".
            options += c.title + " (" + keyOf(c.action) + ")";
        }
        // Asks again until the answer names one of the offered choices; unknown letters or longer
        // words simply bring the prompt back.
        for (;;) {
            std::fprintf(stderr, "%s; %s [%c]? ", options.c_str(),
                         lv::localized("add ! to apply to all").c_str(),
                         keyOf(f.choices[0].action));
            std::fflush(stderr);
            std::string line;
            if (!std::getline(std::cin, line)) {
                std::fputc('\n', stderr);
                // On end of input nobody can answer, so the failure's dismissed answer is taken,
                // never for all.
                return {f.dismissedAnswer, false};  // end of input: as closing the question
            }
            LVResolveAction a;
            std::string_view text = line;
            // Trailing spaces and a carriage return (from CRLF input) are dropped before the
            // answer is read.
            while (!text.empty() && (text.back() == ' ' || text.back() == '\r'))
                text.remove_suffix(1);
            // A trailing '!' applies the answer to all later failures of the kind: "r!" means
            // Replace for all, and "!" alone means the default for all.
            if (!text.empty() && text.back() == '!') {
                a.applyToAll = true;
                text.remove_suffix(1);
            }
            if (text.empty()) {
                a.actionType = f.choices[0].action;
                return a;
            }
            for (const LVResolveChoice& c : f.choices)
                if (text.size() == 1 && (text[0] | 0x20) == keyOf(c.action)) {
                    a.actionType = c.action;
                    return a;
                }
        }
    }

    std::string command_;
    // The run's progress line, interrupted before each question.
    ProgressLine& progress_;
};

// SIGINT and SIGTERM while a run is under way: the handler only notes the signal and wakes a
// thread of ours through a pipe (all it may do), which asks the operation to stop after the
// photos under way. The handler goes after the first signal, so a second one ends the process.
class Interruption {
  public:
    explicit Interruption(std::function<void(int)> onSignal) : onSignal_(std::move(onSignal)) {
        // Without a pipe nothing is installed and no watcher starts, so the destructor then does
        // nothing and signal() stays 0.
        if (::pipe2(pipe_, O_CLOEXEC) != 0) return;
        write_ = pipe_[1];
        // signal_ is static, so a value left by an earlier run is cleared first.
        signal_.store(0);
        struct sigaction action = {};
        action.sa_handler = &Interruption::handle;
        // SA_RESETHAND puts back the default action after the first delivery, so a second signal
        // ends the process; SA_RESTART resumes interrupted calls such as the prompt's read.
        action.sa_flags = SA_RESETHAND | SA_RESTART;
        sigemptyset(&action.sa_mask);
        // A signal ignored when we started (a background job of a shell) stays ignored.
        for (auto [number, previous] :
             {std::pair{SIGINT, &previousInt_}, {SIGTERM, &previousTerm_}}) {
            ::sigaction(number, nullptr, previous);
            // The previous action is saved in every case so the destructor can put it back.
            if (previous->sa_handler != SIG_IGN) ::sigaction(number, &action, nullptr);
        }
        watcher_ = std::thread([this] {
            char c = 0;
            // Blocks until one byte arrives, retrying reads cut short by a signal; a failed or
            // empty read also ends the wait.
            while (::read(pipe_[0], &c, 1) < 0 && errno == EINTR) {
            }
            // 's' comes from the handler and 'd' from the destructor; only the first runs the
            // callback, and it runs on this watcher thread, not the main thread.
            if (c == 's') onSignal_(signal_.load());
        });
    }
    // Handlers go back first so no new signal writes to the pipe while it is being torn down.
    ~Interruption() {
        if (!watcher_.joinable()) return;
        ::sigaction(SIGINT, &previousInt_, nullptr);
        ::sigaction(SIGTERM, &previousTerm_, nullptr);
        const char done = 'd';
        // After a signal the watcher has already had its byte, so 'd' is written only when none
        // came; either way the watcher wakes and can be joined.
        if (signal_.load() == 0) (void)!::write(pipe_[1], &done, 1);
        watcher_.join();
        // Cleared before the descriptors close, so a late handler run never writes to a closed
        // descriptor.
        write_ = -1;
        ::close(pipe_[0]);
        ::close(pipe_[1]);
    }
    int signal() const { return signal_.load(); }

  private:
    // Does only async-signal-safe work, an atomic store and a write, and restores errno so the
    // interrupted code sees its own.
    static void handle(int s) {
        const int saved = errno;
        signal_.store(s);
        const char c = 's';
        if (write_ >= 0) (void)!::write(write_, &c, 1);
        errno = saved;
    }
    // Static because the handler is a plain function with no object; all instances share them, so
    // one Interruption at a time is meaningful.
    static inline std::atomic<int> signal_{0};
    static inline std::atomic<int> write_{-1};
    std::function<void(int)> onSignal_;
    int pipe_[2] = {-1, -1};
    struct sigaction previousInt_ = {}, previousTerm_ = {};
    std::thread watcher_;
};

// A failure as one line; a taken name needs no more than its sentence, which names it.
std::string failureText(const LVError& error) {
    // Other failures go through describe(), which may add more than the bare description.
    return failureKindForError(error) == LVFailureKind::AlreadyExists ? error.description
                                                                      : describe(error);
}

void printFailure(std::string_view command, const fs::path& file, const LVError& error) {
    // %.*s with an explicit length, since a string_view need not end in a NUL.
    std::fprintf(stderr, "lumivorant %.*s: %s: %s\n", int(command.size()), command.data(),
                 file.c_str(), failureText(error).c_str());
}

// The companions' outcomes and the journal of a copy.
void noteCopyResults(const FileOperationRequest& request, const LVCopyOperation& op,
                     FileOperationSummary& summary) {
    // Each companion lands in exactly one count: copied, skipped because the name was taken and
    // the answer was Skip (printed nowhere), or failed and printed.
    for (const LVFileOperationItemResult& r : op.companionResults()) {
        if (r.status == LVFileOperationItemResult::Status::Succeeded) {
            ++summary.companionsCopied;
        } else if (r.answer == LVResolveActionType::Skip &&
                   failureKindForError(r.error) == LVFailureKind::AlreadyExists) {
            ++summary.companionsSkipped;
        } else {
            ++summary.companionsFailed;
            // The path names the companion's source when known, else where it was to go.
            printFailure(request.command, r.file ? fs::path(r.file->filePath()) : r.destination,
                         r.error);
        }
    }
    const std::string identifier = op.journalIdentifier();
    // Created folders are recorded only for a journaled copy that made folders; a failure to
    // record them is a warning and counts as no failure.
    if (!identifier.empty() && !request.createdFolders.empty() && op.journal()) {
        LVError error;
        if (!op.journal()->addCreatedFolders(identifier, request.createdFolders, &error))
            std::fprintf(stderr, "lumivorant %.*s: warning: %s\n", int(request.command.size()),
                         request.command.data(), describe(error).c_str());
    }
    // Problems the journal met are reported as warnings and leave the counts alone.
    for (const std::string& problem : op.journalProblems())
        std::fprintf(stderr, "lumivorant %.*s: warning: %s\n", int(request.command.size()),
                     request.command.data(), problem.c_str());
}

}  // namespace

std::vector<fs::path> inputFolders(const std::vector<fs::path>& inputs) {
    std::vector<fs::path> folders;
    std::error_code ec;
    for (const fs::path& p : inputs)
        if (fs::is_directory(p, ec)) folders.push_back(p);
    return folders;
}

std::vector<std::string> relativeDestinations(const FileOperationRequest& request) {
    std::vector<fs::path> bases;
    // Bases are made absolute and normal so they compare with the files' paths.
    for (const fs::path& b : request.baseFolders)
        bases.push_back(LVFileManager::absoluteNormalFolder(b));
    std::vector<std::string> out;
    // Pairs files and names up to the shorter list; with 3 files and 2 names only two destinations
    // come back.
    for (std::size_t i = 0; i < request.files.size() && i < request.names.size(); ++i)
        out.push_back((LVFileManager::relativeFolderFor(request.files[i], bases) / request.names[i])
                          .string());
    return out;
}

void warnSharedDestinations(std::string_view command, std::string_view done,
                            const std::vector<std::string>& relative) {
    std::map<std::string, std::size_t> counts;
    // A std::map keeps the names sorted, so warnings come in name order, one per shared name; a
    // count of 2 prints "2 photos would be named".
    for (const std::string& r : relative) ++counts[r];
    for (const auto& [name, count] : counts)
        if (count > 1)
            std::fprintf(stderr,
                         "lumivorant %.*s: warning: %zu photos would be named “%s”; only the first "
                         "can be %.*s under that name.\n",
                         int(command.size()), command.data(), count, name.c_str(), int(done.size()),
                         done.data());
}

bool parseConflictPolicy(std::string_view command, std::string_view text, LVConflictPolicy& policy,
                         int& status) {
    // choose returns the index in this list, or a negative value when nothing matches.
    const int p = choose(text, {"fail", "skip", "replace", "keep-both", "stop"});
    if (p < 0) {
        status = reportUsageError(command,
                                  unknownValue("conflict policy", text,
                                               {"fail", "skip", "replace", "keep-both", "stop"}));
        return false;
    }
    // The cast needs LVConflictPolicy's values in this list's order: fail 0, skip 1, replace 2,
    // keep-both 3, stop 4.
    policy = static_cast<LVConflictPolicy>(p);
    return true;
}

bool parseFailurePolicy(std::string_view command, std::string_view text, LVFailurePolicy& policy,
                        int& status) {
    const int p = choose(text, {"skip", "stop"});
    if (p < 0) {
        status = reportUsageError(command, unknownValue("failure policy", text, {"skip", "stop"}));
        return false;
    }
    // Index 0 is "skip"; anything else found is "stop".
    policy = p == 0 ? LVFailurePolicy::SkipAndReport : LVFailurePolicy::Stop;
    return true;
}

bool refuseWritingOverSources(const FileOperationRequest& request) {
    std::vector<fs::path> destinations;
    for (const std::string& relative : relativeDestinations(request))
        destinations.push_back(request.folder / relative);
    const auto over = LVFileOperation::sourcesWrittenOver(request.files, destinations);
    if (over.empty()) return false;
    const std::string doing = request.converter ? "converted" : "copied";
    // Each pair holds a destination index and the index of the source in request.files it would
    // overwrite; every clash is named before the closing advice.
    for (const auto& [d, s] : over)
        std::fprintf(stderr,
                     "lumivorant %.*s: “%s” is one of the photos being %s: its %s would be "
                     "written over it.\n",
                     int(request.command.size()), request.command.data(), request.files[s].c_str(),
                     doing.c_str(), request.converter ? "output" : "copy");
    std::fprintf(stderr,
                 "lumivorant %.*s: nothing was written; originals are only read. Choose another "
                 "--output folder%s.\n",
                 int(request.command.size()), request.command.data(),
                 request.converter ? ", another --format or a --rename pattern" : " or --rename");
    // True means refused, and nothing has been written.
    return true;
}

bool checkOutputFolder(std::string_view command, const fs::path& folder) {
    LVError error;
    // Prints the reason only when the folder does not take files.
    if (LVFileManager::checkWritableFolder(folder, &error)) return true;
    std::fprintf(stderr, "lumivorant %.*s: %s\n", int(command.size()), command.data(),
                 describe(error).c_str());
    return false;
}

FileOperationSummary runFileOperation(const FileOperationRequest& request) {
    // The progress line is drawn only on a terminal stderr, so redirected output stays free of it.
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    ProgressLine progress(terminal);

    std::shared_ptr<LVFileOperationResolver> resolver;
    // Questions need a terminal on stdin too; otherwise the policy answers, with a warning if
    // --interactive was asked for.
    if (request.interactive && ::isatty(STDIN_FILENO) == 1) {
        resolver = std::make_shared<TerminalResolver>(request.command, progress);
    } else {
        if (request.interactive)
            std::fprintf(stderr,
                         "lumivorant %.*s: warning: --interactive needs a terminal on standard "
                         "input; --on-conflict answers instead.\n",
                         int(request.command.size()), request.command.data());
        resolver = std::make_shared<LVPolicyResolver>(request.policy, request.failures);
    }

    // The default manager is shared, so every setting is set afresh for each run.
    LVFileManager& manager = LVFileManager::defaultManager();
    manager.setResolver(resolver);
    manager.setConcurrentConversionCount(request.jobs);
    manager.setCopiesCompanionFiles(request.companions);
    manager.setSourceBaseFolders(request.baseFolders);

    LVFileArray files;
    std::unordered_map<const LVFile*, fs::path> sources;
    files.reserve(request.files.size());
    // IDs start at 1; each path is made absolute where possible, falling back to the path as given
    // when that fails.
    for (std::size_t i = 0; i < request.files.size(); ++i) {
        std::error_code ec;
        fs::path absolute = fs::absolute(request.files[i], ec);
        files.push_back(LVFile::fileWithID(i + 1, (ec ? request.files[i] : absolute).string()));
        // Maps each file object back to the path as the user gave it, so messages name photos that
        // way.
        sources.emplace(files.back().get(), request.files[i]);
    }

    // finished is read and written only on the main thread, where the completion handler runs on
    // the main queue.
    bool finished = false;
    auto done = [&](LVFileOperation&, bool, const LVFileArray&, const std::vector<fs::path>&) {
        finished = true;
    };
    std::shared_ptr<LVFileOperation> op;
    if (request.converter)
        op = manager.asyncConvertFiles(files, request.folder, request.names, *request.converter,
                                       done);
    else
        op = manager.asyncCopyFiles(files, request.folder, request.names, done);
    op->setDelegate(&progress);
    int signal = 0;
    {
        // The callback runs on the watcher thread, so it holds its own copies of the operation
        // pointer and the command text.
        Interruption interruption([op, command = std::string(request.command)](int s) {
            std::fprintf(stderr,
                         "\nlumivorant %s: %s: finishing the photos under way, then stopping "
                         "(again to stop at once)\n",
                         command.c_str(), s == SIGTERM ? "terminated" : "interrupted");
            op->stopAfterCurrentItems();
        });
        while (!finished) lvp::MainQueue::runUntil([&] { return finished; }, std::chrono::hours(1));
        // Read before the block closes; leaving it restores the handlers and joins the watcher, so
        // a later signal takes its default action.
        signal = interruption.signal();
    }
    // The progress line is local to this call, so the operation must not keep pointing at it.
    op->setDelegate(nullptr);
    if (terminal && op->maxProgress() > 0) {
        // A last draw with no name shows the final count before the line is ended.
        drawProgress(op->currentProgress(), op->maxProgress(), {});
        std::fputc('\n', stderr);
    }

    FileOperationSummary summary;
    summary.signal = signal;
    // Photos whose name could not be used were left out of the batch.
    summary.failed = files.size() - op->maxProgress();
    for (const LVFileOperationItemResult& r : op->itemResults()) {
        switch (r.status) {
            case LVFileOperationItemResult::Status::Succeeded:
                ++summary.succeeded;
                if (r.lossless) ++summary.lossless;
                for (const std::string& note : r.notes)
                    std::fprintf(stderr, "lumivorant %.*s: %s: note: %s\n",
                                 int(request.command.size()), request.command.data(),
                                 r.destination.filename().c_str(), note.c_str());
                break;
            case LVFileOperationItemResult::Status::NotProcessed:
                ++summary.notProcessed;
                std::fprintf(stderr, "lumivorant %.*s: %s: not %s: the run was stopped\n",
                             int(request.command.size()), request.command.data(),
                             sources[r.file.get()].c_str(),
                             request.converter ? "converted" : "copied");
                break;
            case LVFileOperationItemResult::Status::Failed:
                // A taken name answered with Skip is a skip, not a failure, and prints nothing.
                if (r.answer == LVResolveActionType::Skip &&
                    failureKindForError(r.error) == LVFailureKind::AlreadyExists) {
                    ++summary.skipped;
                    break;
                }
                ++summary.failed;
                // Unreadable photos are counted among the failed as well, never on their own.
                if (r.error.domain == LVErrorDomain && r.error.code == lvp::ImageSource::kReadError)
                    ++summary.unreadable;
                printFailure(request.command, sources[r.file.get()], r.error);
                break;
        }
    }
    // Only a copy has companions and a journal.
    if (auto copy = std::dynamic_pointer_cast<LVCopyOperation>(op))
        noteCopyResults(request, *copy, summary);
    return summary;
}

int exitStatus(const FileOperationSummary& s, std::size_t extraFailures) {
    // 128 plus the signal: 130 for SIGINT (2) and 143 for SIGTERM (15), whatever the other counts.
    if (s.signal) return 128 + s.signal;
    // Skipped photos do not make the run fail; any failed, unprocessed or failed companion item
    // gives 1.
    return s.failed + extraFailures + s.notProcessed + s.companionsFailed == 0 ? 0 : 1;
}

void printSummary(std::string_view verb, const FileOperationSummary& s, std::size_t extraFailures,
                  std::size_t leftOut) {
    std::string line = std::to_string(s.succeeded) + " " + std::string(verb);
    if (s.lossless) line += " (" + std::to_string(s.lossless) + " lossless)";
    // The failed count is always shown, even when it is 0; the other parts appear only when
    // non-zero.
    line += ", " + std::to_string(s.failed + extraFailures) + " failed";
    if (s.skipped) line += ", " + std::to_string(s.skipped) + " skipped";
    if (s.notProcessed) line += ", " + std::to_string(s.notProcessed) + " not processed (stopped)";
    if (leftOut) line += ", " + std::to_string(leftOut) + " left out";
    // The companion part appears only when at least one companion was counted.
    if (s.companionsCopied + s.companionsFailed + s.companionsSkipped) {
        line += "; companion files: " + std::to_string(s.companionsCopied) + " copied";
        if (s.companionsFailed) line += ", " + std::to_string(s.companionsFailed) + " failed";
        if (s.companionsSkipped) line += ", " + std::to_string(s.companionsSkipped) + " skipped";
    }
    std::printf("%s\n", line.c_str());
}

}  // namespace lv::cli
