// The photo list, the update operation's batches, the import walk and the acceptance screens.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "LibraryTestSupport.hpp"
#include "library/LVFileContainer.hpp"
#include "library/LVImportOperation.hpp"
#include "library/LVImportScreen.hpp"
#include "library/LVResourceManager.hpp"
#include "library/LVUTType.hpp"
#include "library/LVUpdateOperation.hpp"
#include "platform/dispatch/OperationQueue.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace {

namespace fs = std::filesystem;
using lvtest::NotificationLog;

// Collects each record's filePath in array order, so a whole created-files list can be compared
// with a list of expected path strings in one check.
std::vector<std::string> paths(const LVFileArray& files) {
    std::vector<std::string> out;
    for (const auto& f : files) out.push_back(f->filePath());
    return out;
}

// The container's add, remove and change notifications, replayed in order, must rebuild its
// contents. Adding a record whose path is already listed (a2 after a) must replace the old record,
// so the count stays at two and lookup by path returns the newer one.
TEST(LVFileContainer, NotificationsMatchTheContents) {
    LVFileContainer list;
    NotificationLog log;
    // Adding an empty array must post nothing; the log is checked before any other call, so no
    // later entry can hide an empty notice.
    list.addFiles({});
    EXPECT_TRUE(log.entries.empty());

    auto a = LVFileContainer::newFileWithPath("/p/a.jpg");
    auto b = LVFileContainer::newFileWithPath("/p/b.jpg");
    list.addFiles({a, b});
    auto a2 = LVFileContainer::newFileWithPath("/p/a.jpg");
    // a2 has a's path: the test expects it to take a's place, not to sit beside it.
    list.addFiles({a2});
    EXPECT_EQ(list.numberOfFiles(), 2u);
    EXPECT_EQ(list.fileWithPath("/p/a.jpg"), a2);

    // Replaying the notifications on a set gives exactly the list's contents.
    std::set<LVFile*> seen;
    // Every entry must come from this container and carry as many records in its userInfo array as
    // in its files list. Adds insert and removes erase, so the replaced record a must also be
    // announced as removed, or it would still be in the set and the comparison with {a2, b} would
    // fail.
    for (const auto& e : log.entries) {
        EXPECT_EQ(e.object, &list);
        ASSERT_EQ(e.userInfo.find(kLVFileContainerFilesKey)->array()->size(), e.files.size());
        for (const auto& f : e.files) {
            if (e.name == kLVFileContainerDidAddFiles) seen.insert(f.get());
            if (e.name == kLVFileContainerDidRemoveFiles) seen.erase(f.get());
        }
    }
    EXPECT_EQ(seen, (std::set<LVFile*>{a2.get(), b.get()}));

    // After this removal the change notice below is expected to name a2 only.
    list.removeFiles({b});
    list.noteFilesDidChange({a2, b});  // b is gone: only a2 is announced
    EXPECT_EQ(log.entries.back().name, kLVFileContainerDidChangeFiles);
    EXPECT_EQ(log.entries.back().files, LVFileArray{a2});
    EXPECT_FALSE(list.containsFileWithPath("/p/b.jpg"));
}

// A folder of real photos (one JPEG linked under many names) for the operations below.
fs::path photoFolder(const fs::path& dir, int count) {
    // Draws one gradient JPEG with the convert command and hard-links it under `count` names, so
    // hundreds of photos cost a single encode. Names are zero-padded to four digits, so sorted
    // order matches numbering up to 9999.
    const fs::path folder = dir / "photos";
    fs::create_directories(folder);
    const fs::path original = dir / "original.jpg";
    lvtest::run("convert -size 64x48 gradient:red-blue " + lvtest::q(original));
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%04d.JPG", i);
        // Each link shares the original's contents, so every photo is 64 pixels wide; the update
        // test relies on that width.
        fs::create_hard_link(original, folder / name);
    }
    return folder;
}

// directory_iterator gives no particular order, so the paths are sorted before records are made;
// the update test compares its reported batches against this exact order.
LVFileArray recordsIn(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    LVFileArray out;
    for (const auto& p : files) out.push_back(LVFileContainer::newFileWithPath(p));
    return out;
}

// The update must post DidStart first and DidFinish last with isCancelled false. Between them the
// progress batches, joined end to end, must equal the input array: no record lost, repeated or
// reordered. Progress must rise strictly and end at exactly 1.0. Start plus finish plus at least
// one progress notice gives the minimum of three entries.
TEST(LVUpdateOperation, BatchesArriveInOrderAndCoverEveryRecord) {
    const auto dir = lvtest::scratchDir();
    const LVFileArray files = recordsIn(photoFolder(dir, 300));
    NotificationLog log;
    lvp::OperationQueue queue("test.loading");
    auto update = std::make_shared<LVUpdateOperation>(files);
    queue.addOperation(update);
    ASSERT_TRUE(lvtest::pumpUntil(log, kLVUpdateOperationNotificationDidFinish));

    ASSERT_GE(log.entries.size(), 3u);
    EXPECT_EQ(log.entries.front().name, kLVUpdateOperationNotificationDidStart);
    EXPECT_EQ(log.entries.back().name, kLVUpdateOperationNotificationDidFinish);
    // With boolOr(true), a missing key fails the comparison; only an explicit false passes.
    EXPECT_EQ(log.entries.back().userInfo.find(kLVUpdateOperationIsCancelledKey)->boolOr(true),
              false);
    LVFileArray reported;
    double lastProgress = 0;
    for (const auto& e : log.named(kLVUpdateOperationNotificationDidProgress)) {
        EXPECT_EQ(e.object, update.get());
        EXPECT_FALSE(e.files.empty());
        // realOr(-1) makes a missing progress value fail the strictly-rising check, whose first
        // bound is 0.
        const double progress = e.userInfo.find(kLVUpdateOperationProgressKey)->realOr(-1);
        EXPECT_GT(progress, lastProgress);
        lastProgress = progress;
        reported.insert(reported.end(), e.files.begin(), e.files.end());
    }
    EXPECT_EQ(lastProgress, 1.0);
    EXPECT_EQ(reported, files);  // each record once, in order
    // Each record's info has been loaded by the time the operation finishes; 64 is the width
    // photoFolder draws.
    for (const auto& f : files) EXPECT_EQ(f->fileInfo().values()->width, 64);
}

// An update with no records still posts exactly start and finish. A 2000-record run is then
// cancelled right after it starts, and it must still finish. The cancel can arrive after all the
// work is done, so fewer records than the input are required only when the finish notice says it
// was cancelled.
TEST(LVUpdateOperation, NothingToLoadAndCancellation) {
    {
        NotificationLog log;
        lvp::OperationQueue queue("test.loading");
        queue.addOperation(std::make_shared<LVUpdateOperation>());
        ASSERT_TRUE(lvtest::pumpUntil(log, kLVUpdateOperationNotificationDidFinish));
        ASSERT_EQ(log.entries.size(), 2u);
        EXPECT_EQ(log.entries[0].name, kLVUpdateOperationNotificationDidStart);
    }
    const auto dir = lvtest::scratchDir();
    const LVFileArray files = recordsIn(photoFolder(dir, 2000));
    NotificationLog log;
    lvp::OperationQueue queue("test.loading");
    auto update = std::make_shared<LVUpdateOperation>(files);
    queue.addOperation(update);
    // Cancel as soon as it has started.
    ASSERT_TRUE(lvtest::pumpUntil(log, kLVUpdateOperationNotificationDidStart));
    update->cancel();
    ASSERT_TRUE(lvtest::pumpUntil(log, kLVUpdateOperationNotificationDidFinish));
    EXPECT_EQ(log.entries.back().name, kLVUpdateOperationNotificationDidFinish);
    std::size_t reported = 0;
    for (const auto& e : log.named(kLVUpdateOperationNotificationDidProgress))
        reported += e.files.size();
    // boolOr(false) counts a missing key as not cancelled, which skips the count check instead of
    // failing it.
    const bool cancelled = log.named(kLVUpdateOperationNotificationDidFinish)[0]
                               .userInfo.find(kLVUpdateOperationIsCancelledKey)
                               ->boolOr(false);
    if (cancelled) {
        EXPECT_LT(reported, files.size());
    }
}

// Worked values: a size setting of 0.1 gives 112 pixels and 1 gives 10000, while 0 means any size.
// The byte limit is the amount times the unit: 1.5 in unit 2 gives 1500000; in unit 0 it gives 2,
// not 1; an unknown unit (7) gives no limit; 1e30 in unit 4 saturates at UINT64_MAX instead of
// overflowing.
TEST(LVImportScreen, Thresholds) {
    EXPECT_EQ(LVImportScreen(0.1, 0, 1, {}).minimumPixels(), 112);
    EXPECT_EQ(LVImportScreen(1, 0, 1, {}).minimumPixels(), 10000);
    EXPECT_EQ(LVImportScreen(0, 0, 1, {}).minimumImageSizeText(), "Any Size");
    EXPECT_EQ(LVImportScreen(0.1, 0, 1, {}).minimumImageSizeText(), "112+ pixels");
    EXPECT_EQ(LVImportScreen(0, 1.5, 2, {}).minimumBytes(), 1500000u);
    EXPECT_EQ(LVImportScreen(0, 1.5, 0, {}).minimumBytes(), 2u);
    EXPECT_EQ(LVImportScreen(0, 1.5, 7, {}).minimumBytes(), 0u);  // unknown unit: no limit
    EXPECT_EQ(LVImportScreen(0, 1e30, 4, {}).minimumBytes(), UINT64_MAX);

    const LVImportScreen screen(0.1, 0, 1, {"public.jpeg"});
    auto wide = LVFile::fileWithID(1, "/w.jpg");
    wide->fileInfo().reloadAllProperties(
        lvp::Dictionary{{"PixelWidth", 4000}, {"PixelHeight", 100}});
    auto square = LVFile::fileWithID(2, "/s.jpg");
    square->fileInfo().reloadAllProperties(
        lvp::Dictionary{{"PixelWidth", 112}, {"PixelHeight", 112}});
    // With a 112-pixel minimum, the 4000x100 photo fails because its 100-pixel side falls short,
    // however long the other side is.
    EXPECT_FALSE(screen.isImageSizeFit(*wide));
    EXPECT_TRUE(screen.isImageSizeFit(*square));
    // The properties above hold only dimensions, so no type is known and the type check fails even
    // though public.jpeg is allowed.
    EXPECT_FALSE(screen.isTypeFit(*square));  // type not loaded yet
}

class Import : public ::testing::Test {
  protected:
    // A fresh settings file holds no stored values, so each undesirable-type setting takes its
    // default.
    void SetUp() override {
        lvp::UserDefaults defaults(lvtest::scratchDir() / "settings.plist");
        LVResourceManager::applyUndesirableFileTypes(defaults);  // everything on
    }
    // Runs an import of `inputs` into `list` and returns its operation after the finish.
    std::shared_ptr<LVImportOperation> import(LVFileContainer& list, std::vector<fs::path> inputs,
                                              std::set<std::string> types = {}) {
        // The log is created before the operation is queued, so the start notice can't be posted
        // before logging begins; the helper expects the start notice to be the first entry.
        NotificationLog log;
        auto op = std::make_shared<LVImportOperation>(list);
        op->setImportPaths(std::move(inputs));
        // An empty `types` (the default) means every allowed identifier; a given set narrows the
        // import to those types.
        op->setImportTypes(types.empty() ? LVUTType::allowedTypeIdentifiers() : types);
        lvp::OperationQueue queue("test.loading");
        queue.addOperation(op);
        EXPECT_TRUE(lvtest::pumpUntil(log, kLVImportOperationDidFinishNotification));
        const auto finished = log.named(kLVImportOperationDidFinishNotification);
        EXPECT_EQ(log.entries.front().name, kLVImportOperationDidStartNotification);
        // Guarded so that a timed-out pump, already reported by the check above, doesn't index
        // into an empty list.
        if (!finished.empty()) {
            EXPECT_EQ(finished[0].files, op->createdFiles());
        }
        return op;
    }
    // Gives the file names (last path component) of the operation's issues of one kind, in the
    // order they were recorded.
    std::vector<std::string> issues(const LVImportOperation& op, LVImportIssue::Kind kind) {
        std::vector<std::string> out;
        for (const auto& i : op.issues())
            if (i.kind == kind) out.push_back(fs::path(i.path).filename().string());
        return out;
    }
};

// Builds a card tree with a PNG, a JPEG copy named .dat, a text file, a text file named .jpg, a
// hidden copy, a TIFF in a subfolder, and links: a loop, a dangling link, a folder link to a GIF
// outside the tree and a file link. Hidden, broken and looping items become issues, not photos.
TEST_F(Import, WalksATreeWithLinksLoopsAndStrangers) {
    const fs::path root = lvtest::scratchDir() / "card";
    const fs::path dcim = root / "DCIM", a = dcim / "100", b = dcim / "100" / "sub";
    fs::create_directories(b);
    fs::create_directories(root / "elsewhere");
    const std::string q = lvtest::q(a);
    ASSERT_TRUE(lvtest::run("convert -size 32x24 xc:red " + lvtest::q(a / "b.jpg")));
    ASSERT_TRUE(lvtest::run("convert -size 32x24 xc:red " + lvtest::q(a / "a.png")));
    ASSERT_TRUE(lvtest::run("cp " + lvtest::q(a / "b.jpg") + " " + lvtest::q(a / "c.dat")));
    ASSERT_TRUE(lvtest::run("echo text > " + lvtest::q(a / "notes.txt")));
    ASSERT_TRUE(lvtest::run("echo text > " + lvtest::q(a / "fake.jpg")));
    ASSERT_TRUE(lvtest::run("cp " + lvtest::q(a / "b.jpg") + " " + lvtest::q(a / ".hidden.jpg")));
    ASSERT_TRUE(lvtest::run("convert -size 8x8 xc:blue " + lvtest::q(b / "d.tif")));
    ASSERT_TRUE(lvtest::run("convert -size 8x8 xc:blue " + lvtest::q(root / "elsewhere/e.gif")));
    // From DCIM/100/sub, "../.." resolves to DCIM, a folder already being walked, so it must be
    // reported as a LinkLoop instead of being walked again.
    fs::create_symlink("../..", b / "loop");               // back to DCIM
    fs::create_symlink("nowhere.jpg", a / "broken.jpg");   // dangling
    fs::create_symlink(root / "elsewhere", a / "linked");  // a folder outside the tree
    fs::create_symlink(a / "b.jpg", a / "z-link.jpg");     // a linked file

    LVFileContainer list;
    auto op = import(list, {dcim});
    // Folder by folder: a folder's own files (name order) before its subfolders.
    EXPECT_EQ(paths(op->createdFiles()),
              (std::vector<std::string>{(a / "a.png").string(), (a / "b.jpg").string(),
                                        (a / "c.dat").string(), (a / "fake.jpg").string(),
                                        (a / "z-link.jpg").string(), (a / "linked/e.gif").string(),
                                        (b / "d.tif").string()}));
    EXPECT_EQ(issues(*op, LVImportIssue::Kind::HiddenItem),
              std::vector<std::string>{".hidden.jpg"});
    EXPECT_EQ(issues(*op, LVImportIssue::Kind::BrokenLink), std::vector<std::string>{"broken.jpg"});
    EXPECT_EQ(issues(*op, LVImportIssue::Kind::LinkLoop), std::vector<std::string>{"loop"});
    // Every photo keeps the folder it came in through; its folder is named from there.
    EXPECT_EQ(op->createdFiles()[0]->importRoot(), dcim.string());
    EXPECT_EQ(op->createdFiles()[0]->groupItemFolder(), "DCIM/100");
    EXPECT_EQ(op->createdFiles()[5]->groupItemFolder(), "DCIM/100/linked");
    EXPECT_EQ(op->createdFiles()[6]->groupItemFolder(), "DCIM/100/sub");
    {
        // A photo added by itself: its own folder.
        LVFileContainer alone;
        auto single = import(alone, {a / "b.jpg"});
        ASSERT_EQ(single->createdFiles().size(), 1u);
        EXPECT_EQ(single->createdFiles()[0]->groupItemFolder(), "100");
    }

    // The update reads the real types; the screen drops the text file that claims to be a JPEG.
    for (const auto& f : op->createdFiles()) LVUpdateOperation::loadFile(*f);
    const LVImportScreen screen(0, 0, 1, LVUTType::allowedTypeIdentifiers());
    const LVFileArray accepted = screen.screen(op->createdFiles());
    EXPECT_EQ(accepted.size(), op->createdFiles().size() - 1);
    EXPECT_EQ(std::count_if(accepted.begin(), accepted.end(),
                            [](const auto& f) { return f->fileName() == "fake.jpg"; }),
              0);
    EXPECT_EQ(op->createdFiles()[2]->fileType(), "public.jpeg");  // c.dat

    // Importing again: everything already in the list is left alone.
    list.addFiles(accepted);
    auto again = import(list, {dcim, a / "b.jpg"});
    EXPECT_EQ(paths(again->createdFiles()), std::vector<std::string>{(a / "fake.jpg").string()});
}

// Only PNG is switched on here. The JPEG becomes TypeSwitchedOff, with its type's description as
// the reason; the text file becomes NotAnImage; the absent path becomes NotFound; and nothing is
// created.
TEST_F(Import, SwitchedOffTypesAndMissingPaths) {
    const fs::path dir = lvtest::scratchDir();
    ASSERT_TRUE(lvtest::run("convert -size 8x8 xc:red " + lvtest::q(dir / "one.jpg")));
    ASSERT_TRUE(lvtest::run("echo text > " + lvtest::q(dir / "notes.txt")));
    LVFileContainer list;
    auto op = import(list, {dir / "one.jpg", dir / "notes.txt", dir / "missing"}, {"public.png"});
    EXPECT_TRUE(op->createdFiles().empty());
    // A photo of a type switched off is named with its type; a text is no image at all.
    EXPECT_EQ(issues(*op, LVImportIssue::Kind::TypeSwitchedOff),
              std::vector<std::string>{"one.jpg"});
    for (const auto& i : op->issues()) {
        if (i.kind == LVImportIssue::Kind::TypeSwitchedOff) {
            EXPECT_EQ(i.reason, "JPEG image");
        }
    }
    EXPECT_EQ(issues(*op, LVImportIssue::Kind::NotAnImage), std::vector<std::string>{"notes.txt"});
    EXPECT_EQ(issues(*op, LVImportIssue::Kind::NotFound), std::vector<std::string>{"missing"});
}

TEST_F(Import, UnreadableFoldersAreSkipped) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
    const fs::path dir = lvtest::scratchDir();
    ASSERT_TRUE(lvtest::run("convert -size 8x8 xc:red " + lvtest::q(dir / "one.jpg")));
    LVFileContainer list;
    fs::create_directories(dir / "locked");
    fs::permissions(dir / "locked", fs::perms::none);
    auto locked = import(list, {dir});
    // Permissions are restored right after the import and before any check, so the scratch folder
    // can still be removed.
    fs::permissions(dir / "locked", fs::perms::owner_all);
    EXPECT_EQ(issues(*locked, LVImportIssue::Kind::UnreadableFolder),
              std::vector<std::string>{"locked"});
    EXPECT_EQ(paths(locked->createdFiles()), std::vector<std::string>{(dir / "one.jpg").string()});
}

// Cancelled right after its start notice, the import must still post its finish, having created no
// more than the 500 photos in the folder.
TEST_F(Import, CancelledImportStillFinishes) {
    const fs::path folder = photoFolder(lvtest::scratchDir(), 500);
    LVFileContainer list;
    NotificationLog log;
    auto op = std::make_shared<LVImportOperation>(list);
    op->setImportPaths({folder});
    op->setImportTypes(LVUTType::allowedTypeIdentifiers());
    lvp::OperationQueue queue("test.loading");
    queue.addOperation(op);
    ASSERT_TRUE(lvtest::pumpUntil(log, kLVImportOperationDidStartNotification));
    op->cancel();
    ASSERT_TRUE(lvtest::pumpUntil(log, kLVImportOperationDidFinishNotification));
    EXPECT_LE(op->createdFiles().size(), 500u);
}

}  // namespace
