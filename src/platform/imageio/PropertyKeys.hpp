// The key strings of image property dictionaries, each declared once: the top-level entries, the
// names of the sub-dictionaries and the entries inside each of them.
//
// These strings are the stable vocabulary shared by ImageSource (which fills the dictionaries),
// ImageDestination (which writes them back), the metadata snapshot, the metadata stages and
// `lumivorant info`. Code never spells one of them twice; it names the constant.
// The mapping of entries to exiv2 keys lives in MetadataMapping.hpp.
#pragma once

#include <string_view>

namespace lvp::prop {

using Key = std::string_view;

// ---- Top-level entries of an image's properties ----
inline constexpr Key kPixelWidth = "PixelWidth";    // integer, stored (unrotated) width
inline constexpr Key kPixelHeight = "PixelHeight";  // integer, stored (unrotated) height
inline constexpr Key kDPIWidth = "DPIWidth";        // real, dots per inch
inline constexpr Key kDPIHeight = "DPIHeight";      // real, dots per inch
inline constexpr Key kDepth = "Depth";              // integer, bits per component in the file
inline constexpr Key kColorModel = "ColorModel";    // string, one of the kColorModel… values
inline constexpr Key kProfileName = "ProfileName";  // string, the ICC profile's description
inline constexpr Key kHasAlpha = "HasAlpha";        // boolean
inline constexpr Key kIsFloat = "IsFloat";          // boolean
inline constexpr Key kIsIndexed = "IsIndexed";      // boolean
inline constexpr Key kOrientation = "Orientation";  // integer 1..8 (EXIF numbering)
inline constexpr Key kFileSize = "FileSize";        // integer, bytes (source-level properties)
inline constexpr Key kImageCount = "ImageCount";    // integer (source-level properties)

// Values of kColorModel.
inline constexpr Key kColorModelRGB = "RGB";
inline constexpr Key kColorModelGray = "Gray";
inline constexpr Key kColorModelCMYK = "CMYK";
inline constexpr Key kColorModelLab = "Lab";

// ---- Sub-dictionaries ----
inline constexpr Key kExifDictionary = "{Exif}";
inline constexpr Key kExifAuxDictionary = "{ExifAux}";
inline constexpr Key kTIFFDictionary = "{TIFF}";
inline constexpr Key kIPTCDictionary = "{IPTC}";
inline constexpr Key kGPSDictionary = "{GPS}";
inline constexpr Key kPNGDictionary = "{PNG}";
inline constexpr Key kGIFDictionary = "{GIF}";
inline constexpr Key kJFIFDictionary = "{JFIF}";
inline constexpr Key kCIFFDictionary = "{CIFF}";
inline constexpr Key kRawDictionary = "{Raw}";
inline constexpr Key kDNGDictionary = "{DNG}";
inline constexpr Key kMakerCanonDictionary = "{MakerCanon}";
inline constexpr Key kMakerNikonDictionary = "{MakerNikon}";
inline constexpr Key kMakerMinoltaDictionary = "{MakerMinolta}";
inline constexpr Key kMakerFujiDictionary = "{MakerFuji}";
inline constexpr Key kMakerOlympusDictionary = "{MakerOlympus}";
inline constexpr Key kMakerPentaxDictionary = "{MakerPentax}";
// What XMP alone states: dates the EXIF IFD may lack (read only) and the colour label (the packet
// itself travels whole).
inline constexpr Key kXMPDictionary = "{XMP}";
// The source's metadata blocks as exiv2 read them, so that a converted file starts from everything
// the source held (unknown tags, maker notes, all of XMP) and not only from the mapped entries.
// Filled by ImageSource, read by ImageDestination; edits go to the other sub-dictionaries.
inline constexpr Key kSourceMetadataDictionary = "{SourceMetadata}";

// ---- Entries of "{Exif}" (names are the EXIF tag names) ----
namespace exif {
inline constexpr Key kExposureTime = "ExposureTime";  // real, seconds
inline constexpr Key kFNumber = "FNumber";            // real
inline constexpr Key kExposureProgram = "ExposureProgram";
inline constexpr Key kSpectralSensitivity = "SpectralSensitivity";
inline constexpr Key kISOSpeedRatings = "ISOSpeedRatings";  // array of integers
inline constexpr Key kOECF = "OECF";
inline constexpr Key kSensitivityType = "SensitivityType";
inline constexpr Key kStandardOutputSensitivity = "StandardOutputSensitivity";
inline constexpr Key kRecommendedExposureIndex = "RecommendedExposureIndex";
inline constexpr Key kISOSpeed = "ISOSpeed";
inline constexpr Key kExifVersion = "ExifVersion";              // array of integers, e.g. (2, 3, 2)
inline constexpr Key kDateTimeOriginal = "DateTimeOriginal";    // "yyyy:MM:dd HH:mm:ss"
inline constexpr Key kDateTimeDigitized = "DateTimeDigitized";  // "yyyy:MM:dd HH:mm:ss"
inline constexpr Key kOffsetTime = "OffsetTime";
inline constexpr Key kOffsetTimeOriginal = "OffsetTimeOriginal";
inline constexpr Key kOffsetTimeDigitized = "OffsetTimeDigitized";
inline constexpr Key kComponentsConfiguration = "ComponentsConfiguration";
inline constexpr Key kCompressedBitsPerPixel = "CompressedBitsPerPixel";
inline constexpr Key kShutterSpeedValue = "ShutterSpeedValue";  // real, APEX
inline constexpr Key kApertureValue = "ApertureValue";          // real, APEX
inline constexpr Key kBrightnessValue = "BrightnessValue";
inline constexpr Key kExposureBiasValue = "ExposureBiasValue";  // real, EV
inline constexpr Key kMaxApertureValue = "MaxApertureValue";
inline constexpr Key kSubjectDistance = "SubjectDistance";
inline constexpr Key kMeteringMode = "MeteringMode";
inline constexpr Key kLightSource = "LightSource";
inline constexpr Key kFlash = "Flash";              // integer, the EXIF flash bit field
inline constexpr Key kFocalLength = "FocalLength";  // real, millimetres
inline constexpr Key kSubjectArea = "SubjectArea";
inline constexpr Key kMakerNote = "MakerNote";
inline constexpr Key kUserComment = "UserComment";
inline constexpr Key kSubsecTime = "SubsecTime";
inline constexpr Key kSubsecTimeOriginal = "SubsecTimeOriginal";
inline constexpr Key kSubsecTimeDigitized = "SubsecTimeDigitized";
inline constexpr Key kFlashPixVersion = "FlashPixVersion";
inline constexpr Key kColorSpace = "ColorSpace";  // integer, 1 sRGB, 65535 uncalibrated
inline constexpr Key kPixelXDimension = "PixelXDimension";
inline constexpr Key kPixelYDimension = "PixelYDimension";
inline constexpr Key kRelatedSoundFile = "RelatedSoundFile";
inline constexpr Key kFlashEnergy = "FlashEnergy";
inline constexpr Key kFocalPlaneXResolution = "FocalPlaneXResolution";
inline constexpr Key kFocalPlaneYResolution = "FocalPlaneYResolution";
inline constexpr Key kFocalPlaneResolutionUnit = "FocalPlaneResolutionUnit";
inline constexpr Key kSubjectLocation = "SubjectLocation";
inline constexpr Key kExposureIndex = "ExposureIndex";
inline constexpr Key kSensingMethod = "SensingMethod";
inline constexpr Key kFileSource = "FileSource";
inline constexpr Key kSceneType = "SceneType";
inline constexpr Key kCustomRendered = "CustomRendered";
inline constexpr Key kExposureMode = "ExposureMode";
inline constexpr Key kWhiteBalance = "WhiteBalance";
inline constexpr Key kDigitalZoomRatio = "DigitalZoomRatio";
inline constexpr Key kFocalLenIn35mmFilm = "FocalLenIn35mmFilm";
inline constexpr Key kSceneCaptureType = "SceneCaptureType";
inline constexpr Key kGainControl = "GainControl";
inline constexpr Key kContrast = "Contrast";
inline constexpr Key kSaturation = "Saturation";
inline constexpr Key kSharpness = "Sharpness";
inline constexpr Key kSubjectDistRange = "SubjectDistRange";
inline constexpr Key kImageUniqueID = "ImageUniqueID";
inline constexpr Key kCameraOwnerName = "CameraOwnerName";
inline constexpr Key kBodySerialNumber = "BodySerialNumber";
inline constexpr Key kLensSpecification = "LensSpecification";  // array of 4 reals
inline constexpr Key kLensMake = "LensMake";
inline constexpr Key kLensModel = "LensModel";
inline constexpr Key kLensSerialNumber = "LensSerialNumber";
inline constexpr Key kGamma = "Gamma";
inline constexpr Key kCompositeImage = "CompositeImage";
}  // namespace exif

// ---- Entries of "{ExifAux}" (facts about lens, body and owner gathered from EXIF, maker notes
// and XMP) ----
namespace exifAux {
inline constexpr Key kLensInfo = "LensInfo";  // array of 4 reals
inline constexpr Key kLensModel = "LensModel";
inline constexpr Key kSerialNumber = "SerialNumber";
inline constexpr Key kLensID = "LensID";
inline constexpr Key kLensSerialNumber = "LensSerialNumber";
inline constexpr Key kImageNumber = "ImageNumber";
inline constexpr Key kFlashCompensation = "FlashCompensation";
inline constexpr Key kOwnerName = "OwnerName";
inline constexpr Key kFirmware = "Firmware";
// The maker note's words for what the EXIF IFD does not say (string, as exiv2 interprets the
// maker's code: "Aperture priority (Av)", "Evaluative", "Daylight").
inline constexpr Key kExposureProgram = "ExposureProgram";
inline constexpr Key kMeteringMode = "MeteringMode";
inline constexpr Key kWhiteBalance = "WhiteBalance";
}  // namespace exifAux

// ---- Entries of "{TIFF}" (IFD0 of EXIF, or of the TIFF file itself) ----
namespace tiff {
inline constexpr Key kCompression = "Compression";
inline constexpr Key kPhotometricInterpretation = "PhotometricInterpretation";
inline constexpr Key kDocumentName = "DocumentName";
inline constexpr Key kImageDescription = "ImageDescription";
inline constexpr Key kMake = "Make";
inline constexpr Key kModel = "Model";
inline constexpr Key kOrientation = "Orientation";
inline constexpr Key kXResolution = "XResolution";
inline constexpr Key kYResolution = "YResolution";
inline constexpr Key kResolutionUnit = "ResolutionUnit";
inline constexpr Key kSoftware = "Software";
inline constexpr Key kTransferFunction = "TransferFunction";
inline constexpr Key kDateTime = "DateTime";  // "yyyy:MM:dd HH:mm:ss"
inline constexpr Key kArtist = "Artist";
inline constexpr Key kHostComputer = "HostComputer";
inline constexpr Key kCopyright = "Copyright";
inline constexpr Key kWhitePoint = "WhitePoint";
inline constexpr Key kPrimaryChromaticities = "PrimaryChromaticities";
inline constexpr Key kTileWidth = "TileWidth";
inline constexpr Key kTileLength = "TileLength";
}  // namespace tiff

// ---- Entries of "{IPTC}" ----
namespace iptc {
inline constexpr Key kObjectTypeReference = "ObjectTypeReference";
inline constexpr Key kObjectAttributeReference = "ObjectAttributeReference";
inline constexpr Key kObjectName = "ObjectName";
inline constexpr Key kEditStatus = "EditStatus";
inline constexpr Key kUrgency = "Urgency";
inline constexpr Key kSubjectReference = "SubjectReference";
inline constexpr Key kCategory = "Category";
inline constexpr Key kSupplementalCategory = "SupplementalCategory";  // array of strings
inline constexpr Key kFixtureIdentifier = "FixtureIdentifier";
inline constexpr Key kKeywords = "Keywords";  // array of strings
inline constexpr Key kContentLocationCode = "ContentLocationCode";
inline constexpr Key kContentLocationName = "ContentLocationName";
inline constexpr Key kReleaseDate = "ReleaseDate";
inline constexpr Key kReleaseTime = "ReleaseTime";
inline constexpr Key kExpirationDate = "ExpirationDate";
inline constexpr Key kExpirationTime = "ExpirationTime";
inline constexpr Key kSpecialInstructions = "SpecialInstructions";
inline constexpr Key kActionAdvised = "ActionAdvised";
inline constexpr Key kReferenceService = "ReferenceService";
inline constexpr Key kReferenceDate = "ReferenceDate";
inline constexpr Key kReferenceNumber = "ReferenceNumber";
inline constexpr Key kDateCreated = "DateCreated";
inline constexpr Key kTimeCreated = "TimeCreated";
inline constexpr Key kDigitalCreationDate = "DigitalCreationDate";
inline constexpr Key kDigitalCreationTime = "DigitalCreationTime";
inline constexpr Key kOriginatingProgram = "OriginatingProgram";
inline constexpr Key kProgramVersion = "ProgramVersion";
inline constexpr Key kObjectCycle = "ObjectCycle";
inline constexpr Key kByline = "Byline";            // array of strings
inline constexpr Key kBylineTitle = "BylineTitle";  // array of strings
inline constexpr Key kCity = "City";
inline constexpr Key kSubLocation = "SubLocation";
inline constexpr Key kProvinceState = "Province/State";
inline constexpr Key kCountryPrimaryLocationCode = "Country/PrimaryLocationCode";
inline constexpr Key kCountryPrimaryLocationName = "Country/PrimaryLocationName";
inline constexpr Key kOriginalTransmissionReference = "OriginalTransmissionReference";
inline constexpr Key kHeadline = "Headline";
inline constexpr Key kCredit = "Credit";
inline constexpr Key kSource = "Source";
inline constexpr Key kCopyrightNotice = "CopyrightNotice";
inline constexpr Key kContact = "Contact";
inline constexpr Key kCaptionAbstract = "Caption/Abstract";
inline constexpr Key kWriterEditor = "Writer/Editor";
inline constexpr Key kImageType = "ImageType";
inline constexpr Key kImageOrientation = "ImageOrientation";
inline constexpr Key kLanguageIdentifier = "LanguageIdentifier";
inline constexpr Key kStarRating = "StarRating";  // integer 0..5 (from XMP xmp:Rating)
}  // namespace iptc

// ---- Entries of "{XMP}" (text as XMP writes dates: "2009-05-06T07:08:09+02:00", "2009") ----
namespace xmp {
inline constexpr Key kDateCreated = "DateCreated";  // photoshop:DateCreated: when it was taken
inline constexpr Key kCreateDate = "CreateDate";    // xmp:CreateDate: when the file was made
inline constexpr Key kLabel = "Label";  // xmp:Label: the colour label's word ("Red", …)
}  // namespace xmp

// ---- Entries of "{GPS}" ----
namespace gps {
inline constexpr Key kVersion = "GPSVersion";         // array of integers
inline constexpr Key kLatitudeRef = "LatitudeRef";    // "N" or "S"
inline constexpr Key kLatitude = "Latitude";          // real, unsigned decimal degrees
inline constexpr Key kLongitudeRef = "LongitudeRef";  // "E" or "W"
inline constexpr Key kLongitude = "Longitude";        // real, unsigned decimal degrees
inline constexpr Key kAltitudeRef = "AltitudeRef";    // integer, 0 above, 1 below sea level
inline constexpr Key kAltitude = "Altitude";          // real, metres
inline constexpr Key kTimeStamp = "TimeStamp";        // "HH:mm:ss.SS" UTC
inline constexpr Key kSatellites = "Satellites";
inline constexpr Key kStatus = "Status";
inline constexpr Key kMeasureMode = "MeasureMode";
inline constexpr Key kDOP = "DOP";
inline constexpr Key kSpeedRef = "SpeedRef";
inline constexpr Key kSpeed = "Speed";
inline constexpr Key kTrackRef = "TrackRef";
inline constexpr Key kTrack = "Track";
inline constexpr Key kImgDirectionRef = "ImgDirectionRef";
inline constexpr Key kImgDirection = "ImgDirection";
inline constexpr Key kMapDatum = "MapDatum";
inline constexpr Key kDestLatitudeRef = "DestLatRef";
inline constexpr Key kDestLatitude = "DestLat";
inline constexpr Key kDestLongitudeRef = "DestLongRef";
inline constexpr Key kDestLongitude = "DestLong";
inline constexpr Key kDestBearingRef = "DestBearingRef";
inline constexpr Key kDestBearing = "DestBearing";
inline constexpr Key kDestDistanceRef = "DestDistanceRef";
inline constexpr Key kDestDistance = "DestDistance";
inline constexpr Key kProcessingMethod = "ProcessingMethod";
inline constexpr Key kAreaInformation = "AreaInformation";
inline constexpr Key kDateStamp = "DateStamp";  // "yyyy:MM:dd"
inline constexpr Key kDifferental = "Differental";
inline constexpr Key kHPositioningError = "HPositioningError";
}  // namespace gps

// ---- Entries of "{PNG}" (text chunks by their keyword, plus header facts) ----
namespace png {
inline constexpr Key kAuthor = "Author";
inline constexpr Key kChromaticities = "Chromaticities";  // array of 8 reals
inline constexpr Key kComment = "Comment";
inline constexpr Key kCopyright = "Copyright";
inline constexpr Key kCreationTime = "CreationTime";
inline constexpr Key kDescription = "Description";
inline constexpr Key kDisclaimer = "Disclaimer";
inline constexpr Key kGamma = "Gamma";  // real, file gamma (e.g. 0.45455)
inline constexpr Key kInterlaceType = "InterlaceType";
inline constexpr Key kModificationTime = "ModificationTime";
inline constexpr Key kSoftware = "Software";
inline constexpr Key kSource = "Source";
inline constexpr Key kSRGBIntent = "sRGBIntent";
inline constexpr Key kTitle = "Title";
inline constexpr Key kWarning = "Warning";
inline constexpr Key kXPixelsPerMeter = "XPixelsPerMeter";
inline constexpr Key kYPixelsPerMeter = "YPixelsPerMeter";
// The freedesktop thumbnail keys, named as their keywords.
inline constexpr Key kThumbURI = "Thumb::URI";
inline constexpr Key kThumbMTime = "Thumb::MTime";
inline constexpr Key kThumbSize = "Thumb::Size";
inline constexpr Key kThumbMimetype = "Thumb::Mimetype";
}  // namespace png

// ---- Entries of "{GIF}" ----
namespace gif {
inline constexpr Key kLoopCount = "LoopCount";
inline constexpr Key kDelayTime = "DelayTime";  // real, seconds
inline constexpr Key kHasGlobalColorMap = "HasGlobalColorMap";
inline constexpr Key kFrameCount = "FrameCount";
}  // namespace gif

// ---- Entries of "{JFIF}" ----
namespace jfif {
inline constexpr Key kVersion = "JFIFVersion";  // array of integers, e.g. (1, 0, 1)
inline constexpr Key kXDensity = "XDensity";
inline constexpr Key kYDensity = "YDensity";
inline constexpr Key kDensityUnit = "DensityUnit";  // 0 none, 1 per inch, 2 per centimetre
inline constexpr Key kIsProgressive = "IsProgressive";
}  // namespace jfif

// ---- Entries of "{CIFF}" (Canon CRW) ----
namespace ciff {
inline constexpr Key kDescription = "Description";
inline constexpr Key kFirmware = "Firmware";
inline constexpr Key kOwnerName = "OwnerName";
inline constexpr Key kImageName = "ImageName";
inline constexpr Key kImageFileName = "ImageFileName";
inline constexpr Key kReleaseMethod = "ReleaseMethod";
inline constexpr Key kReleaseTiming = "ReleaseTiming";
inline constexpr Key kRecordID = "RecordID";
inline constexpr Key kSelfTimingTime = "SelfTimingTime";
inline constexpr Key kCameraSerialNumber = "CameraSerialNumber";
inline constexpr Key kImageSerialNumber = "ImageSerialNumber";
inline constexpr Key kContinuousDrive = "ContinuousDrive";
inline constexpr Key kFocusMode = "FocusMode";
inline constexpr Key kMeteringMode = "MeteringMode";
inline constexpr Key kShootingMode = "ShootingMode";
inline constexpr Key kLensModel = "LensModel";
inline constexpr Key kLensMaxMM = "LensMaxMM";
inline constexpr Key kLensMinMM = "LensMinMM";
inline constexpr Key kWhiteBalanceIndex = "WhiteBalanceIndex";
inline constexpr Key kFlashExposureComp = "FlashExposureComp";
inline constexpr Key kMeasuredEV = "MeasuredEV";
}  // namespace ciff

// ---- Entries of the camera makers' dictionaries ----
namespace maker {
inline constexpr Key kOwnerName = "OwnerName";
inline constexpr Key kCameraSerialNumber = "CameraSerialNumber";
inline constexpr Key kImageSerialNumber = "ImageSerialNumber";
inline constexpr Key kFlashExposureComp = "FlashExposureComp";
inline constexpr Key kContinuousDrive = "ContinuousDrive";
inline constexpr Key kLensModel = "LensModel";
inline constexpr Key kFirmware = "Firmware";
inline constexpr Key kAspectRatioInfo = "AspectRatioInfo";
inline constexpr Key kISOSetting = "ISOSetting";
inline constexpr Key kColorMode = "ColorMode";
inline constexpr Key kQuality = "Quality";
inline constexpr Key kWhiteBalanceMode = "WhiteBalanceMode";
inline constexpr Key kSharpenMode = "SharpenMode";
inline constexpr Key kFocusMode = "FocusMode";
inline constexpr Key kFlashSetting = "FlashSetting";
inline constexpr Key kISOSelection = "ISOSelection";
inline constexpr Key kImageAdjustment = "ImageAdjustment";
inline constexpr Key kLensAdapter = "LensAdapter";
inline constexpr Key kLensType = "LensType";
inline constexpr Key kLensInfo = "LensInfo";
inline constexpr Key kFocusDistance = "FocusDistance";
inline constexpr Key kDigitalZoom = "DigitalZoom";
inline constexpr Key kShootingMode = "ShootingMode";
inline constexpr Key kShutterCount = "ShutterCount";
}  // namespace maker

// ---- Entries of "{SourceMetadata}" ----
namespace sourceMetadata {
inline constexpr Key kExif = "Exif";  // data: TIFF-structured EXIF (byte-order mark first)
inline constexpr Key kIPTC = "IPTC";  // data: IPTC-IIM datasets, text as the source stored it
inline constexpr Key kXMP = "XMP";    // string: the XMP packet
// array of strings: the blocks above the source had but that could not be kept ("EXIF", "IPTC"),
// so that a converted file says it lacks them
inline constexpr Key kUnkept = "Unkept";
}  // namespace sourceMetadata

}  // namespace lvp::prop
