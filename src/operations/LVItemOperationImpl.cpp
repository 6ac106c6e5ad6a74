// Copying and converting one photo through a temporary file, with the retry loop of failures.
#include "operations/LVItemOperationImpl.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "convert/LVBitmapConverter.hpp"
#include "operations/LVFileConvertItem.hpp"
#include "operations/LVFileManager.hpp"
#include "operations/LVFileOperation.hpp"
#include "platform/foundation/ErrorCodes.hpp"
#include "platform/foundation/FileUtilities.hpp"
#include "platform/imageio/ImageDestination.hpp"
#include "util/Localization.hpp"

namespace fs = std::filesystem;

namespace {

using Answer = LVResolveActionType;

// The EEXIST code makes failureKindForError class this as an existing destination, so the resolver
// offers Skip, Keep Both Files, Replace and Stop; the texts name the destination's file and its
// folder's name.
LVError existsError(const fs::path& destination) {
    LVError e;
    LVError::fill(
        &e, lvp::kFileErrorDomain, EEXIST,
        lv::formatText(lv::localized("“%@” already exists."), {destination.filename().string()}),
        lv::formatText(
            lv::localized("A file named “%@” is already in the folder “%@”."),
            {destination.filename().string(), destination.parent_path().filename().string()}));
    return e;
}

// `err` is an errno value from the move, and its strerror text is given as the last text of the
// error.
LVError writeError(const fs::path& destination, int err) {
    LVError e;
    LVError::fill(&e, lvp::kFileErrorDomain, err,
                  lv::formatText(lv::localized("The file “%@” couldn’t be written."),
                                 {destination.filename().string()}),
                  std::strerror(err));
    return e;
}

// ECANCELED is not EEXIST, so this error is classed as an unhandled failure wherever its kind is
// asked.
LVError cancelledError(const fs::path& destination) {
    LVError e;
    LVError::fill(&e, lvp::kFileErrorDomain, ECANCELED,
                  lv::formatText(lv::localized("“%@” was not written: the operation was stopped."),
                                 {destination.filename().string()}));
    return e;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) return;
    // The search resumes after the inserted text, so a replacement containing `from` is not
    // replaced again: "a" to "aa" in "xa" gives "xaa" and ends.
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
}

// Messages name the file the user asked for, never our hidden temporary file.
void nameDestination(LVError& error, const fs::path& temporary, const fs::path& destination) {
    // Only file names are swapped, not whole paths, so a message naming the hidden temporary file
    // names the destination file instead.
    const std::string from = temporary.filename().string(), to = destination.filename().string();
    replaceAll(error.description, from, to);
    replaceAll(error.failureReason, from, to);
    replaceAll(error.recoverySuggestion, from, to);
}

// Moves a complete temporary file to `destination`: without replacing anything, or over an
// existing file for "Replace".
bool moveIntoPlace(const fs::path& temporary, const fs::path& destination, bool replace,
                   LVError* error) {
    if (replace) {
        if (lvp::replaceFile(destination, temporary, error)) return true;
        // A failed replace reports the error from lvp::replaceFile, which may name the temporary
        // file, so its texts are renamed.
        if (error) nameDestination(*error, temporary, destination);
        return false;
    }
    // The non-replacing move returns an errno value; EEXIST (a file appeared at the destination
    // meanwhile) becomes the existing-destination error, so the user can still answer Keep Both or
    // Replace.
    const int err = lvp::moveFileWithoutReplacing(temporary, destination);
    if (err == 0) return true;
    if (error) *error = err == EEXIST ? existsError(destination) : writeError(destination, err);
    return false;
}

bool samePath(const fs::path& a, const fs::path& b) {
    // The lexical check is tried first; fs::equivalent then also catches two spellings or links of
    // one existing file. If it fails, for example because the destination does not exist, the
    // paths count as different.
    if (a.lexically_normal() == b.lexically_normal()) return true;
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

}  // namespace

LVItemOperationImpl::~LVItemOperationImpl() {
    // Whatever temporary files of this batch are still registered are removed when the worker goes
    // away.
    cleanup();
}

fs::path LVItemOperationImpl::trackedTemporaryBeside(const fs::path& destination) {
    fs::path temporary = lvp::temporaryPathBeside(destination);
    // Registration takes the lock because prepareConversion may pick temporaries on several
    // threads at once.
    std::lock_guard lock(mutex_);
    temporaryPaths_.insert(temporary);
    return temporary;
}

void LVItemOperationImpl::forget(const fs::path& temporary) {
    std::lock_guard lock(mutex_);
    temporaryPaths_.erase(temporary);
}

void LVItemOperationImpl::discard(const fs::path& temporary) {
    if (temporary.empty()) return;
    ::unlink(temporary.c_str());
    forget(temporary);
}

void LVItemOperationImpl::cleanup() {
    std::set<fs::path> left;
    {
        std::lock_guard lock(mutex_);
        // The set is swapped out under the lock and unlinked outside it, so other threads are not
        // held up by file removal.
        left.swap(temporaryPaths_);
    }
    for (const fs::path& p : left) ::unlink(p.c_str());
}

bool LVItemOperationImpl::copyFile(const LVFileRef& file, fs::path& destination, LVError* error,
                                   CopyOutcome* outcome) {
    const fs::path source = file->filePath();
    if (outcome) *outcome = CopyOutcome::None;
    // Copying a file onto itself would be a no-op at best, so it succeeds at once and the outcome
    // stays None.
    if (samePath(source, destination)) return true;  // nothing to do, and nothing to lose

    // Each attempt makes a fresh complete copy beside the destination and registers it for cleanup
    // before moving it. After a successful move nothing is left at the temporary path, so the
    // discard only removes a copy whose move failed.
    auto attempt = [&](bool replace, LVError* out) {
        LVError copyError;
        std::optional<fs::path> temporary =
            lvp::copyToTemporaryFileBeside(source, destination, &copyError);
        if (!temporary) {
            if (out) *out = copyError;
            return false;
        }
        {
            std::lock_guard lock(mutex_);
            temporaryPaths_.insert(*temporary);
        }
        bool ok = moveIntoPlace(*temporary, destination, replace, out);
        discard(*temporary);
        // "Replace" when nothing was there any more still counts as replacing: undo then keeps
        // the file rather than risk removing one it did not create.
        if (ok && outcome) *outcome = replace ? CopyOutcome::Replaced : CopyOutcome::Created;
        return ok;
    };

    LVError last;
    bool ok = false;
    std::error_code ec;
    // symlink_status makes even a dangling symbolic link at the destination count as taken.
    if (fs::exists(fs::symlink_status(destination, ec)))
        last = existsError(destination);  // asked before copying: the answer may well be "Skip"
    else if (makeFolderFor(destination, &last))
        ok = attempt(false, &last);
    // Try Again retries the same path, and Keep Both switches `destination` to a unique path,
    // which the caller then sees through the reference. Any other answer (Skip, Stop, Undecided)
    // ends with the last error.
    while (!ok) {
        if (operation_.isCancelled()) break;
        LVResolveAction answer = operation_.resolveError(last, file, destination);
        if (answer.actionType == Answer::TryAgain) {
            ok = attempt(false, &last);
        } else if (answer.actionType == Answer::KeepBoth) {
            destination = LVFileManager::uniquePathFor(destination);
            ok = attempt(false, &last);
        } else if (answer.actionType == Answer::Replace) {
            // A Replace over one of the operation's own source files is refused with
            // originalError, and the resolver is not asked again.
            if (operation_.isSourceFile(destination)) {
                last = LVFileOperation::originalError(destination);
                break;
            }
            ok = attempt(true, &last);
        } else {
            break;
        }
    }
    if (!ok && error) *error = last;
    return ok;
}

bool LVItemOperationImpl::makeFolderFor(const fs::path& destination, LVError* error) const {
    const fs::path folder = destination.parent_path();
    const fs::path& root = operation_.folderRoot();
    std::error_code ec;
    // With no parent folder, or one that is already a directory, there is nothing to make; an
    // error from is_directory counts as missing.
    if (folder.empty() || fs::is_directory(folder, ec)) return true;
    // Only below a root that is there: a missing output folder is the user's to answer.
    const fs::path below = folder.lexically_normal().lexically_relative(root.lexically_normal());
    // Nothing is made outside the root. For root /Out and folder /Other/x, `below` is ../Other/x,
    // so the folder stays missing, and the later write fails with an error the user answers.
    if (root.empty() || below.empty() || *below.begin() == ".." || !fs::is_directory(root, ec))
        return true;
    // The folders about to be made, outermost first, so that the operation can say so (the copy
    // journal removes them again on undo when they are empty).
    std::vector<fs::path> missing;
    // Walks up until it reaches the root or an existing folder. For root /Out and folder /Out/a/b
    // with only /Out existing, this gives [/Out/a, /Out/a/b].
    for (fs::path f = folder; f != root && !fs::exists(f, ec); f = f.parent_path())
        missing.insert(missing.begin(), f);
    fs::create_directories(folder, ec);
    // The operation hears of the new folders only when create_directories reported no error.
    if (!ec) operation_.didMakeFolders(missing);
    // A folder that exists after a failed create_directories, say one made meanwhile by a parallel
    // prepareConversion, counts as made.
    if (!ec || fs::is_directory(folder)) return true;
    return LVError::fill(
        error, lvp::kFileErrorDomain, ec.value(),
        lv::formatText(lv::localized("The folder “%@” couldn’t be made."), {folder.string()}),
        ec.message());
}

LVItemOperationImpl::PreparedConversion LVItemOperationImpl::prepareConversion(
    const LVFileRef& file, const fs::path& destination, const LVBitmapConverter& converter,
    bool evenIfExists, const std::vector<fs::path>& further) {
    PreparedConversion p;
    std::error_code ec;
    // evenIfExists is how the Replace answer re-prepares without being stopped again by the taken
    // name.
    if (!evenIfExists && fs::exists(fs::symlink_status(destination, ec))) {
        // Asked before converting: the answer may well be "Skip".
        p.destinationExisted = true;
        p.error = existsError(destination);
        return p;
    }
    if (!makeFolderFor(destination, &p.error)) return p;
    for (const fs::path& d : further)
        if (!makeFolderFor(d, &p.error)) return p;
    // These temporary paths are only chosen and registered here; the converter creates the files.
    p.temporary = trackedTemporaryBeside(destination);
    std::vector<LVConversionRun::Destination> furtherOutputs;
    for (const fs::path& d : further) {
        p.furtherTemporaries.push_back(trackedTemporaryBeside(d));
        furtherOutputs.push_back({p.furtherTemporaries.back(), d.filename().string()});
    }
    LVFileConvertItem item(file);
    lvp::ImageWriteWarnings warnings;  // the conversion saves on this thread
    const bool converted =
        converter.convertFile(item, p.temporary, &p.error, destination.filename().string(),
                              &p.lossless, furtherOutputs, &p.notes);
    // Warnings the image writer raised on this thread during the conversion join the notes,
    // whether or not the conversion succeeded.
    for (std::string& w : warnings.take()) p.notes.push_back(std::move(w));
    if (!converted) {
        // On failure every temporary is removed and cleared, and error texts naming a temporary
        // name its destination instead.
        discard(p.temporary);
        nameDestination(p.error, p.temporary, destination);
        for (std::size_t k = 0; k < further.size(); ++k) {
            discard(p.furtherTemporaries[k]);
            nameDestination(p.error, p.furtherTemporaries[k], further[k]);
        }
        p.temporary.clear();
        p.furtherTemporaries.clear();
        // A converter that fails without filling in an error gets a generic LVErrorDomain error,
        // which is classed as a conversion failure (Skip, Stop).
        if (p.error.domain.empty())
            LVError::fill(&p.error, LVErrorDomain, LVErrorCode::kFileNotWritten,
                          lv::formatText(lv::localized("“%@” could not be converted."),
                                         {destination.filename().string()}));
        return p;
    }
    p.converted = true;
    return p;
}

bool LVItemOperationImpl::finishConversion(PreparedConversion p, const LVFileRef& file,
                                           fs::path& destination,
                                           const LVBitmapConverter& converter, LVError* error,
                                           const std::vector<fs::path>& further, bool* lossless,
                                           std::vector<std::string>* notes) {
    bool replace = false;
    // Keep Both re-prepares at a unique path, which may be taken again and go round once more.
    // Replace re-prepares with evenIfExists, which ends the loop. When the operation is cancelled,
    // the resolver is not asked and an empty answer is taken instead.
    while (p.destinationExisted) {
        LVResolveAction answer = operation_.isCancelled()
                                     ? LVResolveAction{}
                                     : operation_.resolveError(p.error, file, destination);
        if (answer.actionType == Answer::KeepBoth) {
            destination = LVFileManager::uniquePathFor(destination);
            p = prepareConversion(file, destination, converter, false, further);
        } else if (answer.actionType == Answer::Replace) {
            if (operation_.isSourceFile(destination)) {
                if (error) *error = LVFileOperation::originalError(destination);
                return false;
            }
            replace = true;
            // `replace` carries on into placing the main output and every additional one.
            p = prepareConversion(file, destination, converter, true, further);
        } else {
            if (error) *error = p.error;
            return false;
        }
    }
    auto discardFurther = [&](std::size_t from) {
        for (std::size_t k = from; k < p.furtherTemporaries.size(); ++k)
            discard(p.furtherTemporaries[k]);
    };
    // A cancellation after converting drops the finished temporaries and fails the item with the
    // cancellation error.
    if (operation_.isCancelled()) {
        discard(p.temporary);
        discardFurther(0);
        if (error) *error = cancelledError(destination);
        return false;
    }
    if (!p.converted) {
        // Only "Skip" and "Stop" are offered: the item fails either way.
        operation_.resolveError(p.error, file, destination);
        if (error) *error = p.error;
        return false;
    }
    // The main output is placed first; if it cannot be placed, the additional outputs are
    // discarded without being placed.
    if (!placeTemporary(p.temporary, file, destination, replace, error)) {
        discardFurther(0);
        return false;
    }
    // An output that cannot be placed (skipped, say) fails the photo; the others still go.
    bool all = true;
    for (std::size_t k = 0; k < p.furtherTemporaries.size(); ++k) {
        if (operation_.isCancelled()) {
            discardFurther(k);
            // discardFurther(k) removes this output and the later ones; outputs placed before it
            // stay.
            if (error && all) *error = cancelledError(further[k]);
            return false;
        }
        // placeTemporary may rename a copy of the path to a unique one on Keep Both, but the new
        // name is not passed back to the caller.
        fs::path target = further[k];
        LVError placeError;
        if (!placeTemporary(p.furtherTemporaries[k], file, target, replace, &placeError)) {
            // `all` is still true only before the first failure, so `error` keeps the first
            // failing output's error.
            if (error && all) *error = placeError;
            all = false;
        }
    }
    if (lossless) *lossless = p.lossless;
    // The notes go to the caller when it asks for them; otherwise non-empty notes go to the
    // operation.
    if (notes)
        *notes = std::move(p.notes);
    else if (!p.notes.empty())
        operation_.noteNotes(std::move(p.notes));
    return all;
}

bool LVItemOperationImpl::convertFile(const LVFileRef& file, fs::path& destination,
                                      const LVBitmapConverter& converter, LVError* error,
                                      const std::vector<fs::path>& further, bool* lossless,
                                      std::vector<std::string>* notes) {
    // Both halves run back to back on the calling thread; only callers of the two halves
    // separately convert ahead in parallel.
    return finishConversion(prepareConversion(file, destination, converter, false, further), file,
                            destination, converter, error, further, lossless, notes);
}

bool LVItemOperationImpl::placeTemporary(const fs::path& temporary, const LVFileRef& file,
                                         fs::path& destination, bool replace, LVError* error) {
    LVError last;
    // A Replace over a source file becomes a non-replacing move, which fails with EEXIST and
    // reaches the resolver, where Replace is then refused with originalError.
    if (replace && operation_.isSourceFile(destination)) replace = false;  // asked again below
    bool ok = moveIntoPlace(temporary, destination, replace, &last);
    while (!ok) {
        if (operation_.isCancelled()) break;
        LVResolveAction answer = operation_.resolveError(last, file, destination);
        if (answer.actionType == Answer::TryAgain) {
            // Try Again keeps the current `replace` choice, so a retried Replace still renames
            // over the file.
            ok = moveIntoPlace(temporary, destination, replace, &last);
        } else if (answer.actionType == Answer::KeepBoth) {
            destination = LVFileManager::uniquePathFor(destination);
            ok = moveIntoPlace(temporary, destination, false, &last);
        } else if (answer.actionType == Answer::Replace) {
            if (operation_.isSourceFile(destination)) {
                last = LVFileOperation::originalError(destination);
                break;
            }
            replace = true;
            ok = moveIntoPlace(temporary, destination, true, &last);
        } else {
            break;
        }
    }
    // The temporary is consumed whatever happened: after a successful move nothing is left there,
    // and after a failure the finished file is removed.
    discard(temporary);
    if (!ok && error) *error = last;
    return ok;
}
