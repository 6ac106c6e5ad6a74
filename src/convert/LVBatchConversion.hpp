// Batch conversion of many photo files with one converter: collecting image files from files and
// folders, naming the outputs, the policy for outputs that already exist, and running several
// conversions in parallel without oversubscribing the machine.
//
// Each output is first written to a hidden temporary file in the destination folder and then
// moved into place; an existing destination is never overwritten unless the policy is Replace,
// and the check-and-move is atomic (a file that appears meanwhile is not clobbered).
// Ownership: borrows the converter for the duration of run(); the converter must not be edited
// meanwhile.
// Threads: run() blocks the calling thread and converts on an operation queue running `jobs`
// photos at once, each with its share of the kernel threads; the progress callback is called on
// the queue's threads, one call at a time.
// Errors: per-photo failures are reported in the results (LVError texts from the converter),
// never thrown.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/Error.hpp"

class LVBitmapConverter;

enum class LVConflictPolicy {
    Fail,      // an existing destination is a failure (the default; never overwrite silently)
    Skip,      // leave the existing file, skip the photo
    Replace,   // replace the existing file
    KeepBoth,  // write under "name 2.ext", "name 3.ext", …
};

struct LVBatchItem {
    std::filesystem::path source;
    std::filesystem::path destination;
};

struct LVBatchResult {
    enum class Status { Converted, Skipped, Failed };
    Status status = Status::Failed;
    std::filesystem::path source;
    std::filesystem::path destination;  // where the output went (or would have gone)
    LVError error;                      // filled for Failed
    bool lossless = false;              // Converted by a lossless JPEG transform
};

class LVBatchConversion {
  public:
    // Image files among `inputs`: files are taken when their extension names a type we decode;
    // folders are walked recursively (hidden entries skipped), their files sorted by path.
    // A file reached twice is listed once. Inputs that do not exist or cannot be read are
    // reported in `problems` (one sentence each).
    static std::vector<std::filesystem::path> collectImageFiles(
        const std::vector<std::filesystem::path>& inputs, std::vector<std::string>* problems);

    // `folder` / (source name without extension + "." + the converter's extension).
    static std::vector<LVBatchItem> itemsForFiles(const std::vector<std::filesystem::path>& files,
                                                  const std::filesystem::path& folder,
                                                  const LVBitmapConverter& converter);

    // Threads used by each conversion's pixel kernels when `jobs` photos run at once: the threads
    // a sweep may use from the calling thread (lvp::concurrentApplyThreadLimit(), the number of
    // cores unless lowered), shared out, at least one.
    static int kernelThreadsPerJob(int jobs);

    using Progress =
        std::function<void(std::size_t done, std::size_t total, const LVBatchResult& result)>;

    // Converts every item; results are in item order. `jobs` < 1 means one job per thread a sweep
    // may use (the number of cores unless lowered).
    static std::vector<LVBatchResult> run(const LVBitmapConverter& converter,
                                          const std::vector<LVBatchItem>& items,
                                          LVConflictPolicy policy, int jobs,
                                          const Progress& progress = {});

    // Reads a stages file into `converter`: a property list holding either an array of stage
    // dictionaries (the chain) or a convert preset dictionary ("format", "colorModel",
    // "colorDepth", "hasAlpha", "quality", "TIFFCompression", "stages", "renameSettings"; a missing
    // key reads as 0 / false / nothing). Entries that give no stage are dropped with a warning;
    // kinds whose behaviour is not built yet are kept and reported. False with `error` when the
    // file is unreadable or of another shape; the converter is then unchanged.
    static bool loadStagesFile(const std::filesystem::path& path, LVBitmapConverter& converter,
                               std::vector<std::string>* warnings, LVError* error);

    // One item (used by run): converts through a temporary file and moves it into place.
    static LVBatchResult convertOne(const LVBitmapConverter& converter, const LVBatchItem& item,
                                    LVConflictPolicy policy);
};
