// LVWatermarkTextPattern: the one-line text form of a text watermark's tokens array, for the
// command line (`--action 'watermarktext:tokens=…'`, `lumivorant actions`). It is the text form
// of rename patterns (util/TokenText.hpp) with the watermark's tokens:
//
//   {date} {date:PATTERN}   capture date (else the file's creation date); alias {capturedate}
//   {now} {now:PATTERN}     the current date and time; alias {currentdate}
//                           PATTERN is a date pattern, a time pattern or both separated by a
//                           space, as for rename patterns (yyyy-MM-dd, MMMM dd, yyyy, HH:mm …);
//                           default MMMM dd, yyyy. Two numbers D:T name the format identifiers.
//   {width} {height} {dpi}  image size at this point of the chain, resolution; aliases
//                           {imagewidth} {imageheight} {imagedpi}
//   {profile} {maker} {model} {lens} {keywords} {copyright} {owner} {title}   colour profile,
//                           camera maker and model, lens, IPTC keywords, copyright, owner, IPTC
//                           title; aliases {colorprofile} {cameramaker} {cameramodel}
//                           {lensmodel} {iptctitle}
//   {name} {name:trim}      original name (trim: without its trailing number); alias
//                           {originalname}
//   {filename} {filename:trim}   the output file's name
//   {folder}                folder holding the original; alias {originalfolder}
// Tokens of text (dates and the metadata fields) take a last option upper, lower or capitalized.
// Token names ignore case, spaces, hyphens and underscores ({Capture Date} is {date}).
//
// Threads: pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/value/Value.hpp"

class LVWatermarkTextPattern {
  public:
    // The tokens array (strings and token dictionaries) of a text, or nullopt with `*reason` set
    // (naming the faulty token and what is allowed).
    static std::optional<lvp::Value> parse(std::string_view text, std::string* reason);
    // The text of a tokens array; parse(format(t)) gives t back for every array of known tokens
    // with settings the text can say. Tokens of unknown kinds are left out.
    static std::string format(const lvp::Value& tokens);
    // The token names, for messages: "{date}, {now}, {width}, …".
    static std::string tokenNames();

    LVWatermarkTextPattern() = delete;
};
