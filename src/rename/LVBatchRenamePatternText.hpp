// LVBatchRenamePatternText: the one-line text form of a rename pattern, for the command line
// (`lumivorant copy --rename`, `lumivorant presets show`). Each token of the text stands for one
// rename token; the rest is literal text.
//
//   {counter} {counter:DIGITS} {counter:DIGITS:START}   running number, zero-padded to DIGITS
//                                  (default: no padding), first photo START (default 1); alias
//                                  {index}
//   {date} {date:PATTERN}         capture date (else the file's creation date) in the user's
//                                  locale; PATTERN is one of the date patterns (yyyy-MM-dd,
//                                  MMM dd, yyyy, dd-MM-yyyy, yyyy, MM, dd, EEEE, …), one of the
//                                  time patterns (HH-mm-ss, HH:mm, hh a, …) or a date pattern, a
//                                  space and a time pattern; default MMM dd, yyyy
//   {now} {now:PATTERN}           today's date and time, patterns as for {date}
//   {name} {name:trim}            original name without extension; trim drops its trailing
//                                  number and what follows it
//   {number}                      the trailing number of the original name; alias
//                                  {original-index}
//   {folder}                      name of the folder holding the photo
//   {replace:FIND:REPLACE}        original name with every FIND (ignoring case) made REPLACE;
//                                  an empty FIND leaves the name as it is
//   {width} {height} {dpi}        image size in pixels, resolution in dots per inch
//   {profile} {maker} {model} {lens} {keywords} {copyright} {owner}   colour profile, camera
//                                  maker, camera model, lens model, IPTC keywords, copyright,
//                                  owner
//   {ext}                         the extension; allowed only at the very end, where it changes
//                                  nothing (the extension is always added)
// Text tokens (date, now, name, folder, replace and the metadata fields) also take one case
// option, written last: upper, lower or capitalized ({name:trim:lower}, {maker:upper},
// {replace:a:b:upper}; in replace only as a third option, so {replace:a:upper} replaces "a" by
// "upper").
// "{{" and "}}" write a brace; inside a token "\" makes the next character literal (\: \} \\).
//
// Threads: pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Error.hpp"
#include "rename/LVBatchRenameSettings.hpp"

class LVBatchRenamePatternText {
  public:
    // nullopt with the error (naming the faulty token) for text that is not a pattern.
    static std::optional<LVBatchRenameSettings> parse(std::string_view text,
                                                      LVError* error = nullptr);
    // The text form of a pattern. Reading it back gives the same tokens, as the renamer sees
    // them (LVBatchRenameToken::normalized), for every token the text form can write: tokens of
    // an unknown kind, and a date token with neither a date nor a time part, are written as
    // {?kind}, which parse refuses.
    static std::string format(const LVBatchRenameSettings& settings);

    LVBatchRenamePatternText() = delete;
};
