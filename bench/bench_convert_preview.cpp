// The convert view's live preview on a 24 MP photo (6000 × 4000): the time from a stage edit to
// the new preview delivered on the main thread, for tone actions and a few heavier ones, at a
// preview area of 1200 × 800 device pixels; and the time to show a newly chosen photo (reducing
// the full-size original); and the output-name table over 1,000 photos (main thread held, names
// shown). Runs offscreen; the photos are made once with ImageMagick in /tmp.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "bitmap/LVImage.hpp"
#include "convert/LVBitmapConverter.hpp"
#include "convert/LVConvertStage.hpp"
#include "ui/common/QtMainQueue.hpp"
#include "ui/convert/LVOutputNames.hpp"
#include "ui/convert/LVPreviewRenderer.hpp"

namespace {

struct Photo {
    std::shared_ptr<const LVImage> image;
    lvp::Dictionary metadata;
};

const Photo& photo() {
    static const Photo p = [] {
        const std::filesystem::path path = "/tmp/lumivorant-bench-24mp.jpg";
        if (!std::filesystem::exists(path))
            std::system(("convert -size 6000x4000 plasma:fractal -seed 7 -quality 90 " +
                         path.string() + " 2>/dev/null")
                            .c_str());
        Photo out;
        out.image = LVBitmapConverter::newImageFromFile(path, &out.metadata, nullptr);
        return out;
    }();
    return p;
}

QApplication& app() {
    static int argc = 1;
    static char name[] = "bench_convert_preview";
    static char* argv[] = {name, nullptr};
    static QApplication* a = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* made = new QApplication(argc, argv);
        lv::ui::driveMainQueueFromQt();
        return made;
    }();
    return *a;
}

// CPU time of the whole process (every thread): on a shared machine the wall time depends on the
// load, the CPU time of a render much less.
double processCpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

void waitForDelivery(lv::ui::LVPreviewRenderer& renderer, int count) {
    while (renderer.deliveredCount() < count) QApplication::processEvents(QEventLoop::AllEvents, 1);
}

// Edit → preview for one stage kind: each iteration changes its first numeric parameter.
void editToPreview(benchmark::State& state, std::int32_t stageID) {
    app();
    if (!photo().image) {
        state.SkipWithError("no photo (ImageMagick missing?)");
        return;
    }
    LVBitmapConverter converter;
    auto stage = LVConvertStage::convertStageWithID(stageID);
    converter.addStage(stage);
    int index = -1;
    for (std::size_t i = 0; i < stage->parameters().size(); ++i)
        if (stage->parameters()[i].type == LVParameterType::Real &&
            stage->parameters()[i].maximum) {
            index = int(i);
            break;
        }
    lv::ui::LVPreviewRenderer renderer(converter);
    renderer.setAreaSize({1200, 800});
    renderer.setSource(photo().image, photo().metadata, nullptr, "bench.jpg");
    waitForDelivery(renderer, 1);
    bool flip = false;
    const double cpuStart = processCpuMs();
    for (auto _ : state) {
        if (index >= 0) {
            const LVStageParameter& p = stage->parameters()[std::size_t(index)];
            const double lo = p.minimum.value_or(0), hi = *p.maximum;
            stage->setParameter(index, lvp::Value(lo + (hi - lo) * (flip ? 0.4 : 0.6)));
        } else {
            stage->setActive(flip);
        }
        flip = !flip;
        const int before = renderer.deliveredCount();
        renderer.updatePreview();
        waitForDelivery(renderer, before + 1);
    }
    state.counters["process_cpu_ms"] =
        (processCpuMs() - cpuStart) / double(std::max<std::int64_t>(1, state.iterations()));
    state.SetLabel(stage->stageName());
}

void newPhotoToPreview(benchmark::State& state) {
    app();
    if (!photo().image) {
        state.SkipWithError("no photo");
        return;
    }
    LVBitmapConverter converter;
    converter.addStage(LVConvertStage::convertStageWithID(10));
    lv::ui::LVPreviewRenderer renderer(converter);
    renderer.setAreaSize({1200, 800});
    const double cpuStart = processCpuMs();
    for (auto _ : state) {
        const int before = renderer.deliveredCount();
        renderer.setSource(photo().image, photo().metadata, nullptr, "bench.jpg");
        waitForDelivery(renderer, before + 1);
    }
    state.counters["process_cpu_ms"] =
        (processCpuMs() - cpuStart) / double(std::max<std::int64_t>(1, state.iterations()));
}

// The output-name table over 1,000 photos: how long the main thread is held making it (its
// properties are read on a background queue) and how long until every name is shown.
void outputNamesFor1000Photos(benchmark::State& state) {
    app();
    const std::filesystem::path folder = "/tmp/lumivorant-bench-names";
    std::vector<std::filesystem::path> photos;
    for (int i = 0; i < 1000; ++i)
        photos.push_back(folder / ("IMG_" + std::to_string(1000 + i) + ".jpg"));
    if (!std::filesystem::exists(photos.back())) {
        std::filesystem::create_directories(folder);
        std::system(("convert -size 640x480 plasma:fractal -seed 3 -quality 85 " +
                     photos.front().string() + " 2>/dev/null")
                        .c_str());
        for (std::size_t i = 1; i < photos.size(); ++i)
            std::filesystem::copy_file(photos.front(), photos[i],
                                       std::filesystem::copy_options::overwrite_existing);
    }
    LVBitmapConverter converter;
    double heldMs = 0, namesMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto names = std::make_unique<lv::ui::LVOutputNames>(converter, photos, nullptr);
        QApplication::processEvents();  // the first turn of the loop, where work is scheduled
        heldMs += double(timer.nsecsElapsed()) / 1e6;
        while (!names->check()) QApplication::processEvents(QEventLoop::AllEvents, 1);
        namesMs += double(timer.nsecsElapsed()) / 1e6;
    }
    const double n = double(std::max<std::int64_t>(1, state.iterations()));
    state.counters["main_thread_held_ms"] = heldMs / n;
    state.counters["names_shown_ms"] = namesMs / n;
}

}  // namespace

BENCHMARK(outputNamesFor1000Photos)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(editToPreview, Exposure, 10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(editToPreview, Contrast, 20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(editToPreview, Gamma, 9)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(editToPreview, HSL, 12)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(editToPreview, Curves, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(editToPreview, Sharpness, 13)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(editToPreview, WatermarkText, 14)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(newPhotoToPreview)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
