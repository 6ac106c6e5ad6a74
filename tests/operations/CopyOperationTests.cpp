// Copy operations through the file manager: every failure kind with each answer, "Apply to All"
// scoping, "Keep Both Files" names, stopping, progress and the end notification.
#include <unistd.h>

#include <sys/wait.h>

#include "OperationsTestSupport.hpp"
#include "library/LVFileNotification.hpp"
#include "operations/LVPolicyResolver.hpp"
#include "platform/foundation/FileUtilities.hpp"
#include "platform/foundation/NotificationCenter.hpp"

using namespace lvtest;
using T = LVResolveActionType;
using Status = LVFileOperationItemResult::Status;

namespace {

// `SetUp` only forwards to `FolderTest`. Every copy through this fixture keeps the source names
// and goes into `out`.
class CopyTest : public FolderTest {
  protected:
    void SetUp() override { FolderTest::SetUp(); }
    // Copies `paths` keeping their names, answering with `resolver`.
    std::shared_ptr<LVCopyOperation> copy(const std::vector<fs::path>& paths,
                                          std::shared_ptr<LVFileOperationResolver> resolver,
                                          Completion& done) {
        // The resolver is installed on the manager before the copy starts, so it answers every
        // question this copy asks.
        manager.setResolver(std::move(resolver));
        auto op = manager.asyncCopyFiles(records(paths), out, done.handler());
        EXPECT_TRUE(done.wait());
        return op;
    }
};

TEST_F(CopyTest, AnExistingDestinationIsAskedAboutWithEachAnswer) {
    // `files` and `existing` describe `out` afterwards. `succeeded` means the completion reports
    // one copied file. `cancelled` means the operation ended as stopped.
    struct Case {
        LVResolveAction answer;
        std::set<std::string> files;  // in `out` afterwards
        std::string existing;         // the contents of out/a.png afterwards
        bool succeeded, cancelled;
    };
    const Case cases[] = {
        {answer(T::Skip), {"a.png"}, "old", false, false},
        {answer(T::KeepBoth), {"a.png", "a 2.png"}, "old", true, false},
        {answer(T::Replace), {"a.png"}, "new", true, false},
        {answer(T::Stop), {"a.png"}, "old", false, true},
        {answer(T::Undecided), {"a.png"}, "old", false, false},
        {answer(T::TryAgain), {"a.png"}, "old", false, false},  // not offered: taken as undecided
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer.actionType));
        // `out` is removed and rebuilt so each case starts with only the old `a.png` in it.
        fs::remove_all(out);
        writeText(out / "a.png", "old");
        writeText(in / "a.png", "new");
        auto resolver = std::make_shared<ScriptedResolver>(std::vector{c.answer});
        Completion done;
        auto op = copy({in / "a.png"}, resolver, done);
        ASSERT_EQ(resolver->asked.size(), 1u);
        const LVFileOperationFailure& f = resolver->asked[0];
        EXPECT_EQ(f.kind, LVFailureKind::AlreadyExists);
        EXPECT_EQ(f.messageText, "“a.png” couldn’t be copied to “out”.");
        EXPECT_EQ(f.error.description, "“a.png” already exists.");
        // The question names the taken name and where it is (a renamed copy's name is not the
        // photo's own).
        EXPECT_EQ(f.informativeText, "A file named “a.png” is already in the folder “out”.");
        std::vector<T> offered;
        for (const auto& choice : f.choices) offered.push_back(choice.action);
        // The choices come in this order. Closing the question without an answer counts as Stop.
        EXPECT_EQ(offered, (std::vector<T>{T::Skip, T::KeepBoth, T::Replace, T::Stop}));
        EXPECT_EQ(f.dismissedAnswer, T::Stop);
        EXPECT_EQ(entries(out), c.files);
        EXPECT_EQ(readText(out / "a.png"), c.existing);
        // `done.files` holds only the files actually copied. A skip, a stop or an undecided answer
        // adds none.
        EXPECT_EQ(done.files.size(), c.succeeded ? 1u : 0u);
        EXPECT_EQ(done.cancelled, c.cancelled);
        if (c.succeeded) {
            // The destination reported is the real one: `a 2.png` after KeepBoth, `a.png` after
            // Replace.
            EXPECT_EQ(readText(done.destinations.at(0)), "new");
        }
        EXPECT_EQ(readText(in / "a.png"), "new");  // the source is never touched
    }
}

TEST_F(CopyTest, AnUnhandledFailureOffersTryAgainWhichRetriesTheSameStep) {
    // The destination folder is missing: the copy fails until the answer's hook makes it.
    fs::remove_all(out);
    writeText(in / "a.png", "new");
    // Both answers are TryAgain, and the second one also asks to apply to all. The hook runs on
    // each question and creates `out` once the second question has been recorded, so the retry
    // after that question succeeds.
    auto resolver = std::make_shared<ScriptedResolver>(
        std::vector{answer(T::TryAgain), answer(T::TryAgain, true)});
    resolver->hook = [&](const LVFileOperationFailure&) {
        if (resolver->asked.size() == 2) fs::create_directories(out);
    };
    Completion done;
    auto op = copy({in / "a.png"}, resolver, done);
    // Apply to All does not stop TryAgain from being asked again: each retry that fails asks anew.
    ASSERT_EQ(resolver->asked.size(), 2u);  // "Try Again" is asked anew even with Apply to All
    const LVFileOperationFailure& f = resolver->asked[0];
    EXPECT_EQ(f.kind, LVFailureKind::Unhandled);
    std::vector<T> offered;
    for (const auto& choice : f.choices) offered.push_back(choice.action);
    EXPECT_EQ(offered, (std::vector<T>{T::Skip, T::Stop, T::TryAgain}));
    // For this kind of failure, closing the question counts as Undecided, not as Stop.
    EXPECT_EQ(f.dismissedAnswer, T::Undecided);
    // The informative text carries the system's message for the missing folder.
    EXPECT_NE(f.informativeText.find("No such file or directory"), std::string::npos);
    EXPECT_EQ(entries(out), (std::set<std::string>{"a.png"}));
    EXPECT_EQ(done.files.size(), 1u);
}

TEST_F(CopyTest, ApplyToAllReusesTheAnswerForTheSameKindOnly) {
    for (const char* name : {"a.png", "b.png", "c.png"}) writeText(in / name, "new");
    writeText(out / "a.png", "old");
    writeText(out / "b.png", "old");
    auto resolver =
        std::make_shared<ScriptedResolver>(std::vector{answer(T::Skip, true), answer(T::Skip)});
    manager.setResolver(resolver);
    // The operation is built directly so each item can be given its own destination, including one
    // inside a folder that does not exist.
    auto op = std::make_shared<LVCopyOperation>();
    Completion done;
    op->setCompletionHandler(done.handler());
    // c.png goes to a folder that does not exist: another kind of failure.
    op->setAllItems(records({in / "a.png", in / "b.png", in / "c.png"}),
                    {out / "a.png", out / "b.png", out / "missing" / "c.png"});
    manager.addOperation(op);
    ASSERT_TRUE(done.wait());
    // The stored Skip covers `b.png`, which fails the same way as `a.png`. `c.png` fails another
    // way and is asked about with the second answer.
    ASSERT_EQ(resolver->asked.size(), 2u);  // a.png, then c.png; b.png skipped silently
    EXPECT_EQ(resolver->asked[0].destination, out / "a.png");
    EXPECT_EQ(resolver->asked[1].kind, LVFailureKind::Unhandled);
    // The apply-to-all answer is stored under the error's domain and code, so it is reused only
    // for that same failure.
    EXPECT_EQ(op->resolveErrorActions().at(lvp::kFileErrorDomain + std::string(":17")),
              answer(T::Skip, true));
    for (const char* name : {"a.png", "b.png"}) EXPECT_EQ(readText(out / name), "old");
    // All three items end as Failed with Skip as their answer, `c.png` included, though its Skip
    // was not applied to all.
    for (const auto& r : op->itemResults()) {
        EXPECT_EQ(r.status, Status::Failed);
        EXPECT_EQ(r.answer, T::Skip);
    }
    EXPECT_EQ(entries(out), (std::set<std::string>{"a.png", "b.png"}));
}

// The destination `d.png` is a folder. Replace is chosen with Apply to All, but replacing onto a
// folder fails as another kind, so the user is asked again.
TEST_F(CopyTest, ReplacingOntoAFolderFailsAsAnotherKindAndIsAskedAgain) {
    writeText(in / "d.png", "new");
    writeText(out / "d.png" / "inside", "keep");
    auto resolver =
        std::make_shared<ScriptedResolver>(std::vector{answer(T::Replace, true), answer(T::Skip)});
    Completion done;
    auto op = copy({in / "d.png"}, resolver, done);
    ASSERT_EQ(resolver->asked.size(), 2u);
    EXPECT_EQ(resolver->asked[0].kind, LVFailureKind::AlreadyExists);
    EXPECT_EQ(resolver->asked[1].kind, LVFailureKind::Unhandled);
    EXPECT_EQ(readText(out / "d.png" / "inside"), "keep");
    // After the failed replace, only the original folder remains in `out`, with its contents
    // intact.
    EXPECT_EQ(entries(out), (std::set<std::string>{"d.png"}));  // no temporary file left
}

// All three sources share one name. KeepBoth is chosen once and applied to all, and the numbered
// name that already exists has to be passed over.
TEST_F(CopyTest, SameNamesFromTwoFoldersKeepBothWithNumberedNames) {
    writeText(in / "x" / "IMG.jpg", "first");
    writeText(in / "y" / "IMG.jpg", "second");
    writeText(in / "z" / "IMG.jpg", "third");
    writeText(out / "IMG 2.jpg", "was there");  // an existing numbered name is passed over
    auto resolver = std::make_shared<ScriptedResolver>(std::vector{answer(T::KeepBoth, true)});
    Completion done;
    auto op =
        copy({in / "x" / "IMG.jpg", in / "y" / "IMG.jpg", in / "z" / "IMG.jpg"}, resolver, done);
    EXPECT_EQ(resolver->asked.size(), 1u);
    EXPECT_EQ(entries(out),
              (std::set<std::string>{"IMG.jpg", "IMG 2.jpg", "IMG 3.jpg", "IMG 4.jpg"}));
    EXPECT_EQ(readText(out / "IMG.jpg"), "first");
    EXPECT_EQ(readText(out / "IMG 2.jpg"), "was there");
    ASSERT_EQ(done.destinations.size(), 3u);
    // The second file cannot take `IMG 2.jpg`, which exists, so it gets `IMG 3.jpg`; the third
    // then gets `IMG 4.jpg`.
    EXPECT_EQ(done.destinations[1], out / "IMG 3.jpg");  // differs from the planned one
    EXPECT_EQ(readText(out / "IMG 3.jpg"), "second");
    EXPECT_EQ(readText(out / "IMG 4.jpg"), "third");
}

// A free name comes back unchanged. Otherwise the number goes before the last extension only: `a
// 2.jpg` is taken, so `a.jpg` becomes `a 3.jpg`, and `b.tar.gz` becomes `b.tar 2.gz`. A name that
// starts with a dot is numbered at its end.
TEST(FileManager, UniqueNamesForKeepBoth) {
    fs::path dir = scratchDir();
    for (const char* name : {"a.jpg", "a 2.jpg", "noext", "b.tar.gz", ".hidden"})
        writeText(dir / name, "");
    const std::pair<const char*, const char*> cases[] = {
        {"free.jpg", "free.jpg"},   {"a.jpg", "a 3.jpg"},     {"noext", "noext 2"},
        {"b.tar.gz", "b.tar 2.gz"}, {".hidden", ".hidden 2"},
    };
    for (const auto& [from, to] : cases)
        EXPECT_EQ(LVFileManager::uniquePathFor(dir / from), dir / to) << from;
}

// The Stop answer comes at `b.png`. `a.png` is already copied, `b.png` fails, and `c.png` is never
// reached.
TEST_F(CopyTest, StopCancelsAndReportsOnlyWhatWasDoneBefore) {
    writeText(in / "a.png", "a");
    writeText(in / "b.png", "b");
    writeText(in / "c.png", "c");
    writeText(out / "b.png", "old");
    auto resolver = std::make_shared<ScriptedResolver>(std::vector{answer(T::Stop)});
    Completion done;
    auto op = copy({in / "a.png", in / "b.png", in / "c.png"}, resolver, done);
    EXPECT_TRUE(done.cancelled);
    EXPECT_EQ(done.files.size(), 1u);
    EXPECT_EQ(entries(out), (std::set<std::string>{"a.png", "b.png"}));
    auto results = op->itemResults();
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].status, Status::Succeeded);
    EXPECT_EQ(results[1].status, Status::Failed);
    EXPECT_EQ(results[2].status, Status::NotProcessed);
    // Progress counts the two items that were reached, not the three in the batch.
    EXPECT_EQ(op->currentProgress(), 2u);
}

TEST_F(CopyTest, EdgesOfTheBatch) {
    // Nothing to do: the completion still runs, with empty lists.
    Completion empty;
    // With nothing to copy, no resolver is needed, and the completion still runs.
    auto op = copy({}, nullptr, empty);
    EXPECT_EQ(op->maxProgress(), 0u);
    EXPECT_FALSE(empty.cancelled);
    EXPECT_TRUE(empty.files.empty());

    // Copying a file onto its own path (or onto a second name of the same file) is refused,
    // not reported as a copy made: sources are only read. The file is left untouched.
    writeText(out / "self.png", "me");
    // A hard link gives the same file a second name in the same folder.
    fs::create_hard_link(out / "self.png", out / "twin.png");
    // The `.` path and the hard link differ from the source as text but are the same file, and
    // both must be refused.
    for (const fs::path& target : {out / "." / "self.png", out / "twin.png"}) {
        auto self = std::make_shared<LVCopyOperation>();
        Completion selfDone;
        self->setCompletionHandler(selfDone.handler());
        self->setAllItems(records({out / "self.png"}), {target});
        manager.addOperation(self);
        ASSERT_TRUE(selfDone.wait());
        EXPECT_TRUE(selfDone.files.empty());
        ASSERT_EQ(self->itemResults().size(), 1u);
        EXPECT_EQ(self->itemResults()[0].error.description,
                  "“" + target.filename().string() + "” is one of the originals of this batch.");
        EXPECT_EQ(readText(out / "self.png"), "me");
    }
    fs::remove(out / "twin.png");

    // Lists of different lengths: only as many items as the shorter.
    writeText(in / "a.png", "a");
    writeText(in / "b.png", "b");
    auto uneven = std::make_shared<LVCopyOperation>();
    Completion unevenDone;
    uneven->setCompletionHandler(unevenDone.handler());
    // The second source has no destination, so only one item is made.
    uneven->setAllItems(records({in / "a.png", in / "b.png"}), {out / "a.png"});
    manager.addOperation(uneven);
    ASSERT_TRUE(unevenDone.wait());
    EXPECT_EQ(unevenDone.files.size(), 1u);
    EXPECT_EQ(uneven->itemResults().size(), 1u);

    // A name that would leave the folder is left out of the batch.
    Completion named;
    // `../escape.png` would land outside `out`. That item is dropped and the rest of the batch
    // still runs.
    manager.asyncCopyFiles(records({in / "a.png", in / "b.png"}), out, {"../escape.png", "b2.png"},
                           named.handler());
    ASSERT_TRUE(named.wait());
    EXPECT_EQ(named.files.size(), 1u);
    EXPECT_FALSE(fs::exists(dir / "escape.png"));
    EXPECT_TRUE(fs::exists(out / "b2.png"));
}

TEST_F(CopyTest, PolicyAnswersAndTheNotificationOfCopiedItems) {
    writeText(in / "a.png", "new");
    writeText(in / "b.png", "new");
    writeText(out / "a.png", "old");
    LVFileArray notified;
    int notifications = 0;
    // Counts the notifications the manager posts and keeps the files named in the latest one.
    lvp::ObserverToken token = lvp::NotificationCenter::defaultCenter().addObserver(
        std::string(kLVFileManagerDidCopyItems), &manager, [&](const lvp::Notification& n) {
            ++notifications;
            notified = LVFileNotification::files(n);
        });
    const std::pair<LVConflictPolicy, std::string> cases[] = {
        {LVConflictPolicy::Fail, "old"},
        {LVConflictPolicy::Skip, "old"},
        {LVConflictPolicy::Replace, "new"},
    };
    for (const auto& [policy, contents] : cases) {
        // Each round removes `b.png` and rewrites the old `a.png`, so every policy meets the same
        // conflict on `a.png` only.
        fs::remove(out / "b.png");
        writeText(out / "a.png", "old");
        Completion done;
        auto op =
            copy({in / "a.png", in / "b.png"}, std::make_shared<LVPolicyResolver>(policy), done);
        EXPECT_EQ(readText(out / "a.png"), contents);
        EXPECT_EQ(readText(out / "b.png"), "new");
        // The notification names exactly the files copied: only `b.png` under Fail or Skip, both
        // files under Replace.
        ASSERT_EQ(notified.size(), done.files.size());
        EXPECT_EQ(notified.back(), done.files.back());
    }
    // One notification per round, over three rounds.
    EXPECT_EQ(notifications, 3);
}

TEST_F(CopyTest, ProgressReachesTheDelegateOnTheMainThread) {
    struct Delegate final : LVFileOperationDelegate {
        std::vector<std::string> events;
        void fileOperationDidStart(LVFileOperation&) override {
            // `fileOperationDidStart` has to run on the main thread.
            EXPECT_TRUE(lvp::MainQueue::isMainThread());
            events.push_back("start");
        }
        void fileOperationWillProcessFile(LVFileOperation&, const LVFileRef& f) override {
            events.push_back(f->fileName());
        }
        void fileOperationDidFinish(LVFileOperation&) override { events.push_back("finish"); }
    } delegate;
    for (const char* name : {"a.png", "b.png", "c.png"}) writeText(in / name, name);
    auto op = std::make_shared<LVCopyOperation>();
    Completion done;
    op->setCompletionHandler(done.handler());
    // With an interval this long, only the first item is reported before the end.
    op->setProgressTimeInterval(3600);  // only the first item is reported
    op->setDelegate(&delegate);
    op->setAllItems(records({in / "a.png", in / "b.png", in / "c.png"}),
                    {out / "a.png", out / "b.png", out / "c.png"});
    manager.addOperation(op);
    ASSERT_TRUE(done.wait());
    // Delegate calls are delivered through the main queue, so it is drained before the events are
    // checked.
    lvp::MainQueue::runUntilIdle();
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"start", "a.png", "finish"}));
    // The progress count still covers all three items, though only one was reported.
    EXPECT_EQ(op->currentProgress(), 3u);
}

TEST(TemporaryFiles, LeftoversOfDeadProcessesAreRemovedByTheNextRun) {
    fs::path out = scratchDir();
    // A process that has ended: a child we wait for.
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::string dead = ".lumivorant-" + std::to_string(child) + "-00ff.tmp";
    // A leftover whose name is built on the dead process's temporary name is removed along with
    // it.
    const std::string encoders = "." + dead + ".Ab12Cd";
    // The name this process itself would use must survive the cleanup.
    const std::string mine = lvp::temporaryPathBeside(out / "x").filename().string();
    // `.lumivorant-notes` and `lumivorant-1-2.tmp` do not have the temporary files' form, so the
    // cleanup leaves them alone.
    for (const std::string& name : {dead, encoders, mine, std::string(".lumivorant-notes"),
                                    std::string("lumivorant-1-2.tmp")})
        writeText(out / name, "");
    // The input lives in a sibling folder so that it does not appear in the listing of `out`.
    const fs::path input = out.parent_path() / (out.filename().string() + "-in") / "input.png";
    writeText(input, "");
    // A fresh manager copying into `out` is what runs the cleanup.
    LVFileManager manager;
    Completion done;
    manager.asyncCopyFiles(records({input}), out, done.handler());
    ASSERT_TRUE(done.wait());
    EXPECT_EQ(entries(out), (std::set<std::string>{mine, ".lumivorant-notes", "lumivorant-1-2.tmp",
                                                   "input.png"}));
}

}  // namespace
