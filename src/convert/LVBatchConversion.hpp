// What a batch conversion starts from: a converter read from a stages file. The photos come from
// the import's walk (src/app/PhotoWalk.hpp); the batch itself runs as an LVConvertOperation
// (src/operations).
// Threads: every function may be called from any thread.
// Errors: problems are reported as sentences or an LVError, never thrown.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/Error.hpp"

class LVBitmapConverter;

struct LVBatchItem {
    std::filesystem::path source;
    std::filesystem::path destination;
};

class LVBatchConversion {
  public:
    // Reads a stages file into `converter`: a property list holding either an array of stage
    // dictionaries (the chain) or a convert preset dictionary, read and applied as
    // LVConvertPreset does (further outputs included). Entries that give no stage are dropped with
    // a warning; kinds whose behaviour is not built yet are kept and reported. False with `error`
    // when the file is unreadable, of another shape or a preset whose "stages" or "outputs" entry
    // is malformed; the converter is then unchanged.
    static bool loadStagesFile(const std::filesystem::path& path, LVBitmapConverter& converter,
                               std::vector<std::string>* warnings, LVError* error);
};
