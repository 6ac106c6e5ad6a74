// The freedesktop trash: moving files into it, finding what another program moved there, and
// putting files back — the one trash of the program (the photo list's Move to Trash, its undo, and
// photos dragged onto the desktop's trash).
//
// Where a file goes (the freedesktop trash layout): the home trash ($XDG_DATA_HOME/Trash)
// when the file lies on the same volume; otherwise the trash at the top of the file's volume —
// $topdir/.Trash/$uid when the administrator made $topdir/.Trash (a sticky folder, not a link),
// else $topdir/.Trash-$uid. Each trashed file gets an info file "NAME.trashinfo" in info/ (Path=
// the original path, absolute for the home trash and relative to $topdir there, percent-encoded;
// DeletionDate= local time) and moves to files/NAME under a name no other entry uses. Files are
// renamed, never copied: a file whose volume has no trash the user may write stays where it is and
// the call fails.
//
// Threads: every function may be called from any thread; they touch only the paths given and the
// trash folders. Errors: false / nullopt with the LVError filled (domain kFileErrorDomain, code =
// errno, description naming the file); nothing is half done — an info file written for a move
// that failed is removed again.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/foundation/Error.hpp"

namespace lvp {

struct TrashedFile {
    std::filesystem::path original;  // where the file was
    std::filesystem::path trashed;   // …/Trash/files/NAME
    std::filesystem::path info;      // …/Trash/info/NAME.trashinfo
    friend bool operator==(const TrashedFile&, const TrashedFile&) = default;
};

// Moves the file (or folder, or link itself) at `path` to the trash of its volume.
std::optional<TrashedFile> moveToTrash(const std::filesystem::path& path, LVError* error = nullptr);

// Puts a trashed file back at its original path (making its folder again if it went) and removes
// its info file. Refused, with both left as they are, when something is at the original path now
// or the trashed file is gone (the trash was emptied).
bool restoreFromTrash(const TrashedFile& item, LVError* error = nullptr);

// The newest trash entry whose original path is `original`, in the home trash and the trashes of
// the volume `original` was on; nullopt when there is none (or its file is gone). For files that
// another program (the file manager) moved to the trash.
std::optional<TrashedFile> findInTrash(const std::filesystem::path& original);

// The home trash folder ($XDG_DATA_HOME/Trash); nothing is created.
std::filesystem::path homeTrashFolder();

}  // namespace lvp
