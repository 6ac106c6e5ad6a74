// The text form of rename patterns: one table of token names drives reading and writing.
#include "rename/LVBatchRenamePatternText.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <variant>
#include <vector>

#include "util/Dates.hpp"
#include "util/Localization.hpp"

namespace {

struct TokenName {
    std::int32_t kind;
    std::string_view name;
    std::string_view alias;  // "" for none
    bool takesCase;
};

// Written with the first name; read under either.
constexpr std::array<TokenName, 17> kNames = {{
    {LVBatchRenameTokenIndex, "counter", "index", false},
    {LVBatchRenameTokenCaptureDate, "date", "", true},
    {LVBatchRenameTokenCurrentDate, "now", "", true},
    {LVBatchRenameTokenOriginalName, "name", "", true},
    {LVBatchRenameTokenOriginalIndex, "number", "original-index", false},
    {LVBatchRenameTokenOriginalFolder, "folder", "", true},
    {LVBatchRenameTokenFindReplace, "replace", "", true},
    {LVBatchRenameTokenImageWidth, "width", "", false},
    {LVBatchRenameTokenImageHeight, "height", "", false},
    {LVBatchRenameTokenImageDPI, "dpi", "", false},
    {LVBatchRenameTokenColorProfile, "profile", "", true},
    {LVBatchRenameTokenCameraMaker, "maker", "", true},
    {LVBatchRenameTokenCameraModel, "model", "", true},
    {LVBatchRenameTokenLensModel, "lens", "", true},
    {LVBatchRenameTokenKeywords, "keywords", "", true},
    {LVBatchRenameTokenCopyright, "copyright", "", true},
    {LVBatchRenameTokenOwner, "owner", "", true},
}};

constexpr std::array<std::string_view, 4> kCaseNames = {"", "upper", "lower", "capitalized"};

const TokenName* tokenNamed(std::string_view name) {
    for (const TokenName& t : kNames)
        if (t.name == name || (!t.alias.empty() && t.alias == name)) return &t;
    return nullptr;
}
const TokenName* tokenOfKind(std::int32_t kind) {
    for (const TokenName& t : kNames)
        if (t.kind == kind) return &t;
    return nullptr;
}

bool parseNumber(std::string_view text, std::int64_t& out, std::int64_t min, std::int64_t max) {
    if (!text.empty() && text.front() == '+') return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size() && out >= min &&
           out <= max;
}

std::string escaped(std::string_view option) {
    std::string out;
    for (char c : option) {
        if (c == ':' || c == '}' || c == '\\' || c == '{') out += '\\';
        out += c;
    }
    return out;
}

// ---- Reading: the text split into literal text and token texts, then each token read ----

// One "{…}" of the text: its fields (split at unescaped colons, escapes resolved) and the text as
// written, for messages.
struct TokenText {
    std::vector<std::string> fields;
    std::string written;
};
using TextPiece = std::variant<std::string, TokenText>;

// Literal text ("{{" and "}}" are braces) and token texts in order; nullopt with the reason when a
// brace is unmatched.
std::optional<std::vector<TextPiece>> splitText(std::string_view text, std::string& reason) {
    std::vector<TextPiece> pieces;
    std::string literal;
    auto flush = [&] {
        if (!literal.empty()) pieces.emplace_back(std::move(literal));
        literal.clear();
    };
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const bool doubled = i + 1 < text.size() && text[i + 1] == c;
        if ((c == '{' || c == '}') && doubled) {
            literal += c;
            i += 2;
        } else if (c == '}') {
            reason = lv::localized("A “}” has no “{” before it; write “}}” for a brace.");
            return std::nullopt;
        } else if (c != '{') {
            literal += c;
            ++i;
        } else {
            TokenText token{{std::string()}, {}};
            std::size_t j = i + 1;
            bool closed = false;
            for (; j < text.size() && !closed; ++j) {
                if (text[j] == '\\' && j + 1 < text.size())
                    token.fields.back() += text[++j];
                else if (text[j] == ':')
                    token.fields.emplace_back();
                else if (text[j] == '}')
                    closed = true;
                else
                    token.fields.back() += text[j];
            }
            token.written = std::string(text.substr(i, j - i));
            if (!closed) {
                reason =
                    lv::formatText(lv::localized("“%@” is not closed by “}”."), {token.written});
                return std::nullopt;
            }
            flush();
            pieces.emplace_back(std::move(token));
            i = j;
        }
    }
    flush();
    return pieces;
}

// The last option when it is a case name: taken off `options` into `settings`.
void takeCase(std::vector<std::string>& options, lvp::Dictionary& settings) {
    if (options.empty()) return;
    for (std::size_t k = 1; k < kCaseNames.size(); ++k)
        if (options.back() == kCaseNames[k]) {
            settings.set(kLVRenameCaseKindKey, static_cast<std::int64_t>(k));
            options.pop_back();
            return;
        }
}

// The settings of a token from its options; false when they are not understood, with `reason`
// set when there is more to say than that.
bool readOptions(const TokenName& name, std::vector<std::string> options, lvp::Dictionary& settings,
                 std::string& reason) {
    switch (name.kind) {
        case LVBatchRenameTokenIndex: {
            std::int64_t digits = 0, start = 1;
            if (options.size() > 2) return false;
            if (!options.empty() && !parseNumber(options[0], digits, 0, 255)) return false;
            if (options.size() > 1 &&
                !parseNumber(options[1], start, std::numeric_limits<std::int64_t>::min(),
                             std::numeric_limits<std::int64_t>::max()))
                return false;
            settings.set(kLVRenameNumberOfDigitsKey, digits);
            settings.set(kLVRenameStartIndexKey, start);
            return true;
        }
        case LVBatchRenameTokenCaptureDate:
        case LVBatchRenameTokenCurrentDate: {
            takeCase(options, settings);
            // Time patterns hold colons: the fields left over are one pattern.
            std::string pattern;
            for (std::size_t k = 0; k < options.size(); ++k)
                (pattern += k ? ":" : "") += options[k];
            std::pair<std::int64_t, std::int64_t> ids{2, 0};
            if (!options.empty()) {
                const auto found = lv::dateFormatIDs(pattern);
                if (!found) {
                    reason = lv::formatText(
                        lv::localized("“%@” is not one of the date and time patterns."), {pattern});
                    return false;
                }
                ids = *found;
            }
            settings.set(kLVRenameDateFormatIDKey, ids.first);
            settings.set(kLVRenameTimeFormatIDKey, ids.second);
            return true;
        }
        case LVBatchRenameTokenOriginalName:
            takeCase(options, settings);
            if (options.size() > 1 || (options.size() == 1 && options[0] != "trim")) return false;
            if (!options.empty()) settings.set(kLVRenameFilenameTrimsIndexKey, true);
            return true;
        case LVBatchRenameTokenFindReplace:
            // FIND and REPLACE are any texts (FIND may be empty: the name as it is), so a case
            // is only a third option.
            if (options.size() == 3) takeCase(options, settings);
            if (options.size() != 2) return false;
            settings.set(kLVRenameFindStringKey, options[0]);
            settings.set(kLVRenameReplaceStringKey, options[1]);
            return true;
        default:
            if (name.takesCase) takeCase(options, settings);
            return options.empty();
    }
}

}  // namespace

std::optional<LVBatchRenameSettings> LVBatchRenamePatternText::parse(std::string_view text,
                                                                     LVError* error) {
    auto fail = [&](const std::string& reason) -> std::optional<LVBatchRenameSettings> {
        LVError::fill(
            error, LVErrorDomain, 5,
            lv::formatText(lv::localized("The rename pattern “%@” cannot be used."), {text}),
            reason);
        return std::nullopt;
    };
    std::string reason;
    const std::optional<std::vector<TextPiece>> split = splitText(text, reason);
    if (!split) return fail(reason);
    std::vector<LVBatchRenamePiece> pieces;
    for (std::size_t i = 0; i < split->size(); ++i) {
        if (const auto* literal = std::get_if<std::string>(&(*split)[i])) {
            pieces.emplace_back(*literal);
            continue;
        }
        const TokenText& token = std::get<TokenText>((*split)[i]);
        if (token.fields[0] == "ext") {
            if (i + 1 != split->size() || token.fields.size() != 1)
                return fail(lv::localized("{ext} may only stand at the very end."));
            continue;
        }
        const TokenName* name = tokenNamed(token.fields[0]);
        if (!name)
            return fail(lv::formatText(lv::localized("“%@” names no token."), {token.written}));
        lvp::Dictionary settings;
        if (!readOptions(*name, {token.fields.begin() + 1, token.fields.end()}, settings, reason))
            return fail(
                !reason.empty()
                    ? reason
                    : lv::formatText(lv::localized("The options of “%@” are not understood."),
                                     {token.written}));
        pieces.emplace_back(LVBatchRenameToken(name->kind, std::move(settings)));
    }
    return LVBatchRenameSettings(std::move(pieces));
}

std::string LVBatchRenamePatternText::format(const LVBatchRenameSettings& settings) {
    std::string out;
    for (const LVBatchRenamePiece& piece : settings.tokens()) {
        if (const auto* text = std::get_if<std::string>(&piece)) {
            for (char c : *text) {
                out += c;
                if (c == '{' || c == '}') out += c;
            }
            continue;
        }
        // Appended piecewise: GCC 12 warns falsely (-Wrestrict) on ":" + std::string.
        const LVBatchRenameToken& token = std::get<LVBatchRenameToken>(piece);
        const TokenName* name = tokenOfKind(token.kind());
        if (!name) {
            (out += "{?") += std::to_string(token.kind()) + "}";
            continue;
        }
        std::string written = "{";
        written += name->name;
        switch (token.kind()) {
            case LVBatchRenameTokenIndex: {
                // The values the renamer uses (LVBatchRenameToken::normalized).
                const std::int64_t digits = std::clamp<std::int64_t>(
                    token.integerSetting(kLVRenameNumberOfDigitsKey), 0, 255);
                const std::int64_t start = token.integerSetting(kLVRenameStartIndexKey);
                if (digits || start != 1) (written += ':') += std::to_string(digits);
                if (start != 1) (written += ':') += std::to_string(start);
                break;
            }
            case LVBatchRenameTokenCaptureDate:
            case LVBatchRenameTokenCurrentDate: {
                const std::string pattern =
                    lv::stringFromDateFormat(token.integerSetting(kLVRenameDateFormatIDKey),
                                             token.integerSetting(kLVRenameTimeFormatIDKey));
                if (pattern.empty()) {
                    (out += "{?") += std::to_string(token.kind()) + "}";
                    continue;
                }
                if (pattern != "MMM dd, yyyy") (written += ':') += pattern;
                break;
            }
            case LVBatchRenameTokenOriginalName:
                if (token.boolSetting(kLVRenameFilenameTrimsIndexKey)) written += ":trim";
                break;
            case LVBatchRenameTokenFindReplace:
                (written += ':') +=
                    escaped(token.stringSetting(kLVRenameFindStringKey).value_or(""));
                (written += ':') +=
                    escaped(token.stringSetting(kLVRenameReplaceStringKey).value_or(""));
                break;
            default:
                break;
        }
        const std::int64_t caseKind = token.integerSetting(kLVRenameCaseKindKey);
        if (name->takesCase && caseKind > 0 && caseKind < std::int64_t(kCaseNames.size()))
            (written += ':') += std::string(kCaseNames[std::size_t(caseKind)]);
        out += written + "}";
    }
    return out;
}
