// Tests of batch conversion: file collection, conflict policies under parallel jobs, temporary
// files, and reading stages files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "convert/LVBatchConversion.hpp"
#include "convert/LVBitmapConverter.hpp"
#include "platform/color/ColorSpace.hpp"
#include "platform/dispatch/ConcurrentApply.hpp"
#include "platform/imageio/ImageDestination.hpp"
#include "platform/value/PropertyList.hpp"

namespace fs = std::filesystem;

namespace {

fs::path scratch(const std::string& name) {
    fs::path dir =
        fs::path(::testing::TempDir()) / ("lv-batch-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

void writePhoto(const fs::path& path) {
    lvp::PixelBuffer buffer = lvp::PixelBuffer::allocate(12, 8, 24, true);
    lvp::ImageFormat format;
    format.bitsPerComponent = 8;
    format.bitsPerPixel = 24;
    format.colorSpace = lvp::ColorSpace::sRGB();
    ASSERT_TRUE(
        lvp::ImageDestination::write(path, lvp::ImageType::kPNG, buffer.view(), format, {}));
}

std::set<std::string> entries(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// A stage that notes, while it runs, how many conversions run at once and the kernel thread limit
// its photo gets.
class ConcurrencyProbe final : public LVConvertStage {
  public:
    ConcurrencyProbe() : LVConvertStage(20, LVParameterTable::none()) {}
    bool convertBitmap(LVBitmap&, lvp::Dictionary&, const LVConvertItem*, LVError*) override {
        int now = ++running;
        int seen = mostAtOnce.load();
        while (now > seen && !mostAtOnce.compare_exchange_weak(seen, now)) {
        }
        {
            std::lock_guard lock(mutex);
            limits.insert(lvp::concurrentApplyThreadLimit());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // let the jobs overlap
        --running;
        return true;
    }
    std::atomic<int> running{0}, mostAtOnce{0};
    std::mutex mutex;
    std::set<int> limits;
};

class BatchFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        converter.setShouldAutorotate(true);
        converter.setAlphaColor(lvp::Color::rgb(1, 1, 1, 1));
        converter.setImageFormat(LVImageFormatPNG);
    }
    LVBitmapConverter converter;
};

}  // namespace

TEST(BatchCollect, WalksFoldersSkippingHiddenEntriesAndNonImages) {
    fs::path dir = scratch("collect");
    fs::create_directories(dir / "b" / "deeper");
    fs::create_directories(dir / ".cache");
    for (const char* name : {"b/deeper/z.png", "a.JPG", "b/c.tif", ".hidden.png", ".cache/x.png"})
        std::ofstream(dir / name) << "x";
    std::ofstream(dir / "notes.txt") << "x";
    std::vector<std::string> problems;
    auto files = LVBatchConversion::collectImageFiles(
        {dir, dir / "missing.jpg", dir / "notes.txt", dir / "a.JPG"}, &problems);
    std::vector<fs::path> expected{dir / "a.JPG", dir / "b/c.tif", dir / "b/deeper/z.png"};
    EXPECT_EQ(files, expected);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].find("does not exist"), std::string::npos);
    EXPECT_NE(problems[1].find("is not an image file"), std::string::npos);
}

TEST_F(BatchFixture, KeepBothNeverLosesAnOutputUnderParallelJobs) {
    fs::path in = scratch("keepboth-in"), out = scratch("keepboth-out");
    std::vector<LVBatchItem> items;
    for (int i = 0; i < 8; ++i) {
        fs::path src = in / ("p" + std::to_string(i) + ".png");
        writePhoto(src);
        items.push_back({src, out / "same.png"});  // every photo wants the same name
    }
    std::size_t calls = 0;
    auto results =
        LVBatchConversion::run(converter, items, LVConflictPolicy::KeepBoth, 4,
                               [&](std::size_t done, std::size_t total, const LVBatchResult&) {
                                   ++calls;
                                   EXPECT_LE(done, total);
                               });
    EXPECT_EQ(calls, 8u);
    std::set<fs::path> destinations;
    for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i].status, LVBatchResult::Status::Converted)
            << results[i].error.description;
        EXPECT_EQ(results[i].source, items[i].source);  // results in item order
        destinations.insert(results[i].destination);
    }
    EXPECT_EQ(destinations.size(), 8u);
    EXPECT_EQ(entries(out),
              (std::set<std::string>{"same.png", "same 2.png", "same 3.png", "same 4.png",
                                     "same 5.png", "same 6.png", "same 7.png", "same 8.png"}));
}

TEST_F(BatchFixture, JobsRunAtMostThatManyPhotosEachWithItsShareOfKernelThreads) {
    fs::path in = scratch("jobs-in"), out = scratch("jobs-out");
    std::vector<LVBatchItem> items;
    for (int i = 0; i < 6; ++i) {
        std::string name = "p" + std::to_string(i) + ".png";
        writePhoto(in / name);
        items.push_back({in / name, out / name});
    }
    for (int jobs : {1, 2}) {
        SCOPED_TRACE(jobs);
        auto probe = std::make_shared<ConcurrencyProbe>();
        converter.setStagesFromArray({probe});
        fs::remove_all(out);
        fs::create_directories(out);
        auto results = LVBatchConversion::run(converter, items, LVConflictPolicy::Fail, jobs);
        for (const LVBatchResult& r : results)
            EXPECT_EQ(r.status, LVBatchResult::Status::Converted) << r.error.description;
        EXPECT_LE(probe->mostAtOnce.load(), jobs);
        EXPECT_EQ(probe->limits, std::set<int>{LVBatchConversion::kernelThreadsPerJob(jobs)});
    }
    // The calling thread's own limit is the budget that jobs share.
    lvp::ConcurrentApplyThreadLimit one(1);
    EXPECT_EQ(LVBatchConversion::kernelThreadsPerJob(4), 1);
}

TEST_F(BatchFixture, PoliciesForAnExistingDestination) {
    fs::path in = scratch("policy-in"), out = scratch("policy-out");
    writePhoto(in / "a.png");
    const fs::path dest = out / "a.png";
    auto existing = [&] { std::ofstream(dest) << "keep me"; };
    auto content = [&] {
        std::ifstream f(dest);
        return std::string((std::istreambuf_iterator<char>(f)), {});
    };
    existing();
    LVBatchResult r =
        LVBatchConversion::convertOne(converter, {in / "a.png", dest}, LVConflictPolicy::Fail);
    EXPECT_EQ(r.status, LVBatchResult::Status::Failed);
    EXPECT_EQ(r.error.description, "“a.png” already exists.");
    EXPECT_EQ(content(), "keep me");

    r = LVBatchConversion::convertOne(converter, {in / "a.png", dest}, LVConflictPolicy::Skip);
    EXPECT_EQ(r.status, LVBatchResult::Status::Skipped);
    EXPECT_EQ(content(), "keep me");

    r = LVBatchConversion::convertOne(converter, {in / "a.png", dest}, LVConflictPolicy::Replace);
    EXPECT_EQ(r.status, LVBatchResult::Status::Converted);
    EXPECT_NE(content(), "keep me");
    EXPECT_EQ(entries(out), (std::set<std::string>{"a.png"}));  // no temporary file left
}

TEST_F(BatchFixture, AFailedConversionLeavesNothingBehind) {
    fs::path in = scratch("fail-in"), out = scratch("fail-out");
    std::ofstream(in / "bad.png") << "\x89PNG\r\n\x1a\n truncated";
    LVBatchResult r = LVBatchConversion::convertOne(converter, {in / "bad.png", out / "bad.png"},
                                                    LVConflictPolicy::Fail);
    EXPECT_EQ(r.status, LVBatchResult::Status::Failed);
    EXPECT_EQ(r.error.description, "Could not load an image from “bad.png”.");
    EXPECT_TRUE(entries(out).empty());

    // An output folder that cannot be written: the save error names the file.
    fs::path missing = out / "no-such-folder" / "bad.png";
    writePhoto(in / "good.png");
    r = LVBatchConversion::convertOne(converter, {in / "good.png", missing},
                                      LVConflictPolicy::Fail);
    EXPECT_EQ(r.status, LVBatchResult::Status::Failed);
    EXPECT_FALSE(r.error.description.empty());
    EXPECT_TRUE(entries(out).empty());
}

TEST_F(BatchFixture, StagesFilesInBothForms) {
    fs::path dir = scratch("stages");
    lvp::Value chain(lvp::Array{lvp::Dictionary{{"stageID", 7}, {"resolutionDPI", 200}},
                                lvp::Dictionary{{"stageID", 99}}, lvp::Value("junk")});
    ASSERT_TRUE(
        lvp::PropertyList::writeFile(chain, dir / "chain.plist", lvp::PropertyListFormat::Xml));
    std::vector<std::string> warnings;
    LVError error;
    ASSERT_TRUE(
        LVBatchConversion::loadStagesFile(dir / "chain.plist", converter, &warnings, &error));
    ASSERT_EQ(converter.numberOfStages(), 1u);
    EXPECT_EQ(converter.stageAtIndex(0)->stageID(), 7);
    EXPECT_EQ(warnings.size(), 2u);
    EXPECT_EQ(converter.imageFormat(), LVImageFormatPNG);  // a bare chain keeps the settings

    lvp::Value preset(lvp::Dictionary{{"format", 5},
                                      {"TIFFCompression", 2},
                                      {"quality", 0.5},
                                      {"hasAlpha", true},
                                      {"stages", lvp::Array{}}});
    ASSERT_TRUE(lvp::PropertyList::writeFile(preset, dir / "p.convertpreset",
                                             lvp::PropertyListFormat::Binary));
    ASSERT_TRUE(
        LVBatchConversion::loadStagesFile(dir / "p.convertpreset", converter, nullptr, &error));
    EXPECT_EQ(converter.imageFormat(), LVImageFormatTIFF);
    EXPECT_EQ(converter.imageTIFFCompression(), LVTIFFCompressionPackBits);
    EXPECT_EQ(converter.imageColorModel(), LVColorModelGray);  // missing key reads as 0
    EXPECT_EQ(converter.numberOfStages(), 0u);

    ASSERT_TRUE(lvp::PropertyList::writeFile(lvp::Value("a string"), dir / "odd.plist",
                                             lvp::PropertyListFormat::Xml));
    for (const char* name : {"odd.plist", "absent.plist"}) {
        LVError e;
        EXPECT_FALSE(LVBatchConversion::loadStagesFile(dir / name, converter, nullptr, &e));
        EXPECT_EQ(e.description, std::string("The stages file “") + name + "” cannot be used.");
    }
    EXPECT_EQ(converter.imageFormat(), LVImageFormatTIFF);  // unchanged by the failures
}

TEST_F(BatchFixture, AChainOfEveryKindReadsBackEqualStageByStage) {
    fs::path dir = scratch("chain");
    LVStageArray chain;
    lvp::Array archive;
    bool active = false;
    for (const LVStageKind& kind : LVConvertStage::allKinds()) {
        auto stage = LVConvertStage::convertStageWithID(kind.stageID);
        stage->setActive(active = !active);
        archive.emplace_back(stage->dictionaryRepresentation());
        chain.push_back(std::move(stage));
    }
    for (auto format : {lvp::PropertyListFormat::Xml, lvp::PropertyListFormat::Binary}) {
        ASSERT_TRUE(lvp::PropertyList::writeFile(lvp::Value(archive), dir / "chain.plist", format));
        LVError error;
        ASSERT_TRUE(
            LVBatchConversion::loadStagesFile(dir / "chain.plist", converter, nullptr, &error))
            << error.description;
        ASSERT_EQ(converter.numberOfStages(), chain.size());
        for (std::size_t i = 0; i < chain.size(); ++i) {
            EXPECT_TRUE(converter.stageAtIndex(i)->isEqual(*chain[i])) << chain[i]->stageName();
            EXPECT_EQ(converter.stageAtIndex(i)->hash(), chain[i]->hash());
        }
    }
}
