// The import session: what joins the list and what is named instead, the cache making a second
// import read no file, refreshing changed folders, and cancellation.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "LibraryTestSupport.hpp"
#include "library/LVFileContainer.hpp"
#include "library/LVImportSession.hpp"
#include "library/LVMetadataCache.hpp"
#include "platform/imageio/TypeIdentifiers.hpp"

namespace {

namespace fs = std::filesystem;

// Starts from every decodable type identifier and removes one, so a screen built from it switches
// exactly that type off.
std::set<std::string> allTypesBut(std::string_view off) {
    const std::vector<std::string> all = lvp::decodableTypeIdentifiers();
    std::set<std::string> types(all.begin(), all.end());
    types.erase(std::string(off));
    return types;
}

// A session over its own list, pumped until it finishes.
struct SessionRun {
    LVFileContainer list;
    // The session writes into list, the container declared just before it, so list is constructed
    // first.
    LVImportSession session{list, "test.session"};
    int starts = 0, finishes = 0;
    LVFileArray batched;
    LVImportSummary summary;

    // A null cache means the session runs without a metadata cache.
    explicit SessionRun(std::shared_ptr<LVMetadataCache> cache = nullptr) {
        session.setMetadataCache(std::move(cache));
        // PNG switched off; photos smaller than 16 × 16 pixels left out.
        session.setScreenProvider(
            [] { return LVImportScreen(0.01, 0, 1, allTypesBut("public.png")); });
        session.onStart = [this] { ++starts; };
        // Collects both the photos and the unreadable files of each batch, the two kinds that join
        // the list.
        session.onBatch = [this](const LVImportBatch& b) {
            batched.insert(batched.end(), b.photos.begin(), b.photos.end());
            batched.insert(batched.end(), b.unreadable.begin(), b.unreadable.end());
        };
        // Keeps the last summary and counts finishes, so a test can check there was exactly one.
        session.onFinish = [this](const LVImportSummary& s) {
            ++finishes;
            summary = s;
        };
    }
    // Pumps the main queue until a finish has arrived and loading has stopped. It returns false
    // after 30 seconds, so an ASSERT fails instead of hanging.
    bool wait() {
        return lvp::MainQueue::runUntil([&] { return finishes > 0 && !session.isLoading(); },
                                        std::chrono::seconds(30));
    }
    std::map<std::string, std::string> reasons(const std::vector<LVImportSkip>& skips) const {
        std::map<std::string, std::string> out;
        // Keyed by file name alone, so the map does not depend on the scratch directory.
        for (const auto& s : skips) out[fs::path(s.path).filename().string()] = s.reason;
        return out;
    }
    // Searches the list linearly by file name and returns nullptr when no file has it.
    LVFileRef named(const std::string& name) const {
        for (const auto& f : list.allFiles())
            if (f->fileName() == name) return f;
        return nullptr;
    }
};

class ImportSession : public ::testing::Test {
  protected:
    // The card folder holds three JPEGs (two 40x30 and one 8x8), a PNG, the first 400 bytes of
    // a.jpg, an empty .jpg, a text file named .jpg, a text file named .psd and a .txt. Each
    // exercises a different branch of the import.
    void SetUp() override {
        dir = lvtest::scratchDir();
        folder = dir / "card";
        fs::create_directories(folder);
        photo("a.jpg", "40x30", 1);
        photo("b.jpg", "40x30", 2);
        photo("small.jpg", "8x8", 3);
        lvtest::run("convert -size 40x30 xc:red " + lvtest::q(folder / "pic.png"));
        lvtest::run("head -c 400 " + lvtest::q(folder / "a.jpg") + " > " +
                    lvtest::q(folder / "cut.jpg"));
        std::ofstream(folder / "empty.jpg");
        std::ofstream(folder / "fake.jpg") << "a text that claims to be a photo\n";
        std::ofstream(folder / "layers.psd") << "8BPS and then some layers";
        std::ofstream(folder / "notes.txt") << "not even named like a picture\n";
    }
    // Writes a single-colour image of the given size, then writes its rating into the file's
    // metadata.
    void photo(const std::string& name, const std::string& size, int rating) {
        const fs::path p = folder / name;
        lvtest::run("convert -size " + size + " xc:orange " + lvtest::q(p) +
                    " && exiftool -q -overwrite_original -Rating=" + std::to_string(rating) + " " +
                    lvtest::q(p));
    }
    fs::path dir, folder;
};

TEST_F(ImportSession, PhotosAndUnreadableFilesJoinTheListTheRestIsNamed) {
    SessionRun run;
    run.session.importPaths({folder});
    ASSERT_TRUE(run.wait());
    EXPECT_EQ(run.starts, 1);
    EXPECT_EQ(run.finishes, 1);
    const LVImportSummary& s = run.summary;
    EXPECT_FALSE(s.cancelled);
    EXPECT_TRUE(s.requested);
    // Only a.jpg and b.jpg count as photos; small.jpg is counted as too small.
    EXPECT_EQ(s.photos, 2u);
    EXPECT_EQ(s.tooSmall, 1u);
    const auto unreadable = run.reasons(s.unreadable);
    // The four unreadable files are empty.jpg, fake.jpg, layers.psd and cut.jpg.
    ASSERT_EQ(unreadable.size(), 4u);
    EXPECT_EQ(unreadable.at("empty.jpg"), "The file is empty.");
    EXPECT_EQ(unreadable.at("fake.jpg"),
              "It is no JPEG image: its content is of no format that can be read.");
    EXPECT_EQ(unreadable.at("layers.psd"),
              "It is in a format that cannot be read (Photoshop document).");
    EXPECT_FALSE(unreadable.at("cut.jpg").empty());
    // The PNG is named as switched off by the screen, with its type's description as the reason.
    EXPECT_EQ(run.reasons(s.switchedOff),
              (std::map<std::string, std::string>{{"pic.png", "PNG image"}}));
    EXPECT_TRUE(s.notImages.empty());

    // The list holds the photos and, marked by their reason, the files that cannot be read.
    EXPECT_EQ(run.list.numberOfFiles(), 6u);
    EXPECT_EQ(run.batched.size(), 6u);
    EXPECT_FALSE(run.named("a.jpg")->readProblem());
    EXPECT_EQ(run.named("cut.jpg")->readProblem(), unreadable.at("cut.jpg"));
    EXPECT_EQ(run.named("a.jpg")->fileInfo().values()->rating, 1);
    // Files that are too small or switched off are named in the summary but never join the list.
    EXPECT_FALSE(run.named("small.jpg"));
    EXPECT_FALSE(run.named("pic.png"));
}

// All three sessions share one cache, so the second finds every record the first stored.
TEST_F(ImportSession, ASecondImportReadsNoFileAndAnEditedPhotoIsReadAgain) {
    auto cache = LVMetadataCache::open(dir / "cache.sqlite");
    ASSERT_TRUE(cache);
    SessionRun first(cache);
    first.session.importPaths({folder});
    ASSERT_TRUE(first.wait());
    EXPECT_EQ(first.summary.cacheHits, 0u);
    EXPECT_EQ(first.summary.filesRead, 7u);  // everything but the PNG and the text

    SessionRun second(cache);
    second.session.importPaths({folder});
    ASSERT_TRUE(second.wait());
    // The seven files read the first time are all hits now, and no file is opened.
    EXPECT_EQ(second.summary.cacheHits, 7u);
    EXPECT_EQ(second.summary.filesRead, 0u);
    EXPECT_EQ(second.reasons(second.summary.unreadable), first.reasons(first.summary.unreadable));
    EXPECT_EQ(second.summary.photos, 2u);
    EXPECT_EQ(second.summary.tooSmall, 1u);
    // Each file of the second list must carry the same type, size, time and width as the one read
    // from disk.
    for (const auto& f : first.list.allFiles()) {
        const LVFileRef again = second.named(f->fileName());
        ASSERT_TRUE(again);
        EXPECT_EQ(again->fileType(), f->fileType());
        EXPECT_EQ(again->fileSize(), f->fileSize());
        EXPECT_EQ(again->fileModificationDate(), f->fileModificationDate());
        EXPECT_EQ(again->fileInfo().values()->width, f->fileInfo().values()->width);
    }

    // Rewriting b.jpg changes its file key, so the third import reads that one file and takes the
    // rest from the cache.
    lvtest::run("exiftool -q -overwrite_original -Rating=5 " + lvtest::q(folder / "b.jpg"));
    SessionRun third(cache);
    third.session.importPaths({folder});
    ASSERT_TRUE(third.wait());
    EXPECT_EQ(third.summary.filesRead, 1u);
    EXPECT_EQ(third.named("b.jpg")->fileInfo().values()->rating, 5);
}

TEST_F(ImportSession, RefreshingAFolderFollowsItsChanges) {
    auto cache = LVMetadataCache::open(dir / "cache.sqlite");
    SessionRun run(cache);
    std::vector<std::string> walked;
    // Records every folder the session walks, in order.
    run.session.onWalk = [&](const std::vector<std::string>& folders) {
        walked.insert(walked.end(), folders.begin(), folders.end());
    };
    run.session.importPaths({folder});
    ASSERT_TRUE(run.wait());
    EXPECT_EQ(walked, std::vector<std::string>{folder.string()});
    const LVFileRef oldB = run.named("b.jpg");
    // Keeps a.jpg's key so that, after the refresh, the test can check the cache dropped its
    // record.
    const auto removedKey = *run.named("a.jpg")->fileKey();

    // The changes are one file removed, one edited, one added and a new subfolder holding a copy.
    fs::remove(folder / "a.jpg");
    lvtest::run("exiftool -q -overwrite_original -Rating=4 " + lvtest::q(folder / "b.jpg"));
    photo("c.jpg", "40x30", 3);
    fs::create_directories(folder / "new");
    lvtest::run("cp " + lvtest::q(folder / "c.jpg") + " " + lvtest::q(folder / "new/d.jpg"));

    // Resetting the count makes wait() wait for the refresh's own finish rather than return at
    // once on the earlier one.
    run.finishes = 0;
    run.session.refreshFolders({folder.string()});
    ASSERT_TRUE(run.wait());
    // A refresh is not counted as a requested import.
    EXPECT_FALSE(run.summary.requested);
    EXPECT_FALSE(run.named("a.jpg"));
    ASSERT_TRUE(run.named("b.jpg"));
    // The edited file is replaced by a new file object, not updated in place.
    EXPECT_NE(run.named("b.jpg"), oldB);
    EXPECT_EQ(run.named("b.jpg")->fileInfo().values()->rating, 4);
    EXPECT_TRUE(run.named("c.jpg"));
    EXPECT_TRUE(run.named("d.jpg"));
    EXPECT_EQ(run.list.numberOfFiles(), 7u);  // b, c, d and the four unreadable files
    EXPECT_FALSE(cache->lookup((folder / "a.jpg").string(), removedKey));
    // The new subfolder is walked after its parent.
    EXPECT_EQ(walked.back(), (folder / "new").string());

    // Nothing changed: nothing happens to the list.
    const auto before = run.list.allFiles();
    run.finishes = 0;
    run.session.refreshFolders({folder.string()});
    ASSERT_TRUE(run.wait());
    auto after = run.list.allFiles();
    // The same file objects in any order: an unchanged folder neither replaces nor drops any
    // entry.
    EXPECT_TRUE(std::is_permutation(before.begin(), before.end(), after.begin(), after.end()));
}

TEST_F(ImportSession, CancellingFinishesAtOnceAndSilencesTheJobs) {
    // 600 copies give the import far more work than one batch, so work is left when the cancel
    // comes.
    for (int i = 0; i < 600; ++i)
        fs::copy_file(folder / "a.jpg", folder / ("copy-" + std::to_string(i) + ".jpg"));
    SessionRun run;
    std::size_t batchesAfterCancel = 0, added = 0;
    bool cancelled = false;
    // Replaces the handler SessionRun installed, so batched stays empty here. The first batch is
    // counted, then the session is cancelled from inside the callback.
    run.session.onBatch = [&](const LVImportBatch& b) {
        if (cancelled) {
            ++batchesAfterCancel;
            return;
        }
        added = b.photos.size() + b.unreadable.size();
        cancelled = true;
        run.session.cancel();
    };
    run.session.importPaths({folder});
    ASSERT_TRUE(run.wait());
    EXPECT_EQ(run.finishes, 1);
    EXPECT_TRUE(run.summary.cancelled);
    EXPECT_FALSE(run.session.isLoading());
    // Keeps pumping for half a second, so any batch or finish still queued would be delivered and
    // counted.
    lvp::MainQueue::runUntil([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_EQ(batchesAfterCancel, 0u);
    EXPECT_EQ(run.finishes, 1);
    // Only the batch that came before the cancel joined the list.
    EXPECT_EQ(run.list.numberOfFiles(), added);
}

}  // namespace
