// The files of one shot: a camera RAW and the JPEG or HEIC picture the camera wrote beside it
// (DSC_0042.NEF and DSC_0042.JPG) — the same folder, exactly the same name stem, the types told
// by the extension (in any case) without reading the files.
//
// Copying and renaming keep such a pair together; the library shows it as one photo's partners.
// Threads: pure functions.
#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

namespace lvp {

bool isCameraRawFileName(const std::filesystem::path& file);
// JPEG or HEIC (HEIF): what a camera or phone writes beside its RAW.
bool isRawPartnerFileName(const std::filesystem::path& file);

// For each file of `files`, the index of the file whose shot it belongs to and that is listed
// first: itself for a file without partner among `files` and for the first of a pair, the other
// one's index for the second. Each RAW pairs with at most one JPEG or HEIC and the other way
// round, the first listed winning.
std::vector<std::size_t> shotLeaders(const std::vector<std::filesystem::path>& files);

}  // namespace lvp
