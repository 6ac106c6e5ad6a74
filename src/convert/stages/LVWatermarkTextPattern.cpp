// The text form of watermark text: the rename patterns' token text with the watermark's tokens.
#include "convert/stages/LVWatermarkTextPattern.hpp"

#include <array>
#include <cctype>
#include <cstdint>
#include <vector>

#include "convert/stages/LVWatermarkTextToken.hpp"
#include "util/Dates.hpp"
#include "util/Localization.hpp"
#include "util/TokenText.hpp"

namespace {

// "", upper, lower, capitalized by case kind.
const std::span<const std::string_view> caseOptions = lv::tokenTextCaseOptions();

using T = LVWatermarkTextToken;

// The tokens watermark text offers; their names are those of rename patterns
// (util/TokenText.hpp), read without regard to case, spaces, hyphens and underscores.
struct TokenName {
    // The LVWatermarkTextToken kind that is archived when this entry's rename-pattern token is
    // written; the token supplies the name and alias the text uses.
    std::int32_t kind;
    lv::TextToken token;
    std::string_view name() const { return lv::textTokenName(token).name; }
};

// tokenNamed takes the first match in this order, and tokenNames lists the entries in this order;
// there is one entry for each Kind from kCaptureDate to kIPTCTitle.
constexpr std::array<TokenName, 16> kNames = {{
    {T::kCaptureDate, lv::TextToken::CaptureDate},
    {T::kCurrentDate, lv::TextToken::CurrentDate},
    {T::kImageWidth, lv::TextToken::Width},
    {T::kImageHeight, lv::TextToken::Height},
    {T::kImageDPI, lv::TextToken::Dpi},
    {T::kColorProfile, lv::TextToken::Profile},
    {T::kCameraMaker, lv::TextToken::Maker},
    {T::kCameraModel, lv::TextToken::Model},
    {T::kLensModel, lv::TextToken::Lens},
    {T::kKeywords, lv::TextToken::Keywords},
    {T::kCopyright, lv::TextToken::Copyright},
    {T::kOwner, lv::TextToken::Owner},
    {T::kFileName, lv::TextToken::FileName},
    {T::kOriginalName, lv::TextToken::OriginalName},
    {T::kOriginalFolder, lv::TextToken::OriginalFolder},
    {T::kIPTCTitle, lv::TextToken::Title},
}};

// The watermark's default date: "MMMM dd, yyyy".
constexpr std::int64_t kDefaultDateFormat = 1;
// A date token with no options is stored with these two identifiers, and format leaves out the
// pattern when a token's identifiers equal both of them.
constexpr std::int64_t kDefaultTimeFormat = 0;

// Drops spaces, hyphens and underscores and lowercases each byte, so "Capture Date" and
// "capture_date" both become "capturedate". The unsigned cast keeps bytes above 127 valid input
// for std::tolower.
std::string folded(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '-' && c != '_')
            out += char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The written name and each table entry's name and non-empty alias are compared in folded form;
// the first entry that matches wins, and nullptr means no token has that name.
const TokenName* tokenNamed(std::string_view written) {
    const std::string name = folded(written);
    for (const TokenName& t : kNames) {
        const lv::TextTokenName& names = lv::textTokenName(t.token);
        if (folded(names.name) == name || (!names.alias.empty() && folded(names.alias) == name))
            return &t;
    }
    return nullptr;
}

// Returns nullptr for kinds missing from kNames; format relies on this to drop unknown tokens.
const TokenName* tokenOfKind(std::int32_t kind) {
    for (const TokenName& t : kNames)
        if (t.kind == kind) return &t;
    return nullptr;
}

bool isDate(std::int32_t kind) {
    return kind == T::kCaptureDate || kind == T::kCurrentDate;
}

bool takesTrim(std::int32_t kind) {
    return kind == T::kOriginalName || kind == T::kFileName;
}

// Accepts one to four ASCII digits with no sign, so the largest value is 9999 and nothing can
// overflow: "12" gives 12, while "", "-1" and "12345" give nullopt.
std::optional<std::int64_t> smallNumber(std::string_view s) {
    if (s.empty() || s.size() > 4) return std::nullopt;
    std::int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

}  // namespace

// The text is split by lv::scanTokenText, which sets `reason` itself when it fails. Literal pieces
// pass through as strings. For each token piece, fields[0] names the token and the remaining
// fields are its options; the options are consumed from the back (the case word) and then by kind.
std::optional<lvp::Value> LVWatermarkTextPattern::parse(std::string_view text,
                                                        std::string* reason) {
    std::optional<std::vector<lv::TokenTextPiece>> pieces = lv::scanTokenText(text, reason);
    if (!pieces) return std::nullopt;
    lvp::Array out;
    for (lv::TokenTextPiece& piece : *pieces) {
        if (!piece.isToken()) {
            out.emplace_back(std::move(piece.literal));
            continue;
        }
        const TokenName* name = tokenNamed(piece.fields[0]);
        if (!name) {
            *reason = lv::formatText(lv::localized("“%@” names no token; the tokens are %@."),
                                     {piece.written, tokenNames()});
            return std::nullopt;
        }
        std::vector<std::string> options(piece.fields.begin() + 1, piece.fields.end());
        // Sets the message naming the token and what it allows; its nullopt becomes parse's empty
        // result.
        auto bad = [&](std::string_view allowed) {
            *reason = lv::formatText(lv::localized("The options of “%@” are not understood: %@."),
                                     {piece.written, std::string(allowed)});
            return std::nullopt;
        };
        lvp::Dictionary settings;
        // The probe is built with empty settings only to ask whether the kind takes a case option.
        const T probe(name->kind, {});
        // Only the last option can be a case word, and index 0 is skipped. The matching index k is
        // stored as CaseKind, so {maker:upper} stores the index of "upper" in caseOptions and
        // removes that option.
        if (probe.changesCase() && !options.empty()) {
            for (std::size_t k = 1; k < caseOptions.size(); ++k)
                if (folded(options.back()) == caseOptions[k]) {
                    settings.set("CaseKind", lvp::Value(std::int64_t(k)));
                    options.pop_back();
                    break;
                }
        }
        if (isDate(name->kind)) {
            std::int64_t date = kDefaultDateFormat, time = kDefaultTimeFormat;
            // Exactly two small numbers are taken as raw identifiers, so {date:3:2} stores
            // DateFormatID 3 and TimeFormatID 2; anything else is read as a pattern.
            if (options.size() == 2 && smallNumber(options[0]) && smallNumber(options[1])) {
                date = *smallNumber(options[0]);
                time = *smallNumber(options[1]);
            } else if (!options.empty()) {
                // Time patterns hold colons: the fields left over are one pattern.
                std::string pattern;
                // The scanner splits at colons, so the fields are joined again: "HH" and "mm"
                // become "HH:mm".
                for (std::size_t k = 0; k < options.size(); ++k)
                    pattern += (k ? ":" : "") + options[k];
                auto ids = lv::dateFormatIDs(pattern);
                if (!ids)
                    return bad(lv::localized(
                        "a date pattern (yyyy-MM-dd, MMMM dd, yyyy, dd-MM-yyyy, yyyy, MM, EEEE …), "
                        "a time pattern (HH:mm, HH-mm-ss, hh:mm a …) or both separated by a "
                        "space; then upper, lower or capitalized"));
                date = ids->first;
                time = ids->second;
            }
            // Date tokens always store both identifiers, including the defaults when there are no
            // options.
            settings.set("DateFormatID", lvp::Value(date));
            settings.set("TimeFormatID", lvp::Value(time));
        } else if (takesTrim(name->kind)) {
            // Name tokens accept at most one option, and it must fold to "trim"; "Trim" and "TRIM"
            // both pass.
            if (options.size() > 1 || (options.size() == 1 && folded(options[0]) != "trim"))
                return bad("trim");
            if (!options.empty()) settings.set("FilenameTrimsIndex", lvp::Value(true));
        } else if (!options.empty()) {
            return bad(probe.changesCase() ? "upper, lower or capitalized" : "none");
        }
        out.push_back(T(name->kind, std::move(settings)).dictionaryRepresentation());
    }
    return lvp::Value(std::move(out));
}

// A value that is not an array gives "". Strings are escaped with lv::tokenTextLiteral so parse
// reads them back as literals. Pieces that are not tokens of a kind in kNames are skipped.
std::string LVWatermarkTextPattern::format(const lvp::Value& tokens) {
    std::string out;
    const lvp::Array* pieces = tokens.array();
    if (!pieces) return out;
    for (const lvp::Value& piece : *pieces) {
        if (const std::string* s = piece.string()) {
            out += lv::tokenTextLiteral(*s);
            continue;
        }
        std::optional<T> token = T::fromValue(piece);
        const TokenName* name = token ? tokenOfKind(token->kind()) : nullptr;
        if (!name) continue;
        std::string written = "{";
        written += name->name();
        if (isDate(token->kind())) {
            const std::int64_t date = token->setting("DateFormatID");
            const std::int64_t time = token->setting("TimeFormatID");
            const std::string pattern = lv::stringFromDateFormat(date, time);
            // When no pattern exists for the identifier pair, the numbers are written as D:T,
            // which parse reads back through smallNumber. Otherwise the pattern is written only
            // when it differs from the defaults, so the default date token stays plain {date}.
            if (pattern.empty())
                ((written += ':') += std::to_string(date)) += ':' + std::to_string(time);
            else if (date != kDefaultDateFormat || time != kDefaultTimeFormat)
                (written += ':') += lv::tokenTextOption(pattern);
        } else if (takesTrim(token->kind()) && token->setting("FilenameTrimsIndex")) {
            written += ":trim";
        }
        // The case word goes last, matching parse, which looks for it at the end. A CaseKind of 0
        // or one outside caseOptions writes nothing.
        const std::int64_t caseKind = token->setting("CaseKind");
        if (token->changesCase() && caseKind > 0 && caseKind < std::int64_t(caseOptions.size()))
            (written += ':') += caseOptions[std::size_t(caseKind)];
        out += written + "}";
    }
    return out;
}

// Only primary names are listed, not aliases, in kNames order.
std::string LVWatermarkTextPattern::tokenNames() {
    std::string out;
    for (const TokenName& t : kNames) {
        if (!out.empty()) out += ", ";
        out += "{";
        out += t.name();
        out += "}";
    }
    return out;
}
