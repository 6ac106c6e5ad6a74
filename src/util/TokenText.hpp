// The text form shared by rename patterns and watermark text on the command line: literal text
// with tokens in braces, "{name}" or "{name:option:option}". "{{" and "}}" write a brace; inside a
// token "\" makes the next character literal (\: \} \\), so an option may hold a colon or brace.
//
// Threads: pure functions.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lv {

// A piece of such a text: literal text, or a token with its name and options (`fields`).
struct TokenTextPiece {
    std::string literal;
    std::vector<std::string> fields;  // empty for literal text
    std::string written;              // the token as written, for messages
    bool isToken() const { return !fields.empty(); }
};

// The pieces in order (neighbouring literal text joined), or nullopt with `*reason` set (a
// localised sentence) when a brace is not matched.
std::optional<std::vector<TokenTextPiece>> scanTokenText(std::string_view text,
                                                         std::string* reason);
// Literal text written so that it scans back as it is (braces doubled).
std::string tokenTextLiteral(std::string_view text);
// An option written so that it scans back as it is inside a token.
std::string tokenTextOption(std::string_view option);
// The case options of text tokens by their case kind 0…3: "" (unchanged), "upper", "lower",
// "capitalized".
std::span<const std::string_view> tokenTextCaseOptions();

// What a token of rename patterns and watermark text stands for. Each face offers some of them
// under its own kind numbers (LVBatchRenameToken, LVWatermarkTextToken) and finds their names here,
// so a token is spelt the same in both.
enum class TextToken {
    Counter,         // {counter}: running number (rename)
    CaptureDate,     // {date}: the photo's date (util/CaptureDate.hpp)
    CurrentDate,     // {now}
    OriginalName,    // {name}: the original name without extension
    OriginalNumber,  // {number}: the trailing number of the original name (rename)
    OriginalFolder,  // {folder}
    FindReplace,     // {replace:FIND:REPLACE} (rename)
    Width,
    Height,
    Dpi,
    Profile,
    Maker,  // the photo's facts (util/PhotoFacts.hpp) from here on
    Model,
    Lens,
    Keywords,
    Copyright,
    Owner,
    Title,     // (watermark)
    FileName,  // the output file's name (watermark)
};

struct TextTokenName {
    TextToken token;
    std::string_view name;   // written
    std::string_view alias;  // also read ("" for none)
};
// Every token's names, in the order the help lists them.
std::span<const TextTokenName> textTokenNames();
// The entry of a token; never null for a TextToken value.
const TextTokenName& textTokenName(TextToken token);
// The token whose name or alias is `written`; nullopt for none.
std::optional<TextToken> textTokenNamed(std::string_view written);

}  // namespace lv
