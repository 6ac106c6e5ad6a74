// Benchmarks of the platform foundation: sweep overhead and scaling, queue round trips, and
// property-list reading and writing (binary and XML, with the structural checks).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <vector>

#include "platform/dispatch/ConcurrentApply.hpp"
#include "platform/dispatch/DispatchQueue.hpp"
#include "platform/dispatch/OperationQueue.hpp"
#include "platform/value/PropertyList.hpp"

namespace {

// The cost of a sweep with almost no work: what a kernel pays per call.
void BM_ConcurrentApplyOverhead(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    std::vector<std::atomic<int>> sink(n);
    for (auto _ : state) lvp::concurrentApply(n, [&](std::size_t i) { sink[i]++; });
}
BENCHMARK(BM_ConcurrentApplyOverhead)->Arg(1)->Arg(2)->Arg(8)->Arg(64)->UseRealTime();

// A sum over 16 M floats cut into n chunks, against the serial loop (n = 1).
void BM_ConcurrentApplySum(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    std::vector<float> data(16u << 20);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = std::sin(static_cast<float>(i));
    std::vector<double> partial(n);
    for (auto _ : state) {
        lvp::concurrentApply(n, [&](std::size_t c) {
            std::size_t begin = data.size() * c / n, end = data.size() * (c + 1) / n;
            double s = 0;
            for (std::size_t i = begin; i < end; ++i) s += std::sqrt(std::abs(data[i]));
            partial[c] = s;
        });
        benchmark::DoNotOptimize(partial.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size() * 4));
}
BENCHMARK(BM_ConcurrentApplySum)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SerialQueueSyncRoundTrip(benchmark::State& state) {
    lvp::DispatchQueue queue("bench.sync");
    int x = 0;
    for (auto _ : state) queue.sync([&] { ++x; });
    benchmark::DoNotOptimize(x);
}
BENCHMARK(BM_SerialQueueSyncRoundTrip)->UseRealTime();

void BM_OperationQueueThroughput(benchmark::State& state) {
    lvp::OperationQueue queue("bench.ops", 1);
    std::atomic<int> x{0};
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) queue.addOperation([&](lvp::Operation&) { ++x; });
        queue.waitUntilAllOperationsAreFinished();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_OperationQueueThroughput)->Unit(benchmark::kMillisecond)->UseRealTime();

// An archive-like list: 10 000 small dictionaries (a photo list's worth of records).
// GCC 12 reports the values' variant payloads as maybe uninitialized (GCC bug 80635).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
lvp::Value records() {
    lvp::Array list;
    for (int i = 0; i < 10000; ++i)
        list.push_back(lvp::Dictionary{{"name", (std::to_string(i) + ".JPG").insert(0, "IMG_")},
                                       {"size", 1000000 + i},
                                       {"ratio", i * 0.25},
                                       {"date", lvp::Date{6e8 + i}},
                                       {"flag", i % 2 == 0}});
    return lvp::Dictionary{{"records", list}};
}
#pragma GCC diagnostic pop

// An image-like payload: one 24 MB data blob (an LVImage archive of a 6 MP RGBA image).
lvp::Value image() {
    return lvp::Dictionary{{"width", 3000}, {"height", 2000}, {"pixels", lvp::Data(24'000'000, 7)}};
}

void parse(benchmark::State& state, const lvp::Value& v, lvp::PropertyListFormat format) {
    lvp::Data bytes = *lvp::PropertyList::serialize(v, format);
    for (auto _ : state) benchmark::DoNotOptimize(lvp::PropertyList::parse(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void serialize(benchmark::State& state, const lvp::Value& v, lvp::PropertyListFormat format) {
    std::size_t size = 0;
    for (auto _ : state) size = lvp::PropertyList::serialize(v, format)->size();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void BM_ParseRecordsBinary(benchmark::State& s) {
    parse(s, records(), lvp::PropertyListFormat::Binary);
}
void BM_ParseRecordsXml(benchmark::State& s) {
    parse(s, records(), lvp::PropertyListFormat::Xml);
}
void BM_WriteRecordsBinary(benchmark::State& s) {
    serialize(s, records(), lvp::PropertyListFormat::Binary);
}
void BM_ParseImageBinary(benchmark::State& s) {
    parse(s, image(), lvp::PropertyListFormat::Binary);
}
void BM_WriteImageBinary(benchmark::State& s) {
    serialize(s, image(), lvp::PropertyListFormat::Binary);
}
BENCHMARK(BM_ParseRecordsBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseRecordsXml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRecordsBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseImageBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteImageBinary)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
