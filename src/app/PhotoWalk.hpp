// The photos a convert or copy run takes from the files and folders named on its command line —
// found by the import's own walk (LVImportOperation), as the window and `list` find them — and
// the report of every file that walk met but did not take, shared by convert, copy and list.
//
// What is taken: every picture of a type we decode, by name or, for files without a known
// extension, by content; links are followed (a folder reached twice is walked once). What is not
// taken is named with the reason: files that do not exist, folders that cannot be read and files
// named directly that are no photos count as failures (photos asked for that were not read);
// hidden items, files that are no pictures, broken links inside folders, folders met twice and
// the folder the outputs go to are left out by the walk's rules. XMP sidecars go with their
// photos and are not named.
//
// Threads: call from the main thread (the walk runs on its own queue and is waited for).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "library/LVImportOperation.hpp"

namespace lv::cli {

struct PhotoWalk {
    std::vector<std::filesystem::path> photos;  // spelled as the user named them, walk order
    std::vector<std::string> failures;          // one sentence each, a file or folder named
    std::size_t unreadFormats = 0;       // of the failures: pictures of formats we do not read
    std::vector<LVImportIssue> leftOut;  // met but not taken, by the walk's rules
};

// Walks `inputs`, leaving out the folders of `skipped` met inside them (where the outputs go).
PhotoWalk walkPhotos(const std::vector<std::filesystem::path>& inputs,
                     const std::vector<std::filesystem::path>& skipped);

// The issues among `issues` (of a walk of `inputs`) that are failures, as described above.
std::vector<LVImportIssue> walkFailures(const std::vector<LVImportIssue>& issues,
                                        const std::vector<std::filesystem::path>& inputs);

// Prints each issue as "lumivorant COMMAND: PATH: TEXT" on stderr, then the counts of the hidden
// items and of the files that are no photos ("2 hidden items skipped").
void printIssues(std::string_view command, const std::vector<LVImportIssue>& issues);

}  // namespace lv::cli
