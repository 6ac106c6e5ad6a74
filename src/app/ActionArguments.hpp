// Actions given on the command line: `--action 'KIND:KEY=VALUE,KEY=VALUE'` builds one stage, and
// `lumivorant actions` describes every kind, both from the kinds' parameter tables.
//
// KIND is a kind's short name (its class name without "LVConvert", any case: "scale",
// "watermarktext", "colorprofile"), its display name in any case with or without spaces or
// hyphens ("convert-to-profile"), or its identifier. KEY is an archive key (any case). Values by
// type: booleans yes/no/true/false/on/off/1/0; numbers within the parameter's limits; strings as
// written; dates "yyyy-MM-dd HH:mm:ss" or EXIF "yyyy:MM:dd HH:mm:ss" (local time); colours
// "#RRGGBB" or "#RRGGBBAA" (sRGB); point arrays "x:y/x:y/…"; files a path; watermark text with
// tokens in braces ("© {owner}, {capturedate:1:2}"). A comma inside a value is written "\,".
// Errors: a message naming the kind, the key and what is allowed; no stage is made then.
#pragma once

#include <memory>
#include <string>
#include <string_view>

class LVConvertStage;
struct LVStageKind;

namespace lv::cli {

// The stage an --action argument describes, or nullptr with `*message` set.
std::shared_ptr<LVConvertStage> stageFromActionArgument(std::string_view argument,
                                                        std::string* message);
// The registry row a kind name or identifier names, or nullptr.
const LVStageKind* kindForActionName(std::string_view name);
// The short command-line name of a kind ("scale", "watermarktext").
std::string actionName(const LVStageKind& kind);
// The listing of `lumivorant actions`: every kind with its parameters, their value types,
// defaults and limits.
std::string actionsDescription();

}  // namespace lv::cli
