// The text form of rename patterns: one table of token names drives reading and writing.
#include "rename/LVBatchRenamePatternText.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <variant>
#include <vector>

#include "platform/foundation/ErrorCodes.hpp"
#include "util/Dates.hpp"
#include "util/Localization.hpp"
#include "util/TokenText.hpp"

namespace {

// "", upper, lower, capitalized by case kind.
const std::span<const std::string_view> caseOptions = lv::tokenTextCaseOptions();

// The tokens rename patterns offer; their names are the shared ones (util/TokenText.hpp).
struct TokenName {
    // The renamer's token kind, the shared text token that gives the written name, and whether a
    // trailing case option is accepted and written.
    std::int32_t kind;
    lv::TextToken token;
    bool takesCase;
    std::string_view name() const { return lv::textTokenName(token).name; }
};

// The same table serves parse(), which looks tokens up by name, and format(), which looks them up
// by kind. A kind missing from it is written as "{?kind}".
constexpr std::array<TokenName, 17> kNames = {{
    {LVBatchRenameTokenIndex, lv::TextToken::Counter, false},
    {LVBatchRenameTokenCaptureDate, lv::TextToken::CaptureDate, true},
    {LVBatchRenameTokenCurrentDate, lv::TextToken::CurrentDate, true},
    {LVBatchRenameTokenOriginalName, lv::TextToken::OriginalName, true},
    {LVBatchRenameTokenOriginalIndex, lv::TextToken::OriginalNumber, false},
    {LVBatchRenameTokenOriginalFolder, lv::TextToken::OriginalFolder, true},
    {LVBatchRenameTokenFindReplace, lv::TextToken::FindReplace, true},
    {LVBatchRenameTokenImageWidth, lv::TextToken::Width, false},
    {LVBatchRenameTokenImageHeight, lv::TextToken::Height, false},
    {LVBatchRenameTokenImageDPI, lv::TextToken::Dpi, false},
    {LVBatchRenameTokenColorProfile, lv::TextToken::Profile, true},
    {LVBatchRenameTokenCameraMaker, lv::TextToken::Maker, true},
    {LVBatchRenameTokenCameraModel, lv::TextToken::Model, true},
    {LVBatchRenameTokenLensModel, lv::TextToken::Lens, true},
    {LVBatchRenameTokenKeywords, lv::TextToken::Keywords, true},
    {LVBatchRenameTokenCopyright, lv::TextToken::Copyright, true},
    {LVBatchRenameTokenOwner, lv::TextToken::Owner, true},
}};

// The name is resolved through the shared token names first, then matched to this table. A name
// the shared table knows but that has no entry here gives nullptr.
const TokenName* tokenNamed(std::string_view name) {
    const std::optional<lv::TextToken> token = lv::textTokenNamed(name);
    for (const TokenName& t : kNames)
        if (token && t.token == *token) return &t;
    return nullptr;
}
const TokenName* tokenOfKind(std::int32_t kind) {
    for (const TokenName& t : kNames)
        if (t.kind == kind) return &t;
    return nullptr;
}

// The whole text must be an integer within [min, max]. An empty string, a leading '+', trailing
// characters ("12a") or a value outside int64_t all fail.
bool parseNumber(std::string_view text, std::int64_t& out, std::int64_t min, std::int64_t max) {
    if (!text.empty() && text.front() == '+') return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size() && out >= min &&
           out <= max;
}

// The last option when it is a case name: taken off `options` into `settings`.
void takeCase(std::vector<std::string>& options, lvp::Dictionary& settings) {
    // Only the last option is checked. Index 0 is skipped, so a stored case kind is always between
    // 1 and size - 1.
    if (options.empty()) return;
    for (std::size_t k = 1; k < caseOptions.size(); ++k)
        if (options.back() == caseOptions[k]) {
            settings.set(kLVRenameCaseKindKey, static_cast<std::int64_t>(k));
            options.pop_back();
            return;
        }
}

// The settings of a token from its options; false when they are not understood, with `reason`
// set when there is more to say than that.
bool readOptions(const TokenName& name, std::vector<std::string> options, lvp::Dictionary& settings,
                 std::string& reason) {
    // The options arrive by value so takeCase can pop from them without touching the caller's
    // fields.
    switch (name.kind) {
        // At most two options: a digit count from 0 to 255 and any int64 start. Missing ones
        // default to 0 digits and start 1, so options "3" and "10" give 3 digits starting at 10.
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
            // The case is taken off first so a case name is never read as part of the date
            // pattern.
            takeCase(options, settings);
            // Time patterns hold colons: the fields left over are one pattern.
            std::string pattern;
            // The scanner split the fields on colons, so they are joined again: fields "HH" and
            // "mm" give "HH:mm".
            for (std::size_t k = 0; k < options.size(); ++k)
                (pattern += k ? ":" : "") += options[k];
            // Without a pattern, the format IDs 2 and 0 are stored.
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
            // After the case is removed, only the single option "trim" is accepted.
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
            // Other tokens accept only an optional case, and only when takesCase is set; any other
            // option makes them fail.
            if (name.takesCase) takeCase(options, settings);
            return options.empty();
    }
}

}  // namespace

// Literal pieces are kept as they are, and tokens are looked up and their options turned into
// settings. {ext} adds no piece and must come last. Every failure fills `error` with the general
// message plus a specific reason.
std::optional<LVBatchRenameSettings> LVBatchRenamePatternText::parse(std::string_view text,
                                                                     LVError* error) {
    auto fail = [&](const std::string& reason) -> std::optional<LVBatchRenameSettings> {
        LVError::fill(
            error, LVErrorDomain, LVErrorCode::kRenamePattern,
            lv::formatText(lv::localized("The rename pattern “%@” cannot be used."), {text}),
            reason);
        return std::nullopt;
    };
    std::string reason;
    std::optional<std::vector<lv::TokenTextPiece>> scanned = lv::scanTokenText(text, &reason);
    if (!scanned) return fail(reason);
    std::vector<LVBatchRenamePiece> pieces;
    for (std::size_t p = 0; p < scanned->size(); ++p) {
        lv::TokenTextPiece& token = (*scanned)[p];
        if (!token.isToken()) {
            pieces.emplace_back(std::move(token.literal));
            continue;
        }
        // fields[0] is the token's name. {ext} is refused anywhere but the last piece, and with
        // any option, so "a{ext}b" and "{ext:x}" both fail.
        if (token.fields[0] == "ext") {
            if (p + 1 != scanned->size() || token.fields.size() != 1)
                return fail(lv::localized("{ext} may only stand at the very end."));
            continue;
        }
        const TokenName* name = tokenNamed(token.fields[0]);
        if (!name)
            return fail(lv::formatText(lv::localized("“%@” names no token."), {token.written}));
        lvp::Dictionary settings;
        // The options are the fields after the name.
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

// Literals are written in escaped form. Options equal to their defaults are left out, and each
// case comes last, where takeCase looks for it.
std::string LVBatchRenamePatternText::format(const LVBatchRenameSettings& settings) {
    std::string out;
    for (const LVBatchRenamePiece& piece : settings.tokens()) {
        if (const auto* text = std::get_if<std::string>(&piece)) {
            out += lv::tokenTextLiteral(*text);
            continue;
        }
        // Appended piecewise: GCC 12 warns falsely (-Wrestrict) on ":" + std::string.
        const LVBatchRenameToken& token = std::get<LVBatchRenameToken>(piece);
        const TokenName* name = tokenOfKind(token.kind());
        // A kind missing from the table is written as a "{?kind}" placeholder and nothing else of
        // it.
        if (!name) {
            (out += "{?") += std::to_string(token.kind()) + "}";
            continue;
        }
        std::string written = "{";
        written += name->name();
        switch (token.kind()) {
            case LVBatchRenameTokenIndex: {
                // The values the renamer uses (LVBatchRenameToken::normalized).
                const std::int64_t digits = std::clamp<std::int64_t>(
                    token.integerSetting(kLVRenameNumberOfDigitsKey), 0, 255);
                const std::int64_t start = token.integerSetting(kLVRenameStartIndexKey);
                // Start is the second option, so the digit count must be written whenever start
                // differs from 1: 0 digits with start 5 gives ":0:5", 3 digits with start 1 gives
                // ":3", and both defaults give nothing.
                if (digits || start != 1) (written += ':') += std::to_string(digits);
                if (start != 1) (written += ':') += std::to_string(start);
                break;
            }
            case LVBatchRenameTokenCaptureDate:
            case LVBatchRenameTokenCurrentDate: {
                const std::string pattern =
                    lv::stringFromDateFormat(token.integerSetting(kLVRenameDateFormatIDKey),
                                             token.integerSetting(kLVRenameTimeFormatIDKey));
                // An ID pair with no pattern turns the whole token, case included, into the
                // "{?kind}" placeholder.
                if (pattern.empty()) {
                    (out += "{?") += std::to_string(token.kind()) + "}";
                    continue;
                }
                // The pattern "MMM dd, yyyy" is written with no option at all; parse reads a token
                // without options with IDs 2 and 0.
                if (pattern != "MMM dd, yyyy") (written += ':') += pattern;
                break;
            }
            case LVBatchRenameTokenOriginalName:
                if (token.boolSetting(kLVRenameFilenameTrimsIndexKey)) written += ":trim";
                break;
            case LVBatchRenameTokenFindReplace:
                (written += ':') +=
                    lv::tokenTextOption(token.stringSetting(kLVRenameFindStringKey).value_or(""));
                (written += ':') += lv::tokenTextOption(
                    token.stringSetting(kLVRenameReplaceStringKey).value_or(""));
                break;
            default:
                break;
        }
        // A case kind of 0, or one outside the list of case names, writes no case.
        const std::int64_t caseKind = token.integerSetting(kLVRenameCaseKindKey);
        if (name->takesCase && caseKind > 0 && caseKind < std::int64_t(caseOptions.size()))
            (written += ':') += std::string(caseOptions[std::size_t(caseKind)]);
        out += written + "}";
    }
    return out;
}
