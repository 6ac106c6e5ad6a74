// Rename patterns: archive and clipboard forms and the field's joining rule.
#include "rename/LVBatchRenameSettings.hpp"

#include "platform/value/PropertyList.hpp"

LVBatchRenameSettings LVBatchRenameSettings::settingsFromDictionary(const lvp::Value& dictionary) {
    const lvp::Value* tokens = dictionary.find(kLVBatchRenameTokensKey);
    if (!tokens || !tokens->array()) return {};
    return LVBatchRenameSettings(piecesFromArchive(*tokens->array()));
}

lvp::Dictionary LVBatchRenameSettings::dictionaryRepresentation() const {
    lvp::Dictionary out;
    out.set(kLVBatchRenameTokensKey, archivedPieces(tokens_));
    return out;
}

lvp::Array LVBatchRenameSettings::archivedPieces(std::span<const LVBatchRenamePiece> pieces) {
    lvp::Array out;
    out.reserve(pieces.size());
    // Each piece becomes one element in order: text as a string (empty text included), a token as
    // its dictionary. piecesFromArchive therefore rebuilds the same sequence.
    for (const LVBatchRenamePiece& piece : pieces) {
        if (const auto* text = std::get_if<std::string>(&piece))
            out.emplace_back(*text);
        else
            out.emplace_back(std::get<LVBatchRenameToken>(piece).dictionaryRepresentation());
    }
    return out;
}

std::vector<LVBatchRenamePiece> LVBatchRenameSettings::piecesFromArchive(const lvp::Array& array) {
    std::vector<LVBatchRenamePiece> out;
    out.reserve(array.size());
    // An array element is either kept as one piece or skipped, so the result can be shorter than
    // the array but never reordered.
    for (const lvp::Value& element : array) {
        if (const lvp::Dictionary* d = element.dictionary())
            out.emplace_back(LVBatchRenameToken::tokenFromDictionary(*d));
        else if (const std::string* s = element.string())
            out.emplace_back(*s);
        // Numbers, dates and the like cannot be shown in a pattern field or make a name.
    }
    return out;
}

std::vector<LVBatchRenamePiece> LVBatchRenameSettings::joiningStrings(
    std::vector<LVBatchRenamePiece> pieces) {
    std::vector<LVBatchRenamePiece> out;
    out.reserve(pieces.size());
    // Example: ["a", "", "b", token, "c", "d"] becomes ["ab", token, "cd"]. Empty texts vanish,
    // and text joins only the text directly before it, never across a token.
    for (LVBatchRenamePiece& piece : pieces) {
        if (auto* text = std::get_if<std::string>(&piece)) {
            // Dropping empties before the join check means "a", "", "b" still join into "ab"
            // instead of leaving an empty piece between them.
            if (text->empty()) continue;
            if (!out.empty())
                if (auto* previous = std::get_if<std::string>(&out.back())) {
                    *previous += *text;
                    continue;
                }
        }
        out.push_back(std::move(piece));
    }
    return out;
}

std::optional<lvp::Data> LVBatchRenameSettings::clipboardData(
    std::span<const LVBatchRenamePiece> pieces, LVError* error) {
    // The clipboard holds the same array as the "Tokens" value, without the enclosing dictionary,
    // as a binary property list. A serialization failure returns nullopt and is reported through
    // error.
    return lvp::PropertyList::serialize(lvp::Value(archivedPieces(pieces)),
                                        lvp::PropertyListFormat::Binary, error);
}

std::vector<LVBatchRenamePiece> LVBatchRenameSettings::piecesFromClipboard(
    std::optional<std::span<const std::uint8_t>> tokenData, std::string_view plainText) {
    if (tokenData) {
        // The token data is used only when it parses into a non-empty array. Unparseable data, a
        // non-array or an empty array falls through to plainText. A non-empty array whose elements
        // are all dropped by piecesFromArchive returns no pieces rather than the text.
        if (auto value = lvp::PropertyList::parse(*tokenData))
            if (const lvp::Array* array = value->array(); array && !array->empty())
                return piecesFromArchive(*array);
    }
    if (plainText.empty()) return {};
    return {LVBatchRenamePiece(std::string(plainText))};
}

// Only Capture Date counts; a Current Date token does not make this true.
bool LVBatchRenameSettings::usesCaptureDate() const {
    for (const LVBatchRenamePiece& piece : tokens())
        if (const auto* token = std::get_if<LVBatchRenameToken>(&piece);
            token && token->kind() == LVBatchRenameTokenCaptureDate)
            return true;
    return false;
}
