// The codes of LVErrorDomain errors (LVError, Error.hpp), named once.
//
// Failures are told apart by them in logs, tests and the answers remembered for a kind of failure
// (LVFileOperationFailure keys on domain and code), so a code never changes its number. The image
// service's connection errors carry the errno value that caused them instead (EMSGSIZE, EBADMSG …).
#pragma once

#include <cstdint>

namespace LVErrorCode {
// Input without a code of its own: a regular expression or date pattern, an image archive, a file
// whose facts cannot be read, a grouping preset without a name.
inline constexpr std::int64_t kGeneral = 0;
// An output file (a converted photo, a preset file, the preset folder) cannot be written, or a
// photo could not be converted for a reason no stage gave (lvp::ImageDestination::kWriteErrorCode).
inline constexpr std::int64_t kFileNotWritten = 1;
// An action failed on a photo.
inline constexpr std::int64_t kStageFailed = 2;
// A preset or stages file cannot be used, or no convert preset has the name asked for.
inline constexpr std::int64_t kUnusablePreset = 3;
// A preset name that cannot be used, is taken, or names no preset.
inline constexpr std::int64_t kPresetName = 4;
// Rename pattern text that does not read.
inline constexpr std::int64_t kRenamePattern = 5;
// An image file that cannot be read (corrupt, or no image we decode: lvp::ImageSource::kReadError).
inline constexpr std::int64_t kUnreadableImage = 259;
}  // namespace LVErrorCode
