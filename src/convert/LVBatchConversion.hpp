// What a batch conversion starts from: the image files among files and folders the user named,
// the outputs' names, and a converter read from a stages file. The batch itself runs as an
// LVConvertOperation (src/operations).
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
    // Image files among `inputs`: files are taken when their extension names a type we decode;
    // folders are walked recursively (hidden entries skipped), their files sorted by path.
    // A file reached twice is listed once. Inputs that do not exist or cannot be read, and files
    // in the folders that are pictures of a format we do not read (a Photoshop document), are
    // reported in `problems` (one sentence each).
    // `unreadFormats`, when given, counts the pictures of formats we do not read among them.
    static std::vector<std::filesystem::path> collectImageFiles(
        const std::vector<std::filesystem::path>& inputs, std::vector<std::string>* problems,
        std::size_t* unreadFormats = nullptr);

    // Reads a stages file into `converter`: a property list holding either an array of stage
    // dictionaries (the chain) or a convert preset dictionary, read and applied as
    // LVConvertPreset does (further outputs included). Entries that give no stage are dropped with
    // a warning; kinds whose behaviour is not built yet are kept and reported. False with `error`
    // when the file is unreadable, of another shape or a preset whose "stages" or "outputs" entry
    // is malformed; the converter is then unchanged.
    static bool loadStagesFile(const std::filesystem::path& path, LVBitmapConverter& converter,
                               std::vector<std::string>* warnings, LVError* error);
};
