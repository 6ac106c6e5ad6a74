// LVGroupKind: the table of group-by codes — keys, orders and titles of every kind of grouping.
#include "library/LVGroupKind.hpp"

#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>

#include "library/LVGroup.hpp"
#include "library/LVUTType.hpp"
#include "platform/foundation/DateFormatter.hpp"
#include "util/Localization.hpp"
#include "util/Strings.hpp"

namespace {

using KeyType = LVGroupKind::KeyType;
using Values = LVFileInfo::Values;

// Turns an optional integer or floating value into a number key with no text; an absent value
// gives a key with neither part, which compare orders before every present key.
template <class T>
LVGroupKey number(const std::optional<T>& v) {
    return {std::nullopt, v ? std::optional<double>(static_cast<double>(*v)) : std::nullopt};
}

// A text key with no number part; an absent string gives the missing key.
LVGroupKey text(std::optional<std::string> v) {
    return {std::move(v), std::nullopt};
}

std::string localized(std::string_view english) {
    return lv::localized(english);
}

// The locale's pattern for a date template, cached: making a pattern generator costs far more
// than formatting.
std::string patternForTemplate(std::string_view skeleton) {
    // The mutex guards the cache against concurrent calls. The cache is keyed by locale and
    // skeleton, so a change of the user's locale gets a fresh pattern instead of a stale one.
    static std::mutex mutex;
    static std::map<std::pair<std::string, std::string>, std::string> cache;
    const std::string locale = lvp::userLocaleIdentifier();
    std::lock_guard lock(mutex);
    auto key = std::make_pair(locale, std::string(skeleton));
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.emplace(key, lvp::localizedPatternFromTemplate(skeleton, locale)).first;
    return it->second;
}

// A date-component title: the component placed in a date and formatted in UTC, so the text is
// the component whatever zone ICU runs in.
std::string componentText(int year, int month, int day, int hour, std::string_view skeleton) {
    // The unset fields stay zero, so minutes and seconds are 0 and the date is built in UTC by
    // timegm.
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    const std::time_t t = ::timegm(&tm);
    // The zone is also UTC, so the formatted component matches the fields set above.
    return lvp::stringFromDate(lvp::Date::fromUnixSeconds(static_cast<double>(t)),
                               patternForTemplate(skeleton), lvp::userLocaleIdentifier(), "UTC");
}

// The key functions in the table call this. A component code the switch does not list gives no
// value, so such photos land in the missing-key group.
std::optional<std::int64_t> captureComponent(LVFile& f, std::int32_t timeRange) {
    switch (timeRange) {
        case kLVTimeRangeYear:
            return f.groupItemCaptureYear();
        case kLVTimeRangeMonth:
            return f.groupItemCaptureMonth();
        case kLVTimeRangeDay:
            return f.groupItemCaptureDay();
        case kLVTimeRangeHour:
            return f.groupItemCaptureHour();
        default:
            return std::nullopt;
    }
}

std::string timeRangeTitle(const LVGroupKey& key, std::int32_t timeRange) {
    // A photo without the component gives a key with no number, titled as having no capture date.
    if (!key.number) return localized("No Capture Date");
    const int v = static_cast<int>(*key.number);
    switch (timeRange) {
        case kLVTimeRangeYear:
            // Each placeholder date lies inside the component being shown, for example 1 July at
            // noon for a year or the 15th for a month, so only the shown field matters.
            return componentText(v, 7, 1, 12, "y");
        case kLVTimeRangeMonth:
            return componentText(2001, v, 15, 12, "MMMM");
        case kLVTimeRangeDay:
            return componentText(2001, 1, v, 12, "dd");
        case kLVTimeRangeHour:
            // The hour group spans to the next hour, wrapping at midnight: key 23 gives "23:00 -
            // 00:00".
            return lv::formatText(localized("%@ - %@"),
                                  {componentText(2001, 1, 1, v, "HH:mm"),
                                   componentText(2001, 1, 1, (v + 1) % 24, "HH:mm")});
        default:
            return {};
    }
}

std::string fileTypeTitle(const LVGroupKey& key, std::int32_t) {
    // When the identifier has no description, the raw identifier is the title.
    if (!key.text) return localized("Unknown File Type");
    const auto type = LVUTType::typeWithIdentifier(*key.text);
    const std::string description = type ? type->typeDescription() : std::string();
    return description.empty() ? *key.text : localized(description);
}

// A text key shown as it is, or `missing` when absent.
template <const char* missing>
std::string textTitle(const LVGroupKey& key, std::int32_t) {
    // Template arguments cannot be string literals, so each missing title is a named char array
    // declared below.
    return key.text ? *key.text : localized(missing);
}

constexpr char kUnknownColorModel[] = "Unknown Color Model";
constexpr char kUnknownCamera[] = "Unknown Camera";
constexpr char kUnknownLens[] = "Unknown Lens";
constexpr char kUnknownFolder[] = "Unknown Folder";

std::string ratingTitle(const LVGroupKey& key, std::int32_t) {
    // A missing key reads as 0 (No Rating). The stars are capped at five, so rating 7 shows five
    // stars.
    const auto rating = static_cast<std::int64_t>(key.number.value_or(0));
    if (rating < 0) return localized("Rejected");
    if (rating == 0) return localized("No Rating");
    std::string stars;
    for (std::int64_t i = 0; i < std::min<std::int64_t>(rating, 5); ++i) stars += "★";
    return stars;
}

std::string format(const char* f, double v) {
    char buf[64];
    // snprintf truncates to the buffer and always terminates it, so the result fits in 64 bytes.
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

// Used as the File Size row's order: photos in one size class are ordered by their exact byte
// size.
std::optional<double> fileSizeOrder(const LVFile& f) {
    const auto size = f.groupItemFileSize();
    return size ? std::optional<double>(static_cast<double>(*size)) : std::nullopt;
}

// The rows, in menu order. Titles of absent keys name what is unknown.
const LVGroupKind kKinds[] = {
    {kLVGroupByNothing, "Nothing", KeyType::None, false, nullptr, nullptr,
     [](const LVGroupKey&, std::int32_t) { return localized("All Items"); }},
    {kLVGroupByFileType, "File Type", KeyType::Text, false,
     [](LVFile& f, const Values*, std::int32_t) { return text(f.groupItemFileType()); }, nullptr,
     fileTypeTitle},
    {kLVGroupByFileSize, "File Size", KeyType::Number, false,
     [](LVFile& f, const Values*, std::int32_t) {
         const auto size = f.groupItemFileSize();
         // The key is the size class rather than the size, so photos of nearby sizes share a group
         // whose title shows the class value.
         return number(size ? std::optional<std::uint64_t>(LVGroup::sizeClass(*size))
                            : std::nullopt);
     },
     fileSizeOrder,
     [](const LVGroupKey& k, std::int32_t) {
         return k.number ? lv::stringFromFileSize(static_cast<std::uint64_t>(*k.number), 1)
                         : localized("Unknown File Size");
     }},
    {kLVGroupByTimeRange, "Time Range", KeyType::Number, false,
     [](LVFile& f, const Values*, std::int32_t timeRange) {
         return number(captureComponent(f, timeRange));
     },
     nullptr, timeRangeTitle},
    {kLVGroupByAlpha, "Alpha", KeyType::Number, true,
     [](LVFile&, const Values* v, std::int32_t) { return number(v->hasAlpha); }, nullptr,
     [](const LVGroupKey& k, std::int32_t) {
         // A missing alpha value counts as 0 and is titled "No alpha channel".
         return localized(k.number.value_or(0) != 0 ? "Alpha channel" : "No alpha channel");
     }},
    {kLVGroupByColorModel, "Color Model", KeyType::Text, true,
     [](LVFile&, const Values* v, std::int32_t) { return text(v->colorModel); }, nullptr,
     textTitle<kUnknownColorModel>},
    {kLVGroupByDepth, "Depth", KeyType::Number, true,
     [](LVFile&, const Values* v, std::int32_t) { return number(v->depth); }, nullptr,
     [](const LVGroupKey& k, std::int32_t) {
         // An integral depth prints without decimals: 8 gives "8 bits per channel".
         return k.number ? lv::formatText(localized("%@ bits per channel"),
                                          {std::to_string(static_cast<std::int64_t>(*k.number))})
                         : localized("Not defined");
     }},
    {kLVGroupByOrientation, "Orientation", KeyType::Number, true,
     [](LVFile&, const Values* v, std::int32_t) { return number(v->orientation); }, nullptr,
     [](const LVGroupKey& k, std::int32_t) {
         if (!k.number) return localized("Unknown Image Orientation");
         // A temporary Values carrying only the orientation reuses that type's own orientation
         // wording.
         Values v;
         v.orientation = static_cast<std::int64_t>(*k.number);
         return v.orientationString();
     }},
    {kLVGroupByMegapixels, "Megapixels", KeyType::Number, false,
     [](LVFile& f, const Values*, std::int32_t) {
         // 0 comes from a photo whose pixel size is unknown.
         const double megapixels = f.groupItemMegapixels();
         return number(megapixels > 0 ? std::optional<double>(megapixels) : std::nullopt);
     },
     nullptr,
     [](const LVGroupKey& k, std::int32_t) {
         // One decimal is shown: 12.34 becomes "12.3 megapixels".
         return k.number ? lv::formatText(localized("%@ megapixels"), {format("%.1f", *k.number)})
                         : localized("Unknown Image Size");
     }},
    {kLVGroupByCamera, "Camera", KeyType::Text, false,
     [](LVFile& f, const Values*, std::int32_t) { return text(f.groupItemCamera()); }, nullptr,
     textTitle<kUnknownCamera>},
    {kLVGroupByLens, "Lens", KeyType::Text, false,
     [](LVFile& f, const Values*, std::int32_t) { return text(f.groupItemLens()); }, nullptr,
     textTitle<kUnknownLens>},
    // Unrated and rating 0 are one group: no photographer tells them apart.
    {kLVGroupByRating, "Rating", KeyType::Number, true,
     [](LVFile&, const Values* v, std::int32_t) {
         // The rating key is always present, so no rating group ever takes the missing-key title.
         return number(std::optional<std::int64_t>(v->rating.value_or(0)));
     },
     nullptr, ratingTitle},
    {kLVGroupByFolder, "Folder", KeyType::Text, false,
     [](LVFile& f, const Values*, std::int32_t) { return text(f.groupItemFolder()); }, nullptr,
     textTitle<kUnknownFolder>},
};

}  // namespace

// Linear search of the short table; the first row with the code wins, and an unknown code gives
// null.
const LVGroupKind* LVGroupKind::find(std::int32_t code) {
    for (const LVGroupKind& kind : kKinds)
        if (kind.code == code) return &kind;
    return nullptr;
}

std::span<const LVGroupKind> LVGroupKind::all() {
    return kKinds;
}

// Text decides whenever either key has text, so a text key sorts after a number-only key. For
// numbers, two missing keys are equal and a missing key sorts first. std::string::compare orders
// bytes, which for UTF-8 follows code-point order.
int LVGroupKind::compare(const LVGroupKey& a, const LVGroupKey& b) {
    if (a.text || b.text) {
        if (!a.text || !b.text) return a.text ? 1 : -1;
        const int c = a.text->compare(*b.text);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (!a.number || !b.number) return a.number ? 1 : (b.number ? -1 : 0);
    return *a.number < *b.number ? -1 : (*a.number > *b.number ? 1 : 0);
}
