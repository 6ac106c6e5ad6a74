// Reads image 0's properties of every file given (folders are walked, one level), the way the
// photo list imports: open the source, read the properties dictionary, drop both. Prints the
// number of files, failures and files per second. Used by bench/properties.sh.
//
// Usage: lv_read_properties [--jobs N] [--source-blocks] FILE-OR-FOLDER…
//   N: files read at once (default: cores). --source-blocks: keep the metadata blocks as the
//   converter does (an import skips them).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dispatch/ConcurrentApply.hpp"
#include "platform/imageio/ImageSource.hpp"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    int jobs = 0;
    auto blocks = lvp::ImageSource::SourceBlocks::Skip;
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--jobs" && i + 1 < argc) {
            jobs = std::atoi(argv[++i]);
        } else if (a == "--source-blocks") {
            blocks = lvp::ImageSource::SourceBlocks::Keep;
        } else if (fs::is_directory(a)) {
            for (const auto& e : fs::directory_iterator(a))
                if (e.is_regular_file()) files.push_back(e.path());
        } else {
            files.emplace_back(a);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr,
                     "usage: lv_read_properties [--jobs N] [--source-blocks] FILE-OR-FOLDER…\n");
        return 2;
    }
    if (jobs > 0) lvp::setConcurrentApplyThreadLimit(jobs);
    std::vector<char> failed(files.size(), 0);
    const auto start = std::chrono::steady_clock::now();
    lvp::concurrentApply(files.size(), [&](std::size_t i) {
        auto source = lvp::ImageSource::createWithPath(files[i]);
        failed[i] = !source || !source->properties(0, nullptr, blocks);
    });
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::size_t failures = 0;
    for (char f : failed) failures += f;
    std::printf("%zu files, %zu failed, %.3f s, %.0f files/s, %.3f ms per file\n", files.size(),
                failures, seconds, files.size() / seconds, seconds * 1000 / files.size());
    return failures ? 1 : 0;
}
