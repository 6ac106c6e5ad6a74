// Where copies and conversions go: mirrored folder trees (names unique per folder), the further
// outputs of a converter, and which photos were converted losslessly.
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "OperationsTestSupport.hpp"
#include "convert/LVBitmapConverter.hpp"
#include "convert/stages/LVConvertRotate.hpp"
#include "operations/LVConversionReport.hpp"
#include "operations/LVPolicyResolver.hpp"

using namespace lvtest;
using T = LVResolveActionType;
using Status = LVFileOperationItemResult::Status;

namespace {

// Every file below `dir`, as paths relative to it.
std::set<std::string> tree(const fs::path& dir) {
    std::set<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) files.insert(fs::relative(e.path(), dir).string());
    return files;
}

class OutputTree : public FolderTest {
  protected:
    void SetUp() override {
        FolderTest::SetUp();
        converter.setShouldAutorotate(true);
        converter.setAlphaColor(lvp::Color::rgb(1, 1, 1, 1));
        converter.setImageFormat(LVImageFormatPNG);
    }
    std::shared_ptr<LVFileOperation> run(bool convert, const std::vector<fs::path>& paths,
                                         std::shared_ptr<LVFileOperationResolver> resolver) {
        manager.setResolver(std::move(resolver));
        fs::create_directories(out);  // as the command line makes it; the folders below are ours
        Completion done;
        std::shared_ptr<LVFileOperation> op;
        if (convert)
            op = manager.asyncConvertFiles(records(paths), out, converter, done.handler());
        else
            op = manager.asyncCopyFiles(records(paths), out, done.handler());
        EXPECT_TRUE(done.wait());
        return op;
    }
    LVBitmapConverter converter;
};

TEST_F(OutputTree, ThreeLevelsAreMirroredWithNamesUniquePerFolder) {
    // One name in every folder of the tree, a second name in one of them, and a photo from
    // outside the tree.
    const std::vector<fs::path> photos = {in / "x.png",         in / "a" / "x.png",
                                          in / "a/b" / "x.png", in / "a/b/c" / "x.png",
                                          in / "a" / "y.png",   dir / "loose.png"};
    for (std::size_t i = 0; i < photos.size(); ++i)
        writePhoto(photos[i], static_cast<std::uint8_t>(i * 30));
    const std::set<std::string> expected = {"x.png",       "a/x.png", "a/b/x.png",
                                            "a/b/c/x.png", "a/y.png", "loose.png"};
    const struct {
        const char* name;
        bool convert;
    } cases[] = {{"copy", false}, {"convert", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(out);
        manager.setSourceBaseFolders({in});
        auto resolver = std::make_shared<ScriptedResolver>(std::vector{answer(T::KeepBoth)});
        auto op = run(c.convert, photos, resolver);
        EXPECT_TRUE(resolver->asked.empty());  // one "x.png" per folder is no clash
        EXPECT_EQ(tree(out), expected);
        const auto results = op->itemResults();
        ASSERT_EQ(results.size(), photos.size());
        EXPECT_EQ(results[3].destination, out / "a/b/c/x.png");

        // Two items of one folder wanting one name still meet (here the same photo twice): the
        // second is asked about.
        fs::remove_all(out);
        run(c.convert, {in / "a" / "y.png", in / "a/b/c" / "x.png", in / "a/y.png"}, resolver);
        ASSERT_EQ(resolver->asked.size(), 1u);
        EXPECT_EQ(resolver->asked[0].error.description, "“y.png” already exists.");
        EXPECT_EQ(tree(out), (std::set<std::string>{"a/y.png", "a/y 2.png", "a/b/c/x.png"}));
    }
    // Without base folders everything goes into the folder itself, as before.
    fs::remove_all(out);
    manager.setSourceBaseFolders({});
    fs::create_directories(out);
    run(false, {photos[3], photos[5]}, nullptr);
    EXPECT_EQ(tree(out), (std::set<std::string>{"x.png", "loose.png"}));
}

TEST_F(OutputTree, TheDeepestBaseFolderDecides) {
    manager.setSourceBaseFolders({in, in / "a/b/"});
    EXPECT_EQ(manager.relativeFolderFor(in / "a/b/c/x.png"), fs::path("c"));
    EXPECT_EQ(manager.relativeFolderFor(in / "a/x.png"), fs::path("a"));
    EXPECT_EQ(manager.relativeFolderFor(in / "a/b/x.png"), fs::path());
    EXPECT_EQ(manager.relativeFolderFor(dir / "inside/x.png"), fs::path());  // "in" is no prefix
}

TEST_F(OutputTree, FurtherOutputsGoToTheirSubfoldersBelowTheMirroredTree) {
    writePhoto(in / "a/b" / "x.png", 40);
    writePhoto(in / "top.png", 80);
    LVConvertOutput web;
    web.settings.format = LVImageFormatJPEG;
    web.subfolder = "web";
    web.suffix = "-small";
    LVConvertOutput print;
    print.settings.format = LVImageFormatTIFF;
    print.settings.colorDepth = LVColorDepth16;
    print.subfolder = "print/tiff";
    converter.setAdditionalOutputs({web, print});
    manager.setSourceBaseFolders({in});
    // A dead run's temporary file in a further output's folder goes too.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    const fs::path dead = out / "web" / (".lumivorant-" + std::to_string(child) + "-00ff.tmp");
    writeText(dead, "");
    auto op = run(true, {in / "a/b" / "x.png", in / "top.png"}, nullptr);
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_EQ(tree(out), (std::set<std::string>{"a/b/x.png", "top.png", "web/a/b/x-small.jpg",
                                                "web/top-small.jpg", "print/tiff/a/b/x.tiff",
                                                "print/tiff/top.tiff"}));
    for (const auto& r : op->itemResults()) EXPECT_EQ(r.status, Status::Succeeded);

    // A further output's name taken fails the photo (with "Skip") but leaves the other files
    // whole; "Keep Both" writes beside it.
    for (T given : {T::Skip, T::KeepBoth}) {
        SCOPED_TRACE(static_cast<int>(given));
        fs::remove_all(out);
        writeText(out / "web/top-small.jpg", "keep me");
        auto resolver = std::make_shared<ScriptedResolver>(std::vector{answer(given)});
        auto second = run(true, {in / "top.png"}, resolver);
        ASSERT_EQ(resolver->asked.size(), 1u);
        EXPECT_EQ(resolver->asked[0].error.description, "“top-small.jpg” already exists.");
        EXPECT_EQ(readText(out / "web/top-small.jpg"), "keep me");
        EXPECT_EQ(second->itemResults()[0].status,
                  given == T::Skip ? Status::Failed : Status::Succeeded);
        EXPECT_EQ(fs::exists(out / "web/top-small 2.jpg"), given == T::KeepBoth);
        EXPECT_TRUE(fs::exists(out / "print/tiff/top.tiff"));
        EXPECT_EQ(entries(out / "web").size(), given == T::Skip ? 1u : 2u);  // no temporary left
    }
}

TEST_F(OutputTree, LosslessConversionsAreMarked) {
    // A JPEG turned by a quarter is rearranged, not decoded; a PNG has to be decoded.
    fs::create_directories(in);
    lvp::PixelBuffer buffer = lvp::PixelBuffer::allocate(32, 16, 24, true);
    std::memset(buffer.view().data, 120, buffer.view().rowBytes * 16);
    lvp::ImageFormat format;
    format.bitsPerComponent = 8;
    format.bitsPerPixel = 24;
    format.colorSpace = lvp::ColorSpace::sRGB();
    ASSERT_TRUE(lvp::ImageDestination::write(in / "a.jpg", lvp::ImageType::kJPEG, buffer.view(),
                                             format, {}));
    writePhoto(in / "b.png", 60);
    auto rotate = std::make_shared<LVConvertRotate>();
    rotate->setRotate(1);
    converter.addStage(rotate);
    converter.setImageFormat(LVImageFormatJPEG);
    fs::create_directories(out);
    auto op = run(true, {in / "a.jpg", in / "b.png"}, nullptr);
    const auto results = op->itemResults();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].status, Status::Succeeded);
    EXPECT_TRUE(results[0].lossless);
    EXPECT_EQ(results[1].status, Status::Succeeded);
    EXPECT_FALSE(results[1].lossless);
    // A failed item never counts as lossless, though its conversion would have been.
    auto again =
        run(true, {in / "a.jpg"}, std::make_shared<LVPolicyResolver>(LVConflictPolicy::Fail));
    EXPECT_EQ(again->itemResults()[0].status, Status::Failed);
    EXPECT_FALSE(again->itemResults()[0].lossless);
}

TEST(ConversionReportLossless, TheSummarySaysHowManyWereLossless) {
    const struct {
        std::size_t converted, lossless;
        const char* message;
    } cases[] = {
        {1, 1, "1 photo was converted losslessly."},
        {3, 2, "3 photos were converted (2 lossless)."},
        {2, 0, "2 photos were converted."},
        {2, 5, "2 photos were converted (2 lossless)."},  // never more than were converted
    };
    for (const auto& c : cases) {
        const LVConversionReport r =
            LVConversionReport::make(c.converted, "Out", true, true, false, c.lossless);
        EXPECT_EQ(r.messageText, c.message);
        EXPECT_LE(r.losslessCount, r.convertedCount);
    }
}

}  // namespace
