// Copies take a photo's XMP sidecars and RAW+JPEG partner along under the matching names: with and
// without renaming, once when the partner is an item too, not at all when turned off, and with
// their conflicts and failures answered like the photo's.
#include <map>

#include "OperationsTestSupport.hpp"
#include "operations/LVDefaults.hpp"
#include "platform/foundation/UserDefaults.hpp"

using namespace lvtest;
using T = LVResolveActionType;
using Status = LVFileOperationItemResult::Status;

namespace {

class CompanionCopyTest : public FolderTest {
  protected:
    void SetUp() override {
        FolderTest::SetUp();
        // A RAW+JPEG pair with a sidecar for each file and the one they share. Copying never
        // decodes, and pairs are told by extension, so the RAW is its bytes only.
        writeText(in / "IMG_1.CR2", "raw bytes");
        writePhoto(in / "IMG_1.JPG", 40, lvp::ImageType::kJPEG);
        writeText(in / "IMG_1.CR2.xmp", "<x:xmpmeta raw/>");
        writeText(in / "IMG_1.xmp", "<x:xmpmeta shared/>");
        writeText(in / "IMG_1.JPG.xmp", "<x:xmpmeta jpeg/>");
        writePhoto(in / "IMG_2.png", 80);  // a photo with no companions
    }
    std::shared_ptr<LVCopyOperation> copy(const std::vector<fs::path>& paths,
                                          const std::vector<std::string>& names,
                                          std::shared_ptr<LVFileOperationResolver> resolver = {}) {
        manager.setResolver(std::move(resolver));
        Completion done;
        auto op = names.empty()
                      ? manager.asyncCopyFiles(records(paths), out, done.handler())
                      : manager.asyncCopyFiles(records(paths), out, names, done.handler());
        EXPECT_TRUE(done.wait());
        return op;
    }
    // Each file in `out` holds the bytes of the source it came from.
    void expectCopied(const std::map<std::string, std::string>& destinationToSource) {
        for (const auto& [destination, source] : destinationToSource) {
            SCOPED_TRACE(destination);
            EXPECT_EQ(readText(out / destination), readText(in / source));
        }
    }
};

TEST_F(CompanionCopyTest, ARawJpegXmpTripleLandsTogetherUnderTheNewNames) {
    struct Case {
        const char* what;
        std::vector<std::string> items, names;  // names empty: kept
        bool companions;
        std::map<std::string, std::string> expected;  // destination → source, all of `out`
        std::size_t companionCopies;
    };
    const std::map<std::string, std::string> renamedTriple = {
        {"Trip_001.CR2", "IMG_1.CR2"},         {"Trip_001.CR2.xmp", "IMG_1.CR2.xmp"},
        {"Trip_001.xmp", "IMG_1.xmp"},         {"Trip_001.JPG", "IMG_1.JPG"},
        {"Trip_001.JPG.xmp", "IMG_1.JPG.xmp"},
    };
    const Case cases[] = {
        {"the RAW brings its JPEG and every sidecar",
         {"IMG_1.CR2"},
         {"Trip_001.CR2"},
         true,
         renamedTriple,
         4},
        // The JPEG is an item: copied once, as an item, with its own sidecar.
        {"both listed",
         {"IMG_1.CR2", "IMG_1.JPG"},
         {"Trip_001.CR2", "Trip_001.JPG"},
         true,
         renamedTriple,
         3},
        {"listed JPEG first",
         {"IMG_1.JPG", "IMG_1.CR2"},
         {"Trip_001.JPG", "Trip_001.CR2"},
         true,
         renamedTriple,
         3},
        {"names kept",
         {"IMG_1.JPG", "IMG_2.png"},
         {},
         true,
         {{"IMG_1.JPG", "IMG_1.JPG"},
          {"IMG_1.JPG.xmp", "IMG_1.JPG.xmp"},
          {"IMG_1.xmp", "IMG_1.xmp"},
          {"IMG_1.CR2", "IMG_1.CR2"},
          {"IMG_1.CR2.xmp", "IMG_1.CR2.xmp"},
          {"IMG_2.png", "IMG_2.png"}},
         4},
        {"turned off: the photos only",
         {"IMG_1.CR2", "IMG_2.png"},
         {"Trip_001.CR2", "Trip_002.png"},
         false,
         {{"Trip_001.CR2", "IMG_1.CR2"}, {"Trip_002.png", "IMG_2.png"}},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(out);
        fs::create_directories(out);
        manager.setCopiesCompanionFiles(c.companions);
        std::vector<fs::path> items;
        for (const std::string& i : c.items) items.push_back(in / i);
        auto op = copy(items, c.names);
        std::set<std::string> expectedNames;
        for (const auto& [destination, source] : c.expected) expectedNames.insert(destination);
        EXPECT_EQ(entries(out), expectedNames);
        expectCopied(c.expected);
        for (const LVFileOperationItemResult& r : op->itemResults())
            EXPECT_EQ(r.status, Status::Succeeded);
        const auto companions = op->companionResults();
        EXPECT_EQ(companions.size(), c.companionCopies);
        for (const LVFileOperationItemResult& r : companions) {
            EXPECT_EQ(r.status, Status::Succeeded);
            EXPECT_TRUE(r.destination.parent_path() == out) << r.destination;
        }
    }
    for (const char* name : {"IMG_1.CR2", "IMG_1.JPG", "IMG_1.xmp"})  // sources untouched
        EXPECT_TRUE(fs::exists(in / name));
}

TEST_F(CompanionCopyTest, APhotoKeptUnderAnotherNameTakesItsCompanionsAlong) {
    writeText(out / "IMG_1.CR2", "already here");
    manager.setCopiesCompanionFiles(true);
    auto resolver = std::make_shared<ScriptedResolver>(std::vector{answer(T::KeepBoth)});
    auto op = copy({in / "IMG_1.CR2"}, {}, resolver);
    ASSERT_EQ(resolver->asked.size(), 1u);  // the photo only: its companions' new names are free
    EXPECT_EQ(entries(out),
              (std::set<std::string>{"IMG_1.CR2", "IMG_1 2.CR2", "IMG_1 2.CR2.xmp", "IMG_1 2.xmp",
                                     "IMG_1 2.JPG", "IMG_1 2.JPG.xmp"}));
    EXPECT_EQ(readText(out / "IMG_1.CR2"), "already here");
    EXPECT_EQ(readText(out / "IMG_1 2.xmp"), readText(in / "IMG_1.xmp"));
    EXPECT_EQ(op->itemResults().at(0).answer, T::KeepBoth);
}

// Both photos of a shot are items: when the first's name is taken and it is kept under another,
// the second follows it (and with it the sidecars), with or without new names.
TEST_F(CompanionCopyTest, TheSecondPhotoOfAShotFollowsTheFirstsKeptName) {
    const struct {
        std::vector<std::string> names;  // empty: kept
        const char* taken;
        std::set<std::string> files;
    } cases[] = {
        {{"Trip_001.JPG", "Trip_001.CR2"},
         "Trip_001.JPG",
         {"Trip_001.JPG", "Trip_001 2.JPG", "Trip_001 2.JPG.xmp", "Trip_001 2.xmp",
          "Trip_001 2.CR2", "Trip_001 2.CR2.xmp"}},
        {{},
         "IMG_1.JPG",
         {"IMG_1.JPG", "IMG_1 2.JPG", "IMG_1 2.JPG.xmp", "IMG_1 2.xmp", "IMG_1 2.CR2",
          "IMG_1 2.CR2.xmp"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.taken);
        fs::remove_all(out);
        writeText(out / c.taken, "already here");
        manager.setCopiesCompanionFiles(true);
        auto resolver = std::make_shared<ScriptedResolver>(std::vector{answer(T::KeepBoth)});
        auto op = copy({in / "IMG_1.JPG", in / "IMG_1.CR2"}, c.names, resolver);
        EXPECT_EQ(resolver->asked.size(), 1u);  // the taken name only
        EXPECT_EQ(entries(out), c.files);
        EXPECT_EQ(readText(out / (fs::path(c.taken).stem().string() + " 2.CR2")),
                  readText(in / "IMG_1.CR2"));
        EXPECT_EQ(op->itemResults().at(1).status, Status::Succeeded);
    }
}

TEST_F(CompanionCopyTest, ACompanionsConflictIsAnsweredLikeAPhotos) {
    struct Case {
        LVResolveAction answer;
        std::set<std::string> files;  // in `out` afterwards
        std::string shared;           // out/Trip_001.xmp afterwards
        Status status;
    };
    const std::string copied = "<x:xmpmeta shared/>";
    const Case cases[] = {
        {answer(T::Skip), {"Trip_001.png", "Trip_001.xmp"}, "old", Status::Failed},
        {answer(T::Replace), {"Trip_001.png", "Trip_001.xmp"}, copied, Status::Succeeded},
        {answer(T::KeepBoth),
         {"Trip_001.png", "Trip_001.xmp", "Trip_001 2.xmp"},
         "old",
         Status::Succeeded},
    };
    // A PNG with a sidecar: no partner, so exactly one companion.
    writePhoto(in / "IMG_3.png", 120);
    writeText(in / "IMG_3.xmp", copied);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer.actionType));
        fs::remove_all(out);
        writeText(out / "Trip_001.xmp", "old");
        auto resolver = std::make_shared<ScriptedResolver>(std::vector{c.answer});
        auto op = copy({in / "IMG_3.png"}, {"Trip_001.png"}, resolver);
        ASSERT_EQ(resolver->asked.size(), 1u);
        EXPECT_EQ(resolver->asked[0].kind, LVFailureKind::AlreadyExists);
        EXPECT_EQ(resolver->asked[0].messageText, "“IMG_3.xmp” couldn’t be copied to “out”.");
        EXPECT_EQ(entries(out), c.files);
        EXPECT_EQ(readText(out / "Trip_001.xmp"), c.shared);
        const auto companions = op->companionResults();
        ASSERT_EQ(companions.size(), 1u);
        const LVFileOperationItemResult& r = companions[0];
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.answer, c.answer.actionType);
        EXPECT_EQ(r.file->filePath(), (in / "IMG_3.xmp").string());
        // The photo is copied whatever became of its sidecar, and keeps no answer of its own.
        EXPECT_EQ(op->itemResults().at(0).status, Status::Succeeded);
        EXPECT_EQ(op->itemResults().at(0).answer, T::Undecided);
    }
}

TEST_F(CompanionCopyTest, ACompanionThatCannotBeWrittenFailsThroughTheResolver) {
    // A folder where the sidecar's copy should go: asked about as taken, then "Replace" cannot
    // put a file over a folder, which is asked about again as an unhandled failure.
    writePhoto(in / "IMG_3.png", 120);
    writeText(in / "IMG_3.xmp", "<x:xmpmeta/>");
    fs::create_directories(out / "Trip_001.xmp");
    auto resolver =
        std::make_shared<ScriptedResolver>(std::vector{answer(T::Replace), answer(T::Skip)});
    auto op = copy({in / "IMG_3.png"}, {"Trip_001.png"}, resolver);
    ASSERT_EQ(resolver->asked.size(), 2u);
    EXPECT_EQ(resolver->asked[1].kind, LVFailureKind::Unhandled);
    const auto companions = op->companionResults();
    ASSERT_EQ(companions.size(), 1u);
    const LVFileOperationItemResult& r = companions[0];
    EXPECT_EQ(r.status, Status::Failed);
    EXPECT_EQ(r.answer, T::Skip);
    EXPECT_FALSE(r.error.domain.empty());
    EXPECT_TRUE(fs::is_directory(out / "Trip_001.xmp"));
    EXPECT_EQ(readText(out / "Trip_001.png"), readText(in / "IMG_3.png"));
}

TEST(CopyCompanionFilesDefault, OnUnlessTheUserTurnedItOff) {
    const fs::path dir = scratchDir();
    lvp::UserDefaults store(dir / "settings.plist");
    LVDefaults::registerDefaults(store);
    LVDefaults defaults(store);
    EXPECT_TRUE(defaults.copyCompanionFiles());
    EXPECT_FALSE(defaults.set(LVDefaultsKey::kCopyCompanionFiles, lvp::Value("no")));
    EXPECT_TRUE(defaults.set(LVDefaultsKey::kCopyCompanionFiles, lvp::Value(false)));
    EXPECT_FALSE(defaults.copyCompanionFiles());
    EXPECT_TRUE(LVFileManager().copiesCompanionFiles());
}

}  // namespace
