// Actions given on the command line: `--action 'KIND:KEY=VALUE,KEY=VALUE'` builds one stage, and
// `lumivorant actions [KIND]` describes the kinds, both from the kinds' parameter tables.
//
// KIND is a kind's short name (its class name without "LVConvert", any case: "scale",
// "watermarktext", "colorprofile"), its display name in any case with or without spaces or
// hyphens ("convert-to-profile"), or its identifier. KEY is an archive key (any case). Values by
// type: booleans yes/no/true/false/on/off/1/0; a mode by its name ("long-edge", "top-left") or its
// number; numbers within the parameter's limits; strings as written; dates "yyyy-MM-dd HH:mm:ss"
// or EXIF "yyyy:MM:dd HH:mm:ss" (local time); colours "#RRGGBB" or "#RRGGBBAA" (sRGB); point
// arrays "x:y/x:y/…" within the parameter's limits (curves: levels 0 to 255); files the path of
// an existing file; watermark text in the token text of LVWatermarkTextPattern. A value in double
// quotes may hold commas ("MMM dd, yyyy"), as may a token in braces; "\," and "\"" write a comma
// and a quote anywhere.
//
// A setting without "=" may be a short form of one of the kind's modes (LVParameterMode::forms):
// `scale:50%`, `scale:2048` (the long edge), `rotate:90` (clockwise, as people type it); a
// mode's value may be given by a form without numbers as well (`rotate=-90`).
//
// A setting that the current modes do not use (scaleToEdge while scaleMode is percent) selects
// the one mode of a parameter not given that uses it, with a note (color of a text watermark turns
// its outline off); when several modes would, or the mode was given, it is refused listing them.
// Errors: a message naming the kind, the key and what is allowed; no stage is made then.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class LVConvertStage;
struct LVStageKind;

namespace lv::cli {

// The stage an --action argument describes, or nullptr with `*message` set. `notes` receives a
// line for each mode selected because a setting needs it.
std::shared_ptr<LVConvertStage> stageFromActionArgument(std::string_view argument,
                                                        std::string* message,
                                                        std::vector<std::string>* notes = nullptr);
// The registry row a kind name or identifier names, or nullptr.
const LVStageKind* kindForActionName(std::string_view name);
// The short command-line name of a kind ("scale", "watermarktext").
std::string actionName(const LVStageKind& kind);
// The listing of `lumivorant actions`: every kind by menu group with its settings (labels, value
// types or mode names, units, limits, defaults, the fields each mode uses).
std::string actionsDescription();
// Every kind's short forms with the modes they choose ("scale:50% (percent), … rotate:90
// (90-right) …"), for the help of convert.
std::string shortFormsDescription();
// The listing of one kind, ending with an example command.
std::string actionDescription(const LVStageKind& kind);
// The example --action argument of a kind (it parses back to a stage).
std::string actionExample(const LVStageKind& kind);

}  // namespace lv::cli
