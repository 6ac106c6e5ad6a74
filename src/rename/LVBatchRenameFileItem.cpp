// Rename items read straight from photo files through their image properties.
#include "rename/LVBatchRenameFileItem.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>

#include "platform/graphics/Orientation.hpp"
#include "platform/imageio/ImageSource.hpp"
#include "platform/imageio/PropertyKeys.hpp"
#include "util/CaptureDate.hpp"

namespace prop = lvp::prop;

namespace {

std::optional<lvp::Date> birthTime(const std::filesystem::path& path) {
    struct statx st {};
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_CTIME, &st) != 0) return std::nullopt;
    const struct statx_timestamp& t = (st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_ctime;
    return lvp::Date::fromUnixSeconds(double(t.tv_sec) + double(t.tv_nsec) / 1e9);
}

const lvp::Value* entry(const lvp::Dictionary& properties, prop::Key dictionary, prop::Key key) {
    const lvp::Value* sub = properties.find(dictionary);
    return sub && sub->dictionary() ? sub->dictionary()->find(key) : nullptr;
}

// The first entry that is a non-empty string.
std::string firstString(const lvp::Dictionary& properties,
                        std::initializer_list<std::pair<prop::Key, prop::Key>> places) {
    for (const auto& [dictionary, key] : places)
        if (const lvp::Value* v = entry(properties, dictionary, key);
            v && v->string() && !v->string()->empty())
            return *v->string();
    return {};
}

}  // namespace

LVBatchRenameFileItem::LVBatchRenameFileItem(std::filesystem::path path) : path_(std::move(path)) {
    created_ = birthTime(path_);
    if (auto source = lvp::ImageSource::createWithPath(path_))
        if (source->status() == lvp::ImageSource::Status::Complete && source->count() > 0)
            if (auto properties =
                    source->properties(0, nullptr, lvp::ImageSource::SourceBlocks::Skip))
                read(*properties);
}

LVBatchRenameFileItem::LVBatchRenameFileItem(std::filesystem::path path,
                                             const lvp::Dictionary& properties)
    : path_(std::move(path)) {
    created_ = birthTime(path_);
    read(properties);
}

std::shared_ptr<const LVBatchRenameFileItem> LVBatchRenameFileItem::itemWithValues(
    std::filesystem::path path, Values values) {
    return std::make_shared<LVBatchRenameFileItem>(ValuesKey{}, std::move(path), std::move(values));
}

LVBatchRenameFileItem::LVBatchRenameFileItem(ValuesKey, std::filesystem::path path, Values values)
    : path_(std::move(path)),
      captureDate_(values.captureDate),
      created_(values.created),
      orientation_(
          static_cast<std::uint32_t>(lvp::Orientation::fromExif(values.orientation).exif())),
      width_(values.width),
      height_(values.height),
      resolution_(values.resolution),
      profileName_(std::move(values.profileName)),
      colorModel_(std::move(values.colorModel)),
      maker_(std::move(values.maker)),
      model_(std::move(values.model)),
      lens_(std::move(values.lens)),
      copyright_(std::move(values.copyright)),
      owner_(std::move(values.owner)),
      keywords_(std::move(values.keywords)) {}

void LVBatchRenameFileItem::read(const lvp::Dictionary& p) {
    auto number = [&](prop::Key key) {
        const lvp::Value* v = p.find(key);
        double d = v ? v->realOr(0) : 0;
        return std::isfinite(d) && d > 0 ? d : 0.0;
    };
    width_ = number(prop::kPixelWidth);
    height_ = number(prop::kPixelHeight);
    const double dpi = number(prop::kDPIWidth);
    resolution_ = dpi < 1e9 ? static_cast<std::uint64_t>(std::llround(dpi)) : 0;
    if (const lvp::Value* v = p.find(prop::kOrientation)) {
        orientation_ =
            static_cast<std::uint32_t>(lvp::Orientation::fromExif(v->integerOr(1)).exif());
    }
    if (const lvp::Value* v = p.find(prop::kProfileName); v && v->string())
        profileName_ = *v->string();
    if (const lvp::Value* v = p.find(prop::kColorModel); v && v->string())
        colorModel_ = *v->string();

    captureDate_ = lv::captureDate(p);

    maker_ = firstString(p, {{prop::kTIFFDictionary, prop::tiff::kMake}});
    model_ = firstString(p, {{prop::kTIFFDictionary, prop::tiff::kModel}});
    lens_ = firstString(p, {{prop::kExifAuxDictionary, prop::exifAux::kLensModel},
                            {prop::kExifDictionary, prop::exif::kLensModel}});
    copyright_ = firstString(p, {{prop::kIPTCDictionary, prop::iptc::kCopyrightNotice},
                                 {prop::kTIFFDictionary, prop::tiff::kCopyright},
                                 {prop::kPNGDictionary, prop::png::kCopyright}});
    owner_ = firstString(p, {{prop::kExifAuxDictionary, prop::exifAux::kOwnerName},
                             {prop::kTIFFDictionary, prop::tiff::kArtist},
                             {prop::kPNGDictionary, prop::png::kAuthor}});
    if (const lvp::Value* v = entry(p, prop::kIPTCDictionary, prop::iptc::kKeywords)) {
        if (const lvp::Array* a = v->array()) {
            for (const lvp::Value& k : *a)
                if (k.string()) keywords_.push_back(*k.string());
        } else if (v->string()) {
            keywords_.push_back(*v->string());
        }
    }
}
