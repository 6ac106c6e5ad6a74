// LVFilterProperty: the table of filter rows on offer and the words of the operators.
#include "library/LVFilterProperty.hpp"

#include <algorithm>
#include <iterator>
#include <vector>

#include "platform/imageio/OutputFormats.hpp"

namespace {

using K = LVRowTemplateKind;
// Text rows compare without regard to case or diacritics.
constexpr auto kTextOptions = LVTextOptions::CaseInsensitive | LVTextOptions::DiacriticInsensitive;

// Operators of the text rows, in menu order; parseRow tries every word of each and keeps the
// longest word that begins the comparison.
constexpr std::int32_t kTextOperators[] = {
    kLVContainsPredicateOperator, kLVBeginsWithPredicateOperator, kLVEndsWithPredicateOperator,
    kLVEqualToPredicateOperator,  kLVNotEqualToPredicateOperator, kLVLikePredicateOperator,
    kLVMatchesPredicateOperator,
};
// Ordered comparisons for number rows, and for menu rows whose tags are ordered, such as rating
// and depth.
constexpr std::int32_t kNumberOperators[] = {
    kLVEqualToPredicateOperator,     kLVNotEqualToPredicateOperator,
    kLVLessThanPredicateOperator,    kLVLessThanOrEqualToPredicateOperator,
    kLVGreaterThanPredicateOperator, kLVGreaterThanOrEqualToPredicateOperator,
};
// Only "is" and "is not", for menu rows whose tags have no meaningful order.
constexpr std::int32_t kEqualityOperators[] = {kLVEqualToPredicateOperator,
                                               kLVNotEqualToPredicateOperator};
// Date rows choose by their kind menu; the operator is not shown.
constexpr std::int32_t kDateOperators[] = {kLVEqualToPredicateOperator};

// Yes and no carry the tags 1 and 0.
constexpr LVFilterConstant kYesNo[] = {{"yes", "Yes", 1}, {"no", "No", 0}};
// The tag of each rating equals its number of stars, with 0 for a photo that is not rated.
constexpr LVFilterConstant kRatings[] = {
    {"0", "Not rated", 0}, {"1", "1 star", 1},  {"2", "2 stars", 2},
    {"3", "3 stars", 3},   {"4", "4 stars", 4}, {"5", "5 stars", 5},
};
// Label tags run from 0 for no label to 7; the names are lower case because constantNamed lowers
// the value before comparing.
constexpr LVFilterConstant kLabels[] = {
    {"none", "None", 0},   {"red", "Red", 1},   {"orange", "Orange", 2}, {"yellow", "Yellow", 3},
    {"green", "Green", 4}, {"blue", "Blue", 5}, {"purple", "Purple", 6}, {"gray", "Gray", 7},
};
// The file types that are always offered; fileTypes() appends any further formats after these.
constexpr LVFilterConstant kFixedFileTypes[] = {
    {"jpeg", "JPEG", kLVFileTypeRowJPEG},
    {"raw", "RAW", kLVFileTypeRowRAW},
    {"jpeg or raw", "JPEG or RAW", kLVFileTypeRowJPEGOrRAW},
    {"bmp", "BMP", kLVFileTypeRowBMP},
    {"gif", "GIF", kLVFileTypeRowGIF},
    {"jpeg 2000", "JPEG 2000", kLVFileTypeRowJPEG2000},
    {"pdf", "PDF", kLVFileTypeRowPDF},
    {"png", "PNG", kLVFileTypeRowPNG},
    {"tiff", "TIFF", kLVFileTypeRowTIFF},
};

// The fixed rows, then one per other format of the output-format table (WebP, AVIF, …).
std::vector<LVFilterConstant> fileTypes() {
    // Copies the fixed rows, then appends each output format whose name equals no title already
    // present. The appended row's command word is the format's first command name, and its tag
    // comes from LVFileTypeRowForOutputFormat. The comparison is exact, so a format named "PNG"
    // adds nothing, while one named "png" would be added.
    std::vector<LVFilterConstant> out(std::begin(kFixedFileTypes), std::end(kFixedFileTypes));
    for (const lvp::OutputFormat& f : lvp::outputFormats())
        if (std::none_of(out.begin(), out.end(),
                         [&](const LVFilterConstant& c) { return c.title == f.name; }))
            out.push_back({f.commandNames.front(), f.name, LVFileTypeRowForOutputFormat(f.number)});
    return out;
}
// Built during static initialisation; kProperties below takes a span of it, so this definition
// must stay above kProperties in this file.
const std::vector<LVFilterConstant> kFileTypes = fileTypes();
// Units of a file size, tags 0 to 3; parseRow uses the first, bytes, when no unit is written.
constexpr LVFilterConstant kSizeUnits[] = {
    {"b", "bytes", 0}, {"kb", "KB", 1}, {"mb", "MB", 2}, {"gb", "GB", 3}};
// Canvas format tags 0 to 2.
constexpr LVFilterConstant kCanvasFormats[] = {
    {"landscape", "Landscape", 0}, {"portrait", "Portrait", 1}, {"square", "Square", 2}};
constexpr LVFilterConstant kColorModes[] = {
    {"rgb", "RGB", 0}, {"gray", "Gray", 1}, {"cmyk", "CMYK", 2}};
// For ConstantNumber rows the tag is the value itself, so a depth row compares 8, 16 or 32
// directly.
constexpr LVFilterConstant kDepths[] = {{"8", "8", 8}, {"16", "16", 16}, {"32", "32", 32}};
// Date kinds and units (the date row's menus).
constexpr LVFilterConstant kDateKinds[] = {
    {"in last", "is in the last", kLVDateRowInLast},
    {"on", "is on", kLVDateRowOn},
    {"before", "is before", kLVDateRowBefore},
    {"after", "is after", kLVDateRowAfter},
    {"today", "is today", kLVDateRowToday},
    {"yesterday", "is yesterday", kLVDateRowYesterday},
    {"this week", "is this week", kLVDateRowThisWeek},
    {"this month", "is this month", kLVDateRowThisMonth},
    {"this year", "is this year", kLVDateRowThisYear},
};

// Short names for filling the options and modifier positions, so that the rows after them can
// reach numberMeaning.
constexpr LVTextOptions kNone = LVTextOptions::None;
constexpr LVComparisonModifier kDirect = LVComparisonModifier::Direct;

// Each row is aggregate-initialised in member order: name, title, key, templateKind, operators,
// constants, options, modifier, numberMeaning, and omitted trailing members keep their defaults.
// The row order is the order of all(), help() and the error list of properties. propertyForKey
// returns the first row with a key, so keys must be unique.
const LVFilterProperty kProperties[] = {
    {"file name",
     "File Name",
     "filteredFileName",
     K::AvoidEmptyString,
     kTextOperators,
     {},
     kTextOptions},
    {"capture date", "Capture Date", "filteredCaptureDate", K::Date, kDateOperators, kDateKinds},
    {"creation date", "Creation Date", "filteredFileCreationDate", K::Date, kDateOperators,
     kDateKinds},
    {"modification date", "Modification Date", "filteredFileModificationDate", K::Date,
     kDateOperators, kDateKinds},
    {"file type", "File Type", "filteredIsJPEGFile", K::FileType, kEqualityOperators, kFileTypes},
    {"file size", "File Size", "filteredFileSize", K::FileSize, kNumberOperators, kSizeUnits, kNone,
     kDirect, "a file size"},
    {"folder",
     "Folder Name",
     "filteredParentFolderName",
     K::ParentFolder,
     kTextOperators,
     {},
     kTextOptions},
    {"rating", "Rating", "filteredRating", K::MenuTag, kNumberOperators, kRatings},
    {"label", "Label", "filteredLabel", K::MenuTag, kEqualityOperators, kLabels},
    {"keywords",
     "Keywords",
     "filteredKeywords",
     K::Keywords,
     kTextOperators,
     {},
     kTextOptions,
     LVComparisonModifier::Any},
    {"flagged", "Flagged", "filteredIsFlagged", K::MenuTag, kEqualityOperators, kYesNo},
    {"rejected", "Rejected", "filteredIsRejected", K::MenuTag, kEqualityOperators, kYesNo},
    {"marked", "Marked", "filteredIsMarked", K::MenuTag, kEqualityOperators, kYesNo},
    {"locked", "Locked", "filteredIsLocked", K::MenuTag, kEqualityOperators, kYesNo},
    {"width",
     "Width",
     "filteredImageWidth",
     K::Number,
     kNumberOperators,
     {},
     kNone,
     kDirect,
     "a number of pixels"},
    {"height",
     "Height",
     "filteredImageHeight",
     K::Number,
     kNumberOperators,
     {},
     kNone,
     kDirect,
     "a number of pixels"},
    {"canvas format", "Canvas Format", "filteredCanvasFormat", K::MenuTag, kEqualityOperators,
     kCanvasFormats},
    {"dpi",
     "Resolution (DPI)",
     "filteredImageDPI",
     K::Number,
     kNumberOperators,
     {},
     kNone,
     kDirect,
     "a number of dots per inch"},
    {"color mode", "Color Mode", "filteredImageColorMode", K::ColorMode, kEqualityOperators,
     kColorModes},
    {"depth", "Depth", "filteredImageColorDepth", K::ConstantNumber, kNumberOperators, kDepths},
    {"alpha", "Alpha Channel", "filteredImageHasAlpha", K::MenuTag, kEqualityOperators, kYesNo},
    {"exposure time",
     "Exposure Time",
     "filteredImageExposureTime",
     K::Number,
     kNumberOperators,
     {},
     kNone,
     kDirect,
     "a number of seconds"},
    {"f-number",
     "F-Number",
     "filteredImageFNumber",
     K::Number,
     kNumberOperators,
     {},
     kNone,
     kDirect,
     "an f-number"},
    {"focal length",
     "Focal Length",
     "filteredImageFocalLength",
     K::Number,
     kNumberOperators,
     {},
     kNone,
     kDirect,
     "a number of millimetres"},
    {"iso",
     "ISO Speed",
     "filteredImageISOSpeedRating",
     K::Number,
     kNumberOperators,
     {},
     kNone,
     kDirect,
     "an ISO speed"},
    {"flash", "Flash Fired", "filteredImageIsFlashFired", K::MenuTag, kEqualityOperators, kYesNo},
    {"software",
     "Software",
     "filteredEditingSoftware",
     K::AvoidEmptyString,
     kTextOperators,
     {},
     kTextOptions},
    {"camera maker",
     "Camera Maker",
     "filteredCameraMaker",
     K::AvoidEmptyString,
     kTextOperators,
     {},
     kTextOptions},
    {"camera model",
     "Camera Model",
     "filteredCameraModel",
     K::AvoidEmptyString,
     kTextOperators,
     {},
     kTextOptions},
    {"lens",
     "Lens Model",
     "filteredCameraLensModel",
     K::AvoidEmptyString,
     kTextOperators,
     {},
     kTextOptions},
    {"profile",
     "Color Profile",
     "filteredProfileName",
     K::AvoidEmptyString,
     kTextOperators,
     {},
     kTextOptions},
    {"copyright",
     "Copyright",
     "filteredCopyright",
     K::AvoidEmptyString,
     kTextOperators,
     {},
     kTextOptions},
    {"owner", "Owner", "filteredOwner", K::AvoidEmptyString, kTextOperators, {}, kTextOptions},
};

// Up to four words per operator; unused slots are empty views, and the first empty one ends the
// list.
struct OperatorText {
    std::int32_t op;
    std::string_view title;
    std::string_view words[4];
};
// The first word of each entry is the one operatorList prints. Words may begin with one another
// ("is", "is not", "is less than"); parseRow keeps the longest match, so "is not 3" reads as
// not-equal and not as "is" followed by "not 3".
constexpr OperatorText kOperatorTexts[] = {
    {kLVLessThanPredicateOperator, "is less than", {"<", "is less than", "less than"}},
    {kLVLessThanOrEqualToPredicateOperator, "is less than or equal to", {"<=", "is at most"}},
    {kLVGreaterThanPredicateOperator, "is greater than", {">", "is greater than", "greater than"}},
    {kLVGreaterThanOrEqualToPredicateOperator,
     "is greater than or equal to",
     {">=", "is at least"}},
    {kLVEqualToPredicateOperator, "is", {"is", "=", "==", "equals"}},
    {kLVNotEqualToPredicateOperator, "is not", {"is not", "!=", "isn't"}},
    {kLVMatchesPredicateOperator, "matches", {"matches"}},
    {kLVLikePredicateOperator, "is like", {"like", "is like"}},
    {kLVBeginsWithPredicateOperator, "begins with", {"begins with", "starts with"}},
    {kLVEndsWithPredicateOperator, "ends with", {"ends with"}},
    {kLVContainsPredicateOperator, "contains", {"contains"}},
};

}  // namespace

// A view of the static table, valid for the program's lifetime.
std::span<const LVFilterProperty> LVFilterProperty::all() {
    return kProperties;
}

// A linear scan by filter key; nullptr when no row has that key.
const LVFilterProperty* LVFilterProperty::propertyForKey(std::string_view key) {
    for (const LVFilterProperty& p : kProperties)
        if (p.key == key) return &p;
    return nullptr;
}

// Counts the leading non-empty words; for the entry of "<=" that is two, "<=" and "is at most". An
// operator not in the table gets an empty span.
std::span<const std::string_view> LVPredicateOperatorWords(std::int32_t operatorType) {
    for (const OperatorText& t : kOperatorTexts) {
        if (t.op != operatorType) continue;
        std::size_t n = 0;
        while (n < std::size(t.words) && !t.words[n].empty()) ++n;
        return {t.words, n};
    }
    return {};
}

// An operator not in the table gets an empty title.
std::string_view LVPredicateOperatorTitle(std::int32_t operatorType) {
    for (const OperatorText& t : kOperatorTexts)
        if (t.op == operatorType) return t.title;
    return {};
}
