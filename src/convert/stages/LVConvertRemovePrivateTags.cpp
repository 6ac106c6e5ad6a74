// The Remove Private Tags stage: which entries of which dictionaries each switch removes.
#include "convert/stages/LVConvertRemovePrivateTags.hpp"

#include <initializer_list>
#include <string_view>

#include "convert/stages/LVStageSupport.hpp"
#include "platform/imageio/PropertyKeys.hpp"

// All four switches default to on, so a new stage removes every group.
const LVParameterTable& LVConvertRemovePrivateTags::parameterTable() {
    static const LVParameterTable table{
        LVStageParameter::boolean(kRemovesGPS, "removesGPS", true).label("Remove the GPS position"),
        LVStageParameter::boolean(kRemovesCameraInfo, "removesCameraInfo", true)
            .label("Remove camera and lens details"),
        LVStageParameter::boolean(kRemovesOwnerCopyrightInfo, "removesOwnerCopyrightInfo", true)
            .label("Remove owner, copyright and notes"),
        LVStageParameter::boolean(kRemovesIPTC, "removesIPTC", true).label("Remove IPTC"),
    };
    return table;
}

bool LVConvertRemovePrivateTags::convertBitmap(LVBitmap&, lvp::Dictionary& metadata,
                                               const LVConvertItem*, LVError*) {
    if (!isActive()) return true;
    namespace prop = lvp::prop;
    // These two switches are read once because several erase calls below test them.
    const bool owner = removes(kRemovesOwnerCopyrightInfo);
    const bool camera = removes(kRemovesCameraInfo);
    // The lambda does nothing when its switch is off or the named sub-dictionary is absent.
    // Otherwise it erases each listed key from that dictionary in place.
    auto erase = [&](std::string_view dictionary, bool when,
                     std::initializer_list<std::string_view> keys) {
        if (!when) return;
        if (lvp::Dictionary* d = LVStageSupport::findSubDictionary(metadata, dictionary))
            for (std::string_view k : keys) d->erase(k);
    };

    if (removes(kRemovesGPS)) metadata.erase(prop::kGPSDictionary);
    if (removes(kRemovesIPTC)) metadata.erase(prop::kIPTCDictionary);
    // The camera switch drops the whole maker dictionaries of the six listed makers.
    if (camera)
        for (std::string_view maker : {prop::kMakerCanonDictionary, prop::kMakerNikonDictionary,
                                       prop::kMakerMinoltaDictionary, prop::kMakerFujiDictionary,
                                       prop::kMakerOlympusDictionary, prop::kMakerPentaxDictionary})
            metadata.erase(maker);
    erase(prop::kIPTCDictionary, owner, {prop::iptc::kCopyrightNotice});
    erase(prop::kCIFFDictionary, owner,
          {prop::ciff::kDescription, prop::ciff::kFirmware, prop::ciff::kOwnerName});
    erase(prop::kCIFFDictionary, camera,
          {prop::ciff::kRecordID, prop::ciff::kCameraSerialNumber, prop::ciff::kImageSerialNumber});
    // The Exif maker note falls under the owner switch here, not the camera switch, even though it
    // is camera-written.
    erase(prop::kExifDictionary, owner,
          {prop::exif::kMakerNote, prop::exif::kUserComment, prop::exif::kCameraOwnerName});
    erase(prop::kExifDictionary, camera, {prop::exif::kBodySerialNumber, prop::exif::kLensMake});
    erase(prop::kExifAuxDictionary, owner, {prop::exifAux::kOwnerName});
    erase(prop::kExifAuxDictionary, camera,
          {prop::exifAux::kLensInfo, prop::exifAux::kLensModel, prop::exifAux::kSerialNumber,
           prop::exifAux::kLensID, prop::exifAux::kLensSerialNumber});
    erase(prop::kPNGDictionary, owner,
          {prop::png::kAuthor, prop::png::kCopyright, prop::png::kCreationTime,
           prop::png::kDescription, prop::png::kModificationTime, prop::png::kSoftware,
           prop::png::kTitle});
    // TIFF Software is removed under the camera switch below, while PNG Software above falls under
    // the owner switch.
    erase(prop::kTIFFDictionary, owner,
          {prop::tiff::kDocumentName, prop::tiff::kArtist, prop::tiff::kHostComputer,
           prop::tiff::kCopyright});
    erase(prop::kTIFFDictionary, camera,
          {prop::tiff::kMake, prop::tiff::kModel, prop::tiff::kSoftware,
           prop::tiff::kImageDescription});
    // There is no failure path: the bitmap and error are never used, and missing dictionaries or
    // keys are passed over.
    return true;
}
