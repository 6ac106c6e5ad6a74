// The file manager: destination planning, the serial queue and the end-of-operation notices.
#include "operations/LVFileManager.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <system_error>

#include "convert/LVBitmapConverter.hpp"
#include "library/LVFileNotification.hpp"
#include "operations/LVCopyJournal.hpp"
#include "platform/dispatch/OperationQueue.hpp"
#include "platform/foundation/FileUtilities.hpp"
#include "platform/foundation/Memory.hpp"
#include "util/Localization.hpp"

namespace fs = std::filesystem;

namespace {

// A name from a list must stay one plain file name inside the folder.
bool isPlainFileName(const std::string& name) {
    // Rejects empty names, ".", "..", any slash and any NUL, so joining the name to a folder can
    // neither climb out of it nor reach a subfolder. "x/a.jpg" is refused, and plan() drops that
    // file.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Parallel lists: destinations[i] is where files[i] goes.
struct Batch {
    LVFileArray files;
    std::vector<fs::path> destinations;
};

// Keeps input order but skips null files and unusable names, so the batch can be shorter than
// files and its indices can differ from the input's; nameOf always gets the input index. With a
// base /P, copying /P/2020/a.jpg to /Out plans /Out/2020/a.jpg.
template <class NameOf>
Batch plan(const LVFileManager& manager, const LVFileArray& files, const fs::path& folder,
           NameOf nameOf) {
    Batch b;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!files[i]) continue;
        std::string name = nameOf(i);
        if (!isPlainFileName(name)) continue;
        b.files.push_back(files[i]);
        b.destinations.push_back(folder / manager.relativeFolderFor(files[i]->filePath()) / name);
    }
    return b;
}

}  // namespace

// A normal path ending in a separator has an empty file name, and parent_path() then removes only
// that separator, not the last folder.
fs::path LVFileManager::absoluteNormalFolder(const fs::path& p) {
    const fs::path normal = lvp::absoluteNormalPath(p);
    // "a/b/" and "a/b" are one folder.
    return normal.has_filename() ? normal : normal.parent_path();
}

// Bases are stored normalized because relativeFolderFor() compares them with the source's folder
// purely lexically.
void LVFileManager::setSourceBaseFolders(std::vector<fs::path> folders) {
    for (fs::path& f : folders) f = absoluteNormalFolder(f);
    bases_ = std::move(folders);
}

// Returns the source's folder relative to the deepest base containing it, or empty when the folder
// is the base itself or no base contains it. Among bases of equal depth, the first listed wins.
// With bases /P and /P/2020 and source /P/2020/x/a.jpg, /P gives "2020/x", but /P/2020 has more
// components, so the result is "x".
fs::path LVFileManager::relativeFolderFor(const fs::path& source,
                                          const std::vector<fs::path>& bases) {
    if (bases.empty()) return {};
    const fs::path folder = absoluteNormalFolder(source).parent_path();
    fs::path best;
    std::size_t depth = 0;
    bool found = false;
    for (const fs::path& base : bases) {
        fs::path relative = folder.lexically_relative(base);
        // An empty result, or one starting with "..", means the folder is not below this base.
        if (relative.empty() || *relative.begin() == "..") continue;
        const auto baseDepth = static_cast<std::size_t>(std::distance(base.begin(), base.end()));
        if (found && baseDepth <= depth) continue;
        found = true;
        depth = baseDepth;
        best = relative == "." ? fs::path() : relative;
    }
    return best;
}

LVFileManager& LVFileManager::defaultManager() {
    // Created once. The no-op deleter means releasing the last shared_ptr never deletes the
    // program-wide journal.
    static LVFileManager& manager = []() -> LVFileManager& {
        static LVFileManager m;
        // Shared ownership of the one journal, which lives for the whole program.
        m.setCopyJournal(
            std::shared_ptr<LVCopyJournal>(&LVCopyJournal::sharedJournal(), [](LVCopyJournal*) {}));
        return m;
    }();
    return manager;
}

LVFileManager::LVFileManager()
    : queue_(std::make_unique<lvp::OperationQueue>("LVFileManager", 1)) {}

// The completion handlers that addOperation() installs capture this, so pending operations are
// cancelled before the queue and the manager go.
LVFileManager::~LVFileManager() {
    queue_->cancelAllOperations();
    queue_.reset();
}

// Applies only to operations added afterwards that have no resolver of their own.
void LVFileManager::setResolver(std::shared_ptr<LVFileOperationResolver> resolver) {
    resolver_ = std::move(resolver);
}

std::shared_ptr<LVFileOperationResolver> LVFileManager::resolver() const {
    return resolver_;
}

// The companion setting is read when the copy is queued. nameOf runs only after plan()'s null
// check, so files[i] is set here.
std::shared_ptr<LVCopyOperation> LVFileManager::asyncCopyFiles(
    const LVFileArray& files, const fs::path& folder,
    LVFileOperation::CompletionHandler completion) {
    Batch b = plan(*this, files, folder, [&](std::size_t i) { return files[i]->fileName(); });
    auto op = std::make_shared<LVCopyOperation>(std::move(completion));
    op->setCopiesCompanionFiles(companions_);
    op->setFolderRoot(folder);
    op->setAllItems(std::move(b.files), std::move(b.destinations));
    addOperation(op);
    return op;
}

// names pairs with files by position. A file past the end of names gets an empty name and is left
// out.
std::shared_ptr<LVCopyOperation> LVFileManager::asyncCopyFiles(
    const LVFileArray& files, const fs::path& folder, const std::vector<std::string>& names,
    LVFileOperation::CompletionHandler completion) {
    Batch b = plan(*this, files, folder,
                   [&](std::size_t i) { return i < names.size() ? names[i] : std::string(); });
    auto op = std::make_shared<LVCopyOperation>(std::move(completion));
    op->setCopiesCompanionFiles(companions_);
    op->setFolderRoot(folder);
    op->setAllItems(std::move(b.files), std::move(b.destinations));
    addOperation(op);
    return op;
}

// Each name is the source's stem plus the converter's extension: "IMG_1.CR2" with "jpg" becomes
// "IMG_1.jpg". A null file gets an empty name, which plan() drops.
std::shared_ptr<LVConvertOperation> LVFileManager::asyncConvertFiles(
    const LVFileArray& files, const fs::path& folder, const LVBitmapConverter& converter,
    LVFileOperation::CompletionHandler completion) {
    const std::string extension = converter.imageFileExtension();
    std::vector<std::string> names;
    names.reserve(files.size());
    for (const LVFileRef& f : files)
        names.push_back(f ? fs::path(f->fileName()).stem().string() + "." + extension
                          : std::string());
    return asyncConvertFiles(files, folder, names, converter, std::move(completion));
}

std::shared_ptr<LVConvertOperation> LVFileManager::asyncConvertFiles(
    const LVFileArray& files, const fs::path& folder, const std::vector<std::string>& names,
    const LVBitmapConverter& converter, LVFileOperation::CompletionHandler completion) {
    Batch b = plan(*this, files, folder,
                   [&](std::size_t i) { return i < names.size() ? names[i] : std::string(); });
    auto op = std::make_shared<LVConvertOperation>(std::move(completion));
    op->setFolderRoot(folder);
    op->setConcurrentConversionCount(jobs_);
    // Builds one list of further paths per planned item, aligned with b.files rather than the
    // input. Each path is the folder, the output's subfolder, the item's relative folder, then the
    // file name of the output's path for the planned destination's stem.
    if (const auto& outputs = converter.additionalOutputs(); !outputs.empty()) {
        std::vector<std::vector<fs::path>> further;
        further.reserve(b.files.size());
        for (std::size_t i = 0; i < b.files.size(); ++i) {
            const fs::path relative = relativeFolderFor(b.files[i]->filePath());
            const std::string stem = b.destinations[i].stem().string();
            std::vector<fs::path>& paths = further.emplace_back();
            for (const LVConvertOutput& o : outputs)
                paths.push_back(folder / o.subfolder / relative /
                                fs::path(o.relativePathForStem(stem)).filename());
        }
        op->setAdditionalDestinations(std::move(further));
    }
    // A copy: the convert view goes on editing its converter while this one works.
    std::shared_ptr<const LVBitmapConverter> copy(converter.copy());
    op->setAllItems(std::move(b.files), std::move(b.destinations), copy);
    addOperation(op);
    return op;
}

// The caller's handler runs first, then the copy or convert notice is posted with the batch's
// files, then freed memory is released. The resolver and journal are filled in only where the
// operation has none, so settings made on it before queueing win.
void LVFileManager::addOperation(const std::shared_ptr<LVFileOperation>& operation) {
    const bool converts = std::dynamic_pointer_cast<LVConvertOperation>(operation) != nullptr;
    LVFileOperation::CompletionHandler callers = operation->completionHandler();
    operation->setCompletionHandler([this, callers, converts](LVFileOperation& op, bool cancelled,
                                                              const LVFileArray& files,
                                                              const std::vector<fs::path>& urls) {
        if (callers) callers(op, cancelled, files, urls);
        LVFileNotification::post(
            converts ? kLVFileManagerDidConvertItems : kLVFileManagerDidCopyItems, this,
            kLVFileManagerItemsKey, files);
        // The batch's buffers are gone: what its worker threads' arenas keep goes back too,
        // so that a window converting again and again does not grow.
        lvp::releaseFreedMemory();
    });
    if (resolver_ && !operation->resolver()) operation->setResolver(resolver_);
    if (auto copy = std::dynamic_pointer_cast<LVCopyOperation>(operation); copy && !copy->journal())
        copy->setJournal(journal_);
    queue_->addOperation(operation);
}

void LVFileManager::waitUntilAllOperationsAreFinished() {
    queue_->waitUntilAllOperationsAreFinished();
}

fs::path LVFileManager::uniquePathFor(const fs::path& path) {
    return lvp::uniqueFilePath(path);
}

// fail fills error with the folder's name and the system message for err, and returns what
// LVError::fill returns.
bool LVFileManager::checkWritableFolder(const fs::path& folder, LVError* error) {
    auto fail = [&](int err) {
        return LVError::fill(error, lvp::kFileErrorDomain, err,
                             lv::formatText(lv::localized("The folder “%@” cannot be written to."),
                                            {folder.string()}),
                             std::strerror(err));
    };
    std::error_code ec;
    // ENOTDIR when something other than a folder is there, ENOENT when nothing is.
    if (!fs::is_directory(folder, ec)) return fail(fs::exists(folder, ec) ? ENOTDIR : ENOENT);
    // Permission bits say nothing about a read-only mount or a full disk, nor for root: try.
    const fs::path probe = lvp::temporaryPathBeside(folder / "probe");
    // O_EXCL makes open fail rather than reuse a file already at the probe's path, so no existing
    // file is touched. The probe is removed right after.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return fail(errno);
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}
