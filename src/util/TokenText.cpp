// Scanning and writing the braces-and-colons token text.
#include "util/TokenText.hpp"

#include "util/Localization.hpp"

namespace lv {

// Walks the text once: plain characters and doubled braces join literal pieces, and each single
// "{" starts an inner scan up to the first unescaped "}". Both refusals write through reason, so
// it must point to a string whenever the text can be malformed.
std::optional<std::vector<TokenTextPiece>> scanTokenText(std::string_view text,
                                                         std::string* reason) {
    std::vector<TokenTextPiece> pieces;
    // Extends the last piece only while it is literal, so "a}}b" stays one piece, the literal
    // "a}b".
    auto literal = [&](char c) {
        if (pieces.empty() || pieces.back().isToken()) pieces.emplace_back();
        pieces.back().literal += c;
    };
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '}') {
            if (i + 1 < text.size() && text[i + 1] == '}') {
                literal('}');
                i += 2;
                continue;
            }
            *reason = lv::localized("A “}” has no “{” before it; write “}}” for a brace.");
            return std::nullopt;
        }
        if (c != '{') {
            literal(c);
            ++i;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '{') {
            literal('{');
            i += 2;
            continue;
        }
        // A token: fields split at unescaped colons, up to the unescaped closing brace.
        TokenTextPiece token;
        // The name field exists from the start, so "{}" is a token with one empty field; isToken
        // looks only at whether fields is non-empty.
        token.fields.emplace_back();
        std::size_t j = i + 1;
        bool closed = false;
        for (; j < text.size(); ++j) {
            // A backslash copies the next character unread: "{date:yy\:mm}" gives the fields
            // "date" and "yy:mm". A backslash ending the text is kept as itself and leaves the
            // token unclosed.
            if (text[j] == '\\' && j + 1 < text.size()) {
                token.fields.back() += text[++j];
            } else if (text[j] == ':') {
                token.fields.emplace_back();
            } else if (text[j] == '}') {
                closed = true;
                break;
            } else {
                token.fields.back() += text[j];
            }
        }
        // When the token is unclosed, j equals the text's size and substr clamps the count, so
        // written runs from the "{" to the end.
        token.written = std::string(text.substr(i, j + 1 - i));
        if (!closed) {
            *reason = lv::formatText(lv::localized("“%@” is not closed by “}”."), {token.written});
            return std::nullopt;
        }
        pieces.push_back(std::move(token));
        i = j + 1;
    }
    return pieces;
}

std::string tokenTextLiteral(std::string_view text) {
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '{' || c == '}') out += c;
    }
    return out;
}

// The token scan drops each backslash and keeps the character after it, so "a:b" becomes "a\:b"
// and reads back as the single field "a:b".
std::string tokenTextOption(std::string_view option) {
    std::string out;
    for (char c : option) {
        if (c == ':' || c == '}' || c == '\\' || c == '{') out += '\\';
        out += c;
    }
    return out;
}

std::span<const std::string_view> tokenTextCaseOptions() {
    static constexpr std::string_view kOptions[] = {"", "upper", "lower", "capitalized"};
    return kOptions;
}

namespace {

constexpr TextTokenName kTokenNames[] = {
    {TextToken::Counter, "counter", "index"},
    {TextToken::CaptureDate, "date", "capturedate"},
    {TextToken::CurrentDate, "now", "currentdate"},
    {TextToken::OriginalName, "name", "originalname"},
    {TextToken::OriginalNumber, "number", "original-index"},
    {TextToken::OriginalFolder, "folder", "originalfolder"},
    {TextToken::FindReplace, "replace", ""},
    {TextToken::Width, "width", "imagewidth"},
    {TextToken::Height, "height", "imageheight"},
    {TextToken::Dpi, "dpi", "imagedpi"},
    {TextToken::Profile, "profile", "colorprofile"},
    {TextToken::Maker, "maker", "cameramaker"},
    {TextToken::Model, "model", "cameramodel"},
    {TextToken::Lens, "lens", "lensmodel"},
    {TextToken::Keywords, "keywords", ""},
    {TextToken::Copyright, "copyright", ""},
    {TextToken::Owner, "owner", ""},
    {TextToken::Title, "title", "iptctitle"},
    {TextToken::FileName, "filename", ""},
};

}  // namespace

std::span<const TextTokenName> textTokenNames() {
    return kTokenNames;
}

const TextTokenName& textTokenName(TextToken token) {
    for (const TextTokenName& t : kTokenNames)
        if (t.token == token) return t;
    return kTokenNames[0];  // unreachable: every token has a row
}

// Comparison is exact and case-sensitive; an empty alias is skipped, so it matches no written
// name.
std::optional<TextToken> textTokenNamed(std::string_view written) {
    for (const TextTokenName& t : kTokenNames)
        if (t.name == written || (!t.alias.empty() && t.alias == written)) return t.token;
    return std::nullopt;
}

}  // namespace lv
