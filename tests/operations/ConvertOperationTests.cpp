// Convert operations: names, failures of conversion and of placing the output, parallel jobs that
// still resolve in order, and nothing left behind.
#include <atomic>
#include <thread>

#include "OperationsTestSupport.hpp"
#include "convert/LVBitmapConverter.hpp"
#include "convert/LVConvertStage.hpp"
#include "operations/LVPolicyResolver.hpp"
#include "platform/dispatch/ConcurrentApply.hpp"

using namespace lvtest;
using T = LVResolveActionType;
using Status = LVFileOperationItemResult::Status;

namespace {

// A stage that notes, while it runs, how many conversions run at once and the kernel thread limit
// its photo gets.
class ConcurrencyProbe final : public LVConvertStage {
  public:
    ConcurrencyProbe() : LVConvertStage(20, LVParameterTable::none()) {}
    // Ignores the bitmap and metadata and only measures. It raises mostAtOnce to the current
    // running count with a compare-exchange loop, where a failed exchange reloads `seen` and the
    // loop ends once `seen` is at least `now`. It records the thread limit under the mutex because
    // std::set is not safe for concurrent inserts, sleeps so jobs overlap, and returns true so
    // every photo converts.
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
    // Shared by every job running this stage instance and read by the test only after completion.
    std::atomic<int> running{0}, mostAtOnce{0};
    std::mutex mutex;
    std::set<int> limits;
};

// Converts to PNG by default, with autorotation on and opaque white as the alpha color. The
// convert helper installs a resolver (null is allowed) and blocks until the completion handler
// runs.
class ConvertTest : public FolderTest {
  protected:
    void SetUp() override {
        FolderTest::SetUp();
        converter.setShouldAutorotate(true);
        converter.setAlphaColor(lvp::Color::rgb(1, 1, 1, 1));
        converter.setImageFormat(LVImageFormatPNG);
    }
    std::shared_ptr<LVConvertOperation> convert(const std::vector<fs::path>& paths,
                                                std::shared_ptr<LVFileOperationResolver> resolver,
                                                Completion& done) {
        manager.setResolver(std::move(resolver));
        auto op = manager.asyncConvertFiles(records(paths), out, converter, done.handler());
        EXPECT_TRUE(done.wait());
        return op;
    }
    LVBitmapConverter converter;
};

// Only the last extension is replaced, so "a.tiff.png" becomes "a.tiff.jpg".
TEST_F(ConvertTest, OutputsTakeTheConvertersExtension) {
    writePhoto(in / "a.tiff.png", 10);
    writePhoto(in / "b.png", 20);
    converter.setImageFormat(LVImageFormatJPEG);
    Completion done;
    auto op = convert({in / "a.tiff.png", in / "b.png"}, nullptr, done);
    EXPECT_EQ(entries(out), (std::set<std::string>{"a.tiff.jpg", "b.jpg"}));
    EXPECT_EQ(done.files.size(), 2u);
    EXPECT_EQ(op->itemResults()[1].destination, out / "b.jpg");
}

TEST_F(ConvertTest, AFailedConversionOffersSkipAndStopAndLeavesNothing) {
    writeText(in / "bad.png", "\x89PNG\r\n\x1a\n truncated");
    writePhoto(in / "good.png");
    for (T given : {T::Skip, T::Stop}) {
        SCOPED_TRACE(static_cast<int>(given));
        fs::remove_all(out);
        fs::create_directories(out);
        auto resolver = std::make_shared<ScriptedResolver>(std::vector{answer(given)});
        Completion done;
        auto op = convert({in / "bad.png", in / "good.png"}, resolver, done);
        ASSERT_EQ(resolver->asked.size(), 1u);
        const LVFileOperationFailure& f = resolver->asked[0];
        EXPECT_EQ(f.kind, LVFailureKind::Conversion);
        EXPECT_EQ(f.messageText, "“bad.png” couldn’t be converted to “out”.");
        EXPECT_EQ(f.error.description, "Could not load an image from “bad.png”.");
        EXPECT_EQ(f.choices.size(), 2u);
        EXPECT_EQ(done.cancelled, given == T::Stop);
        EXPECT_EQ(entries(out),
                  given == T::Stop ? std::set<std::string>{} : std::set<std::string>{"good.png"});
        EXPECT_EQ(op->itemResults()[0].status, Status::Failed);
    }
}

// "keep me" already sits at out/a.png. Fail and Skip leave it and mark the item failed, KeepBoth
// writes "a 2.png" beside it, and Replace overwrites it. Only Fail's error text is checked.
TEST_F(ConvertTest, PoliciesForAnExistingDestination) {
    writePhoto(in / "a.png", 200);
    const std::pair<LVConflictPolicy, std::set<std::string>> cases[] = {
        {LVConflictPolicy::Fail, {"a.png"}},
        {LVConflictPolicy::Skip, {"a.png"}},
        {LVConflictPolicy::KeepBoth, {"a.png", "a 2.png"}},
        {LVConflictPolicy::Replace, {"a.png"}},
    };
    for (const auto& [policy, files] : cases) {
        SCOPED_TRACE(static_cast<int>(policy));
        fs::remove_all(out);
        writeText(out / "a.png", "keep me");
        Completion done;
        auto op = convert({in / "a.png"}, std::make_shared<LVPolicyResolver>(policy), done);
        EXPECT_EQ(entries(out), files);  // no temporary file left either
        EXPECT_EQ(readText(out / "a.png") == "keep me", policy != LVConflictPolicy::Replace);
        const auto result = op->itemResults().at(0);
        EXPECT_EQ(result.status,
                  policy == LVConflictPolicy::Fail || policy == LVConflictPolicy::Skip
                      ? Status::Failed
                      : Status::Succeeded);
        if (policy == LVConflictPolicy::Fail) {
            EXPECT_EQ(result.error.description, "“a.png” already exists.");
        }
    }
}

// Eight photos in separate folders all map to out/same.png, with four conversions at once. The
// first takes the free name without asking; the other seven are asked about in item order and get
// numbers 2 to 8 in that order, so item 7 lands at "same 8.png" whichever job finishes first.
TEST_F(ConvertTest, ParallelJobsResolveInOrderAndNeverLoseAnOutput) {
    std::vector<fs::path> photos;
    for (int i = 0; i < 8; ++i) {
        photos.push_back(in / std::to_string(i) / "same.png");  // all want one name
        writePhoto(photos.back(), static_cast<std::uint8_t>(i * 20));
    }
    auto resolver = std::make_shared<ScriptedResolver>(std::vector{answer(T::KeepBoth)});
    manager.setConcurrentConversionCount(4);
    Completion done;
    auto op = convert(photos, resolver, done);
    // Asked once per photo after the first, in item order.
    ASSERT_EQ(resolver->asked.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_EQ(resolver->asked[i].file->filePath(), photos[i + 1].string());
    EXPECT_EQ(entries(out),
              (std::set<std::string>{"same.png", "same 2.png", "same 3.png", "same 4.png",
                                     "same 5.png", "same 6.png", "same 7.png", "same 8.png"}));
    ASSERT_EQ(done.destinations.size(), 8u);
    EXPECT_EQ(done.destinations[7], out / "same 8.png");
}

TEST_F(ConvertTest, JobsRunAtMostThatManyPhotosEachWithItsShareOfKernelThreads) {
    std::vector<fs::path> photos;
    for (int i = 0; i < 6; ++i) {
        photos.push_back(in / (std::to_string(i) + ".png"));
        writePhoto(photos.back());
    }
    for (int jobs : {1, 2}) {
        SCOPED_TRACE(jobs);
        auto probe = std::make_shared<ConcurrencyProbe>();
        // A new probe each round, so counts from the one-job round don't carry over.
        converter.setStagesFromArray({probe});
        fs::remove_all(out);
        fs::create_directories(out);
        manager.setConcurrentConversionCount(jobs);
        Completion done;
        convert(photos, nullptr, done);
        EXPECT_EQ(done.files.size(), 6u);
        // With two jobs, every photo must see the same kernel thread limit, the one
        // kernelThreadsPerJob gives for two.
        EXPECT_LE(probe->mostAtOnce.load(), jobs);
        if (jobs > 1) {
            EXPECT_EQ(probe->limits, std::set<int>{LVConvertOperation::kernelThreadsPerJob(jobs)});
        }
    }
    // The calling thread's own limit is the budget that jobs share.
    lvp::ConcurrentApplyThreadLimit one(1);
    // With a budget of 1 shared by four jobs, each job still gets 1, not 0.
    EXPECT_EQ(LVConvertOperation::kernelThreadsPerJob(4), 1);
}

// The operation keeps the settings the converter had when it was queued; switching to TIFF
// afterwards must not change the output, which stays a.png.
TEST_F(ConvertTest, TheOperationConvertsWithTheSettingsItWasQueuedWith) {
    writePhoto(in / "a.png");
    Completion done;
    manager.setResolver(nullptr);
    manager.asyncConvertFiles(records({in / "a.png"}), out, converter, done.handler());
    converter.setImageFormat(LVImageFormatTIFF);  // the convert view goes on editing
    ASSERT_TRUE(done.wait());
    EXPECT_EQ(entries(out), (std::set<std::string>{"a.png"}));
}

// A regular file stands where the output folder should be, so writing dir/file/a.png fails. The
// operation is built by hand with a copy of the converter so it aims at that path. Each error text
// must name a.png and must not contain the "lumivorant-" prefix.
TEST_F(ConvertTest, AnUnwritableFolderIsReportedByTheOutputsNameNeverATemporaryOne) {
    writePhoto(in / "a.png");
    writeText(dir / "file", "");  // a file where the folder should be: nothing can be written
    auto resolver = std::make_shared<ScriptedResolver>(std::vector{answer(T::Skip)});
    manager.setResolver(resolver);
    auto op = std::make_shared<LVConvertOperation>();
    Completion done;
    op->setCompletionHandler(done.handler());
    op->setAllItems(records({in / "a.png"}), {dir / "file" / "a.png"},
                    std::shared_ptr<const LVBitmapConverter>(converter.copy()));
    manager.addOperation(op);
    ASSERT_TRUE(done.wait());
    ASSERT_EQ(resolver->asked.size(), 1u);
    const LVError& e = resolver->asked[0].error;
    EXPECT_NE(e.description.find("a.png"), std::string::npos) << e.description;
    for (const std::string& text : {e.description, e.failureReason, e.recoverySuggestion})
        EXPECT_EQ(text.find("lumivorant-"), std::string::npos) << text;
    EXPECT_EQ(op->itemResults().at(0).status, Status::Failed);
}

}  // namespace
