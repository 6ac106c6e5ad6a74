// The copy journal and undo: a copy is recorded with its companions, undo puts the destination
// folder back as it was, keeps what changed since and what the copy replaced, takes the copies one
// after another, and a damaged record is set aside without stopping anything.
#include <unistd.h>

#include <map>

#include "OperationsTestSupport.hpp"
#include "operations/LVCopyJournal.hpp"
#include "platform/foundation/FileUtilities.hpp"
#include "platform/value/PropertyList.hpp"
#include "util/Checksum.hpp"

using namespace lvtest;
using T = LVResolveActionType;

namespace {

// Every file and folder below `root` with the contents of the files.
std::map<std::string, std::string> listing(const fs::path& root) {
    // Each entry is keyed by its path relative to `root`, so comparing two listings of the same
    // folder catches any added or removed entry and any change of contents or link target.
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string name = e.path().lexically_relative(root).string();
        // The symlink test comes first because `is_directory` and `readText` follow links. Without
        // it, a link would show up as its target's folder or bytes instead of as a link.
        out[name] = e.is_symlink()     ? "link → " + fs::read_symlink(e.path()).string()
                    : e.is_directory() ? "folder"
                                       : readText(e.path());
    }
    return out;
}

// Each test gets a fresh journal in `dir/data/Journal`. The journal is attached to the manager, so
// every copy run through `copy` is recorded there.
class JournalTest : public FolderTest {
  protected:
    void SetUp() override {
        FolderTest::SetUp();
        journal = std::make_shared<LVCopyJournal>(dir / "data" / "Journal");
        manager.setCopyJournal(journal);
    }
    // Installs a scripted resolver that gives `answers` in order, then runs the copy. With no
    // `names` the sources keep their own names. It waits for the end, and the operation is
    // returned even when waiting fails, so the test goes on and only records the failure.
    std::shared_ptr<LVCopyOperation> copy(const std::vector<fs::path>& paths,
                                          const fs::path& folder,
                                          const std::vector<std::string>& names = {},
                                          std::vector<LVResolveAction> answers = {}) {
        manager.setResolver(std::make_shared<ScriptedResolver>(std::move(answers)));
        Completion done;
        auto op = names.empty()
                      ? manager.asyncCopyFiles(records(paths), folder, done.handler())
                      : manager.asyncCopyFiles(records(paths), folder, names, done.handler());
        EXPECT_TRUE(done.wait());
        return op;
    }
    // The shade changes the image that is written, so callers pass a different shade for each
    // photo they need as a separate source.
    fs::path photo(const std::string& name, std::uint8_t shade) {
        writePhoto(in / name, shade);
        return in / name;
    }
    std::shared_ptr<LVCopyJournal> journal;
};

// `IMG_1.CR2` has a JPEG and an XMP with the same stem beside it, and these go along with it as
// companions. The listing is taken before the copy so undo can be compared against it exactly.
TEST_F(JournalTest, UndoAfterACopyRestoresTheDestinationFolderExactly) {
    writeText(out / "earlier.txt", "was here before");
    writeText(out / "sub" / "deeper.txt", "also before");
    writeText(in / "IMG_1.CR2", "raw bytes");
    writePhoto(in / "IMG_1.JPG", 40, lvp::ImageType::kJPEG);
    writeText(in / "IMG_1.xmp", "<x:xmpmeta/>");
    const fs::path png = photo("IMG_2.png", 80);
    const auto before = listing(out);

    // Only two sources are named, yet the companions arrive under the new stem `Trip_001`, not
    // under `IMG_1`.
    auto op = copy({in / "IMG_1.CR2", png}, out, {"Trip_001.CR2", "Trip_002.png"});
    EXPECT_EQ(entries(out),
              (std::set<std::string>{"earlier.txt", "sub", "Trip_001.CR2", "Trip_001.xmp",
                                     "Trip_001.JPG", "Trip_002.png"}));

    std::optional<LVCopyJournalOperation> last = journal->lastOperation();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->identifier, op->journalIdentifier());
    EXPECT_EQ(last->folder, out);
    // The map is keyed by destination file name, so the check below does not depend on the order
    // of the recorded entries.
    std::map<std::string, std::pair<fs::path, bool>> recorded;  // destination → source, companion
    for (const LVCopyJournalEntry& e : last->files) {
        SCOPED_TRACE(e.destination);
        recorded[e.destination.filename().string()] = {e.source, e.companion};
        EXPECT_FALSE(e.replaced);
        // Size and an XXH64 of the source bytes are what undo later compares against the copy to
        // decide whether the copy is still the one it wrote.
        EXPECT_EQ(e.size, fs::file_size(e.source));
        lv::Xxh64 hash;
        hash.update(readText(e.source));
        EXPECT_EQ(e.checksum, hash.value());
    }
    EXPECT_EQ(recorded, (std::map<std::string, std::pair<fs::path, bool>>{
                            {"Trip_001.CR2", {in / "IMG_1.CR2", false}},
                            {"Trip_001.xmp", {in / "IMG_1.xmp", true}},
                            {"Trip_001.JPG", {in / "IMG_1.JPG", true}},
                            {"Trip_002.png", {png, false}}}));

    LVUndoReport report;
    // `undoLast` returns true here because every copy could be removed and nothing had to be kept.
    EXPECT_TRUE(journal->undoLast(report));
    EXPECT_EQ(listing(out), before);
    EXPECT_EQ(report.removedFiles.size(), 4u);
    EXPECT_TRUE(report.kept.empty());
    EXPECT_TRUE(report.warnings.empty());
    ASSERT_TRUE(report.operation);
    EXPECT_TRUE(report.operation->isUndone());
    // An undone operation stays in `operations()` marked as undone, but `lastOperation` no longer
    // returns it.
    EXPECT_FALSE(journal->lastOperation());
    EXPECT_TRUE(journal->operations().at(0).isUndone());  // kept, marked
    // Undo removes only the destination side; every source, companions included, is still there.
    for (const char* name : {"IMG_1.CR2", "IMG_1.JPG", "IMG_1.xmp", "IMG_2.png"})
        EXPECT_TRUE(fs::exists(in / name)) << name;
}

TEST_F(JournalTest, UndoKeepsACopyThatChangedSinceAndSaysSo) {
    // Each case changes one copy after it was made. `expected` is the result undo must give: the
    // copy is kept, removed, or already gone.
    struct Case {
        const char* name;
        std::function<void(const fs::path& copy, const fs::path& source)> change;
        enum { Kept, Removed, Gone } expected;
    };
    const Case cases[] = {
        {"rewritten.png",  // same size, other bytes: only the checksum tells
         [](const fs::path& copy, const fs::path&) {
             std::string bytes = readText(copy);
             // Flipping the lowest bit of the last byte keeps the size the same, so only the
             // checksum can show the change.
             bytes.back() ^= 1;
             writeText(copy, bytes);
         },
         Case::Kept},
        {"appended.png",
         [](const fs::path& copy, const fs::path&) {
             std::ofstream(copy, std::ios::app) << "more";
         },
         Case::Kept},
        {"linked.png",  // a link to identical bytes is not the file the copy wrote
         [](const fs::path& copy, const fs::path& source) {
             // The copy is replaced by a link to its own source. Reading through the link gives
             // the same bytes, yet undo must not treat it as the file the copy wrote.
             fs::remove(copy);
             fs::create_symlink(source, copy);
         },
         Case::Kept},
        {"removed.png", [](const fs::path& copy, const fs::path&) { fs::remove(copy); },
         Case::Gone},
        {"untouched.png", [](const fs::path&, const fs::path&) {}, Case::Removed},
    };
    std::vector<fs::path> sources;
    std::uint8_t shade = 0;
    // The shades come out as 30, 60, 90, 120 and 150: a distinct photo per case, all within
    // `uint8_t`.
    for (const Case& c : cases) sources.push_back(photo(c.name, shade += 30));
    copy(sources, out);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        cases[i].change(out / cases[i].name, sources[i]);
    // This snapshot of the changed folder lets the check below prove that a kept file was not
    // touched at all.
    const auto changed = listing(out);

    LVUndoReport report;
    // The result is false because some copies had to be kept.
    EXPECT_FALSE(journal->undoLast(report));
    std::map<fs::path, std::string> kept;
    for (const LVUndoReport::Item& k : report.kept) kept[k.path] = k.reason;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path p = out / c.name;
        const bool isKept = kept.count(p) > 0;
        EXPECT_EQ(isKept, c.expected == Case::Kept);
        if (isKept) {
            EXPECT_EQ(kept[p], "changed since the copy, kept");
            EXPECT_EQ(listing(out).at(c.name), changed.at(c.name));  // left exactly as it was
        }
        EXPECT_EQ(std::count(report.removedFiles.begin(), report.removedFiles.end(), p),
                  c.expected == Case::Removed ? 1 : 0);
        // `symlink_status` does not follow links, so the link left by the `linked` case counts as
        // existing here.
        EXPECT_EQ(fs::exists(fs::symlink_status(p)), c.expected == Case::Kept);
    }
    // A copy that was already gone is listed as missing, not as removed.
    ASSERT_EQ(report.missing.size(), 1u);
    EXPECT_EQ(report.missing[0].path, out / "removed.png");
    EXPECT_FALSE(journal->lastOperation());  // marked undone all the same
}

// `a.png` is already in `out`, and the single Replace answer settles that conflict. `b.png` has no
// conflict.
TEST_F(JournalTest, UndoNeverRemovesAFileTheCopyReplaced) {
    writeText(out / "a.png", "the user's own file");
    const fs::path a = photo("a.png", 10), b = photo("b.png", 20);
    copy({a, b}, out, {}, {answer(T::Replace)});
    EXPECT_EQ(readText(out / "a.png"), readText(a));
    std::optional<LVCopyJournalOperation> last = journal->lastOperation();
    ASSERT_TRUE(last);
    ASSERT_EQ(last->files.size(), 2u);
    EXPECT_TRUE(last->files[0].replaced);
    EXPECT_FALSE(last->files[1].replaced);

    LVUndoReport report;
    // The replaced file is the one the copy wrote over, so undo keeps it instead of deleting it
    // and reports that it did not fully undo.
    EXPECT_FALSE(journal->undoLast(report));
    EXPECT_EQ(entries(out), std::set<std::string>{"a.png"});
    EXPECT_EQ(readText(out / "a.png"), readText(a));
    ASSERT_EQ(report.kept.size(), 1u);
    EXPECT_EQ(report.kept[0].path, out / "a.png");
    EXPECT_EQ(report.kept[0].reason, "existed before the copy, which replaced it; kept");
    EXPECT_EQ(report.removedFiles, std::vector<fs::path>{out / "b.png"});
}

// Three copies go to two folders. Undo always takes the newest remaining operation, whichever
// folder that operation wrote into.
TEST_F(JournalTest, EachUndoTakesTheCopyBeforeThePreviousOne) {
    const fs::path a = photo("a.png", 10), b = photo("b.png", 20), c = photo("c.png", 30);
    const fs::path other = dir / "other";
    fs::create_directories(other);
    copy({a}, out);
    copy({b}, other);
    copy({c}, out);
    ASSERT_EQ(journal->operations().size(), 3u);

    // Each step names the one file that undo removes and what `out` holds afterwards.
    const std::vector<std::pair<fs::path, std::set<std::string>>> steps = {
        {out / "c.png", {"a.png"}},
        {other / "b.png", {"a.png"}},
        {out / "a.png", {}},
    };
    for (const auto& [removed, left] : steps) {
        SCOPED_TRACE(removed);
        LVUndoReport report;
        EXPECT_TRUE(journal->undoLast(report));
        EXPECT_EQ(report.removedFiles, std::vector<fs::path>{removed});
        EXPECT_EQ(entries(out), left);
    }
    EXPECT_TRUE(entries(other).empty());
    LVUndoReport nothing;
    // With every operation undone, `undoLast` does nothing: it returns false and leaves the report
    // empty.
    EXPECT_FALSE(journal->undoLast(nothing));
    EXPECT_FALSE(nothing.operation);
    EXPECT_TRUE(nothing.removedFiles.empty());
}

TEST_F(JournalTest, FoldersMadeForTheCopyAreRemovedOnlyWhenEmpty) {
    const fs::path a = photo("a.png", 10);
    // The first pass leaves the folders empty for the undo. The second pass puts a file of its own
    // inside `inner` before the undo.
    for (bool foreign : {false, true}) {
        SCOPED_TRACE(foreign);
        const fs::path made = out / "made", inner = made / "inner";
        fs::create_directories(inner);
        auto op = copy({a}, inner);
        // The folders are attached to the recorded operation through its identifier, as if the
        // copy had created them.
        ASSERT_TRUE(journal->addCreatedFolders(op->journalIdentifier(), {made, inner}));
        if (foreign) writeText(inner / "mine.txt", "not the copy's");
        LVUndoReport report;
        // Undo counts as complete only when both folders could go. A foreign file makes it keep
        // them and return false.
        EXPECT_EQ(journal->undoLast(report), !foreign);
        EXPECT_FALSE(fs::exists(inner / "a.png"));
        if (foreign) {
            EXPECT_EQ(readText(inner / "mine.txt"), "not the copy's");
            ASSERT_EQ(report.kept.size(), 2u);
            // Folders are handled innermost first. `made` is kept as well because `inner` is still
            // inside it.
            EXPECT_EQ(report.kept[0].path, inner);  // innermost first
            EXPECT_EQ(report.kept[0].reason, "not empty, kept");
            EXPECT_EQ(report.kept[1].path, made);
        } else {
            EXPECT_EQ(report.removedFolders, (std::vector<fs::path>{inner, made}));
            EXPECT_TRUE(entries(out).empty());
        }
        // Clears this pass's folders so the next pass starts from the same empty `out`. The first
        // pass's record is already marked undone.
        fs::remove_all(made);
    }
}

TEST_F(JournalTest, UndoOfAMirroredTreeRemovesTheFoldersTheCopyMade) {
    writeText(out / "kept" / "earlier.txt", "was here before");
    const auto before = listing(out);
    const fs::path a = photo("a.png", 10);
    writePhoto(in / "trip" / "day1" / "b.png", 20);
    writePhoto(in / "kept" / "c.png", 30);
    // The base folders are set only for this copy. With them set, each source's path below `in` is
    // rebuilt below `out`. They are cleared again so later copies keep flat names.
    manager.setSourceBaseFolders({in});
    copy({a, in / "trip" / "day1" / "b.png", in / "kept" / "c.png"}, out);
    manager.setSourceBaseFolders({});
    ASSERT_TRUE(fs::exists(out / "trip" / "day1" / "b.png"));

    LVUndoReport report;
    EXPECT_TRUE(journal->undoLast(report));
    // "kept" was there before the copy: it stays, with what it held.
    EXPECT_EQ(listing(out), before);
    // `trip/day1` and `trip` were made by the copy and are removed, deepest first.
    EXPECT_EQ(report.removedFolders, (std::vector<fs::path>{out / "trip" / "day1", out / "trip"}));
}

// A mirrored copy into an output folder made for it records the tree's folders while copying and
// the output folder afterwards; undo still removes them all, deepest first.
TEST_F(JournalTest, FoldersRecordedInAnyOrderAreRemovedDeepestFirst) {
    // `new` exists before the copy and is registered only after it, later than the `trip` folder
    // the copy recorded while running.
    const fs::path made = out / "new";
    fs::create_directories(made);
    writePhoto(in / "trip" / "b.png", 20);
    manager.setSourceBaseFolders({in});
    auto op = copy({in / "trip" / "b.png"}, made);
    manager.setSourceBaseFolders({});
    ASSERT_TRUE(fs::exists(made / "trip" / "b.png"));
    ASSERT_TRUE(journal->addCreatedFolders(op->journalIdentifier(), {made}));

    LVUndoReport report;
    EXPECT_TRUE(journal->undoLast(report));
    EXPECT_TRUE(report.kept.empty());
    // Removal follows depth, not the order of registration: `new/trip` goes before `new`.
    EXPECT_EQ(report.removedFolders, (std::vector<fs::path>{made / "trip", made}));
    EXPECT_FALSE(fs::exists(made));
}

TEST_F(JournalTest, ANameThatIsNotUtf8IsRecordedAndUndone) {
    // Linux names are bytes; a property-list string must be UTF-8.
    const fs::path odd = photo("caf\xe9.png", 10), plain = photo("plain.png", 20);
    copy({odd, plain}, out);
    std::optional<LVCopyJournalOperation> last = journal->lastOperation();
    ASSERT_TRUE(last);
    ASSERT_EQ(last->files.size(), 2u);
    // Source and destination come back byte for byte as they were recorded, which lets undo find
    // and remove the file.
    EXPECT_EQ(last->files[0].source, odd);
    EXPECT_EQ(last->files[0].destination, out / "caf\xe9.png");
    LVUndoReport report;
    EXPECT_TRUE(journal->undoLast(report));
    EXPECT_TRUE(entries(out).empty());
}

TEST_F(JournalTest, ACopyThatCouldNotBeCheckedWhenWrittenIsKept) {
    // What the copy records when it cannot read back what it wrote: the size, no checksum.
    writeText(out / "a.png", "bytes");
    LVCopyJournalOperation op;
    op.folder = out;
    // The entry is built by hand: size 5 matches the five bytes written, there is no checksum, and
    // both flags are false.
    op.files.push_back({in / "a.png", out / "a.png", 5, std::nullopt, false, false});
    ASSERT_TRUE(journal->record(op));
    LVUndoReport report;
    // Without a checksum undo cannot tell whether the file is the copy's, so it keeps the file and
    // returns false.
    EXPECT_FALSE(journal->undoLast(report));
    ASSERT_EQ(report.kept.size(), 1u);
    EXPECT_EQ(report.kept[0].reason, "could not be checked when copied, kept");
    EXPECT_EQ(readText(out / "a.png"), "bytes");
}

TEST_F(JournalTest, ACopyThatWroteNothingIsNotRecorded) {
    const fs::path a = photo("a.png", 10);
    // The destination folder is the source's own folder, so source and destination are the same
    // file.
    copy({a}, in);  // onto itself: nothing is written
    writeText(out / "a.png", "taken");
    // The only conflict is answered with Skip, so this copy writes nothing either.
    copy({a}, out, {}, {answer(T::Skip)});
    // Neither copy wrote anything, so neither left a record in the journal.
    EXPECT_TRUE(journal->operations().empty());
    EXPECT_EQ(readText(out / "a.png"), "taken");
}

TEST_F(JournalTest, ADamagedRecordIsSetAsideAndNeverStopsUndo) {
    const fs::path a = photo("a.png", 10);
    copy({a}, out);
    // The damaged records below are all built from this real record's dictionary, each with one
    // change.
    const LVCopyJournalOperation good = journal->lastOperation().value();
    const lvp::Dictionary valid = good.dictionaryRepresentation();
    // Returns the valid record with one top-level key replaced.
    auto with = [&](std::string_view key, lvp::Value v) {
        lvp::Dictionary d = valid;
        d.set(key, std::move(v));
        return lvp::Value(d);
    };
    // Replaces one key in the record's first file, then puts a one-file `Files` list back into the
    // record. This relies on the copy of `a` having recorded exactly one file.
    auto withFile = [&](std::string_view key, lvp::Value v) {
        lvp::Dictionary file = *valid.find("Files")->array()->at(0).dictionary();
        file.set(key, std::move(v));
        return with("Files", lvp::Value(lvp::Array{lvp::Value(file)}));
    };
    // Named to sort after (newer than) the good record, so each is met first.
    const std::vector<std::pair<std::string, std::optional<lvp::Value>>> damaged = {
        {"not a property list", std::nullopt},
        {"a list", lvp::Value(lvp::Array{})},
        {"no date", with("Date", lvp::Value("yesterday"))},
        {"files not a list", with("Files", lvp::Value("a.png"))},
        {"relative destination", withFile("Destination", lvp::Value("a.png"))},
        {"negative size", withFile("Size", lvp::Value(-1))},
        {"bad checksum", withFile("Checksum", lvp::Value("not hex at all!!"))},
        {"relative created folder",
         with("CreatedFolders", lvp::Value(lvp::Array{lvp::Value("made")}))},
    };
    int n = 0;
    for (const auto& [what, value] : damaged) {
        // Index `n` runs from 0 to 7, a single digit, so these names sort in index order and after
        // the good record's name.
        const fs::path file =
            journal->folder() / ("99990101T00000" + std::to_string(n++) + ".plist");
        // A missing value stands for a file that is not a property list at all; raw bytes are
        // written instead.
        if (value)
            ASSERT_TRUE(lvp::PropertyList::writeFile(*value, file, lvp::PropertyListFormat::Xml));
        else
            writeText(file, "\x01\x02 certainly not <plist>");
    }

    std::vector<std::string> warnings;
    // Reading the journal renames each damaged file and adds a warning. It still returns the good
    // record beneath them.
    std::optional<LVCopyJournalOperation> last = journal->lastOperation(&warnings);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->identifier, good.identifier);
    EXPECT_EQ(warnings.size(), damaged.size());
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE(damaged[i].first);
        const std::string stem = "99990101T00000" + std::to_string(i);
        EXPECT_FALSE(fs::exists(journal->folder() / (stem + ".plist")));
        EXPECT_TRUE(fs::exists(journal->folder() / (stem + ".corrupt.plist")));
        // The warning has to give the new `.corrupt.plist` name so the file can be found.
        const std::string said = "set aside as “" + stem + ".corrupt.plist”";
        EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                                [&](const std::string& w) { return w.find(said) != w.npos; }),
                  1);
    }
    // Set aside once: the next look finds only the good record.
    warnings.clear();
    // The renamed files are not read again, so a second look gives one operation and no warnings.
    EXPECT_EQ(journal->operations(0, &warnings).size(), 1u);
    EXPECT_TRUE(warnings.empty());
    LVUndoReport report;
    // The damaged records do not block undo of the good one.
    EXPECT_TRUE(journal->undoLast(report));
    EXPECT_TRUE(entries(out).empty());
}

TEST_F(JournalTest, OnlyTheNewestRecordsAreKept) {
    LVCopyJournalOperation op;
    op.folder = out;
    // Size 1 and checksum 0 are never checked here: only the identifiers matter.
    op.files.push_back({in / "a.png", out / "a.png", 1, 0, false, false});
    std::vector<std::string> identifiers;
    for (std::size_t i = 0; i < LVCopyJournal::kKeptOperations + 2; ++i) {
        // Each round records a fresh copy of the same template, and the identifier that `record`
        // fills in is read back from that copy.
        LVCopyJournalOperation next = op;
        ASSERT_TRUE(journal->record(next));
        identifiers.push_back(next.identifier);
    }
    std::vector<LVCopyJournalOperation> kept = journal->operations();
    ASSERT_EQ(kept.size(), LVCopyJournal::kKeptOperations);
    // `operations()` lists the newest first. With two more records than the limit, the two oldest
    // (indices 0 and 1) are dropped, so the oldest kept is `identifiers[2]`.
    EXPECT_EQ(kept.front().identifier, identifiers.back());
    EXPECT_EQ(kept.back().identifier, identifiers[2]);
}

TEST(FileChecksum, TheBytesOfARegularFileAndNothingElse) {
    const fs::path dir = scratchDir();
    // The length is given explicitly so the embedded NUL and the bytes after it are written.
    writeText(dir / "a.bin", std::string("some\0bytes", 10));
    lv::Xxh64 hash;
    hash.update(std::string_view("some\0bytes", 10));
    std::optional<lv::FileChecksum> sum = lv::fileChecksum(dir / "a.bin");
    ASSERT_TRUE(sum);
    EXPECT_EQ(sum->size, 10u);
    EXPECT_EQ(sum->checksum, hash.value());

    // The link points to a regular file, yet it is refused, just as a folder and a missing path
    // are.
    fs::create_symlink(dir / "a.bin", dir / "link");
    fs::create_directories(dir / "folder");
    for (const char* name : {"link", "folder", "missing"}) {
        SCOPED_TRACE(name);
        LVError error;
        EXPECT_FALSE(lv::fileChecksum(dir / name, &error));
        EXPECT_EQ(error.domain, lvp::kFileErrorDomain);
        // Each error description has to name the path that failed.
        EXPECT_NE(error.description.find(name), std::string::npos) << error.description;
    }
}

}  // namespace
