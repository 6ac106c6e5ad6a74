// LVBatchRenameSettings: a rename pattern — literal text and tokens in order — with its archive
// form, the clipboard form used between pattern fields, and the editing rule of the field.
//
// A plain value: copying copies every piece (deep). Reading archives and clipboard contents never
// fails; elements that are neither text nor a token dictionary are dropped. Threads: concurrent
// reads are safe.
#pragma once

#include "platform/foundation/Error.hpp"
#include "platform/value/Value.hpp"
#include "rename/LVBatchRenameToken.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// One piece of a pattern: literal text or a token.
using LVBatchRenamePiece = std::variant<std::string, LVBatchRenameToken>;

// Archive key of the pattern dictionary.
inline constexpr std::string_view kLVBatchRenameTokensKey = "Tokens";

// The clipboard type under which pattern pieces are exchanged (a property list, see
// LVBatchRenameSettings::clipboardData).
inline constexpr std::string_view LVTokenPasteboardType = "application/x-lumivorant-rename-tokens";

class LVBatchRenameSettings {
  public:
    LVBatchRenameSettings() = default;
    explicit LVBatchRenameSettings(std::vector<LVBatchRenamePiece> tokens)
        : tokens_(std::move(tokens)) {}

    // Reads {"Tokens": [string | token dictionary, …]}; a missing or mistyped "Tokens" (or a
    // value that is not a dictionary) gives an empty pattern.
    static LVBatchRenameSettings settingsFromDictionary(const lvp::Value& dictionary);
    // {"Tokens": [...]}: text as strings, tokens as token dictionaries.
    lvp::Dictionary dictionaryRepresentation() const;

    const std::vector<LVBatchRenamePiece>& tokens() const { return tokens_; }
    void setTokens(std::vector<LVBatchRenamePiece> tokens) { tokens_ = std::move(tokens); }

    // The pattern holds a Capture Date token.
    bool usesCaptureDate() const;

    // Element-wise: text by string equality, tokens by token equality.
    friend bool operator==(const LVBatchRenameSettings&, const LVBatchRenameSettings&) = default;

    // The archived form of pieces (the "Tokens" array, and the clipboard's array).
    static lvp::Array archivedPieces(std::span<const LVBatchRenamePiece> pieces);
    // Dictionaries become tokens, strings stay text, anything else is dropped.
    static std::vector<LVBatchRenamePiece> piecesFromArchive(const lvp::Array& array);

    // The field's rule for pieces added at one time: consecutive texts are joined into one and
    // empty texts dropped.
    static std::vector<LVBatchRenamePiece> joiningStrings(std::vector<LVBatchRenamePiece> pieces);

    // Clipboard: the archived pieces as a binary property list (nullopt, *error filled, if the
    // pieces hold something a property list cannot store).
    static std::optional<lvp::Data> clipboardData(std::span<const LVBatchRenamePiece> pieces,
                                                  LVError* error = nullptr);
    // Paste: when `tokenData` (the clipboard's LVTokenPasteboardType contents, if any) is a
    // property list holding a non-empty array, its pieces; otherwise `plainText` as one text piece
    // when non-empty; otherwise nothing. Damaged data falls back to the text.
    static std::vector<LVBatchRenamePiece> piecesFromClipboard(
        std::optional<std::span<const std::uint8_t>> tokenData, std::string_view plainText);

  private:
    std::vector<LVBatchRenamePiece> tokens_;
};
