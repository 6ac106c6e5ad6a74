// The per-item worker of a file operation: copying or converting one photo to its destination,
// with the retry loop that asks the operation how to go on after each failure.
//
// Files: every output is first written completely (and flushed to disk) to a hidden temporary
// file in the destination's folder, ".lumivorant-<pid>-<random>.tmp", then moved into place in
// one step that never replaces an existing file, unless the answer was "Replace", which renames
// over it (the old file stays whole until the new one is complete). So every destination is
// either complete or absent, and an existing file is never overwritten without "Replace".
// Temporary files left by a process that died are removed by the next operation into that folder
// (lvp::removeStaleTemporaryFiles). Sources are only read.
//
// Ownership: belongs to one batch; the operation is borrowed and outlives it.
// Threads: the steps run on the operation's worker; prepareConversion() may run on several
// threads at once for different items.
// Errors: steps return false with the last error (a file error naming the destination, or the
// converter's error).
#pragma once

#include <filesystem>
#include <mutex>
#include <set>
#include <vector>

#include "library/LVFile.hpp"
#include "platform/foundation/Error.hpp"

class LVBitmapConverter;
class LVFileOperation;

class LVItemOperationImpl {
  public:
    explicit LVItemOperationImpl(LVFileOperation& operation) : operation_(operation) {}
    virtual ~LVItemOperationImpl();

    LVFileOperation& fileOperation() const { return operation_; }

    // A new hidden temporary path beside `destination` (nothing is created), remembered until
    // cleanup().
    std::filesystem::path trackedTemporaryBeside(const std::filesystem::path& destination);

    // What a successful copy did at its destination.
    enum class CopyOutcome {
        None,      // the source is the destination: nothing was written
        Created,   // a new file
        Replaced,  // written over an existing file ("Replace")
    };
    bool copyFile(const LVFileRef& file, std::filesystem::path& destination, LVError* error,
                  CopyOutcome* outcome = nullptr);
    // `further`: where the converter's additional outputs go (none, or one per output).
    bool convertFile(const LVFileRef& file, std::filesystem::path& destination,
                     const LVBitmapConverter& converter, LVError* error,
                     const std::vector<std::filesystem::path>& further = {},
                     bool* lossless = nullptr, std::vector<std::string>* notes = nullptr);

    // Conversion in two halves, so that conversions can run ahead in parallel while their results
    // are placed (and their failures resolved) one at a time, in order.
    struct PreparedConversion {
        bool converted = false;
        bool destinationExisted = false;  // not converted yet: the destination was taken
        bool lossless = false;
        std::vector<std::string> notes;  // what was converted without or other than as it stands
        std::filesystem::path temporary;
        std::vector<std::filesystem::path> furtherTemporaries;  // the additional outputs'
        LVError error;
    };
    // Converts into a temporary file unless the destination already exists (or evenIfExists);
    // the additional outputs into temporary files beside their destinations `further`. Folders
    // missing on the way to the destinations are made.
    PreparedConversion prepareConversion(const LVFileRef& file,
                                         const std::filesystem::path& destination,
                                         const LVBitmapConverter& converter,
                                         bool evenIfExists = false,
                                         const std::vector<std::filesystem::path>& further = {});
    // Resolves the failures and moves the results into place: the main output, then each
    // additional one (a name taken there is resolved as for the main output). The item succeeds
    // when every output was placed; one that is not leaves the others placed.
    bool finishConversion(PreparedConversion prepared, const LVFileRef& file,
                          std::filesystem::path& destination, const LVBitmapConverter& converter,
                          LVError* error, const std::vector<std::filesystem::path>& further = {},
                          bool* lossless = nullptr, std::vector<std::string>* notes = nullptr);

    // Removes this batch's temporary files that are still there.
    void cleanup();

  private:
    // Makes the folder `destination` goes into (and its parents) when missing and below the
    // operation's existing folder root.
    bool makeFolderFor(const std::filesystem::path& destination, LVError* error) const;
    void forget(const std::filesystem::path& temporary);
    void discard(const std::filesystem::path& temporary);
    // Moves a finished temporary file to `destination`, resolving failures; consumes it.
    bool placeTemporary(const std::filesystem::path& temporary, const LVFileRef& file,
                        std::filesystem::path& destination, bool replace, LVError* error);

    LVFileOperation& operation_;
    std::mutex mutex_;
    std::set<std::filesystem::path> temporaryPaths_;
};

// The concrete worker both operations use.
class LVFileOperationImpl final : public LVItemOperationImpl {
  public:
    using LVItemOperationImpl::LVItemOperationImpl;
};
