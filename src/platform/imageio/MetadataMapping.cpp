// The table mapping property-dictionary entries to exiv2 keys and PNG text keywords.
#include "platform/imageio/MetadataMapping.hpp"

#include "platform/imageio/PropertyKeys.hpp"

namespace lvp::metadata {

namespace {

using namespace lvp::prop;
using K = ValueKind;

// Short names for the property dictionaries used as the first field of each row below. A row reads
// {dictionary, key within it, exiv2 key or pseudo-key, value kind, direction}, where the direction
// is kRead, kWrite or kReadWrite. One exiv2 key can appear in several dictionaries:
// "Exif.Photo.BodySerialNumber" is both {Exif} BodySerialNumber and {ExifAux} SerialNumber, and
// "Exif.Canon.OwnerName" is read into {ExifAux}, {CIFF} and the Canon dictionary. Any change to a
// key therefore has to be made in every row that names it.
constexpr Key kExif = kExifDictionary;
// {ExifAux} rows gather one entry from many namespaces. LensModel, for example, has six rows:
// EXIF, aux:, exifEX:, the Canon note, "Maker.LensName" and "Exif.Nikon3.Lens". Only the first row
// of an entry is kReadWrite; the rest are kRead fallbacks in order of preference.
// "Exif.Nikon3.Lens" is the only row of kind Interpreted, so its printed text is taken rather than
// its four numbers. The Nikon dictionary reads the same key as a RealArray.
constexpr Key kAux = kExifAuxDictionary;
// {TIFF} covers IFD0. The layout and tiling fields (Compression, PhotometricInterpretation,
// TileWidth, TileLength) are kRead only. Artist has two rows: its own tag, read and written, and
// "Xmp.dc.creator", written only. Reading Artist therefore never takes its value from XMP, but a
// changed Artist is written to XMP as well. The same XMP key also appears later as the IPTC
// By-line's read-write fallback.
constexpr Key kTIFF = kTIFFDictionary;
constexpr Key kIPTC = kIPTCDictionary;
// {GPS} maps each GPS tag one to one, and every row is kReadWrite. A coordinate and its hemisphere
// are separate entries: Latitude (kind GpsCoordinate) and LatitudeRef (String). A signed position
// therefore needs both rows, and writing only one leaves the other as it was. GPSTimeStamp has its
// own GpsTime kind, while GPSDateStamp stays a String.
constexpr Key kGPS = kGPSDictionary;
// {CIFF} reads five fields for Canon CRW files, all kRead. Each one is an "Exif.Canon." key that
// the Canon maker-note dictionary and {ExifAux} also read, so a CRW file fills the same values
// into all three dictionaries. ImageType is surfaced here as the CIFF Description, and FileNumber
// is read as an Integer in every dictionary that names it.
constexpr Key kCIFF = kCIFFDictionary;
// {XMP} holds two capture dates that are only read: photoshop:DateCreated and xmp:CreateDate.
// These come from XMP alone, unlike the EXIF DateTimeOriginal row. It also holds the colour label,
// the only read-write entry of this dictionary, which is carried as a plain string.
constexpr Key kXMP = kXMPDictionary;
// The Canon maker-note dictionary has seven rows, all kRead. Five come from the main Canon IFD,
// DriveMode from CanonCs and FlashBias from CanonSi, both read as raw integers rather than exiv2's
// printed text. Fuji, Olympus, Pentax and Minolta have no short name: each of those dictionaries
// has a single row and is named in full in the table.
constexpr Key kCanon = kMakerCanonDictionary;
// The Nikon maker-note dictionary reads only Nikon3 tags, all kRead. Most are Strings, but
// ISOSettings is an IntegerArray, Lens is a RealArray, and FocusDistance and DigitalZoom are
// Reals. LensType and ShootingMode are Integers, as is ShutterCount. SerialNumber also feeds
// {ExifAux} SerialNumber through its own row there.
constexpr Key kNikon = kMakerNikonDictionary;

// Order matters: see the header. Alternatives for one entry follow each other, preferred first.
constexpr MappingEntry kTable[] = {
    // {TIFF}: IFD0
    {kTIFF, tiff::kCompression, "Exif.Image.Compression", K::Integer, kRead},
    {kTIFF, tiff::kPhotometricInterpretation, "Exif.Image.PhotometricInterpretation", K::Integer,
     kRead},
    {kTIFF, tiff::kDocumentName, "Exif.Image.DocumentName", K::String, kReadWrite},
    {kTIFF, tiff::kImageDescription, "Exif.Image.ImageDescription", K::String, kReadWrite},
    {kTIFF, tiff::kMake, "Exif.Image.Make", K::String, kReadWrite},
    {kTIFF, tiff::kModel, "Exif.Image.Model", K::String, kReadWrite},
    {kTIFF, tiff::kOrientation, "Exif.Image.Orientation", K::Integer, kReadWrite},
    {kTIFF, tiff::kXResolution, "Exif.Image.XResolution", K::Real, kReadWrite},
    {kTIFF, tiff::kYResolution, "Exif.Image.YResolution", K::Real, kReadWrite},
    {kTIFF, tiff::kResolutionUnit, "Exif.Image.ResolutionUnit", K::Integer, kReadWrite},
    {kTIFF, tiff::kSoftware, "Exif.Image.Software", K::String, kReadWrite},
    {kTIFF, tiff::kDateTime, "Exif.Image.DateTime", K::String, kReadWrite},
    {kTIFF, tiff::kArtist, "Exif.Image.Artist", K::String, kReadWrite},
    {kTIFF, tiff::kArtist, "Xmp.dc.creator", K::StringArray, kWrite},  // an IPTC by-line wins
    {kTIFF, tiff::kHostComputer, "Exif.Image.HostComputer", K::String, kReadWrite},
    {kTIFF, tiff::kCopyright, "Exif.Image.Copyright", K::String, kReadWrite},
    {kTIFF, tiff::kWhitePoint, "Exif.Image.WhitePoint", K::RealArray, kReadWrite},
    {kTIFF, tiff::kPrimaryChromaticities, "Exif.Image.PrimaryChromaticities", K::RealArray,
     kReadWrite},
    {kTIFF, tiff::kTileWidth, "Exif.Image.TileWidth", K::Integer, kRead},
    {kTIFF, tiff::kTileLength, "Exif.Image.TileLength", K::Integer, kRead},

    // {Exif}: the EXIF sub-IFD
    {kExif, exif::kExposureTime, "Exif.Photo.ExposureTime", K::Real, kReadWrite},
    {kExif, exif::kFNumber, "Exif.Photo.FNumber", K::Real, kReadWrite},
    {kExif, exif::kExposureProgram, "Exif.Photo.ExposureProgram", K::Integer, kReadWrite},
    {kExif, exif::kSpectralSensitivity, "Exif.Photo.SpectralSensitivity", K::String, kReadWrite},
    {kExif, exif::kISOSpeedRatings, "Exif.Photo.ISOSpeedRatings", K::IntegerArray, kReadWrite},
    {kExif, exif::kISOSpeedRatings, "Maker.ISOSpeed", K::IntegerArray, kRead},
    {kExif, exif::kSensitivityType, "Exif.Photo.SensitivityType", K::Integer, kReadWrite},
    {kExif, exif::kStandardOutputSensitivity, "Exif.Photo.StandardOutputSensitivity", K::Integer,
     kReadWrite},
    {kExif, exif::kRecommendedExposureIndex, "Exif.Photo.RecommendedExposureIndex", K::Integer,
     kReadWrite},
    {kExif, exif::kISOSpeed, "Exif.Photo.ISOSpeed", K::Integer, kReadWrite},
    {kExif, exif::kExifVersion, "Exif.Photo.ExifVersion", K::Version, kReadWrite},
    {kExif, exif::kDateTimeOriginal, "Exif.Photo.DateTimeOriginal", K::String, kReadWrite},
    {kExif, exif::kDateTimeDigitized, "Exif.Photo.DateTimeDigitized", K::String, kReadWrite},
    {kExif, exif::kOffsetTime, "Exif.Photo.OffsetTime", K::String, kReadWrite},
    {kExif, exif::kOffsetTimeOriginal, "Exif.Photo.OffsetTimeOriginal", K::String, kReadWrite},
    {kExif, exif::kOffsetTimeDigitized, "Exif.Photo.OffsetTimeDigitized", K::String, kReadWrite},
    {kExif, exif::kComponentsConfiguration, "Exif.Photo.ComponentsConfiguration", K::IntegerArray,
     kRead},
    {kExif, exif::kCompressedBitsPerPixel, "Exif.Photo.CompressedBitsPerPixel", K::Real, kRead},
    {kExif, exif::kShutterSpeedValue, "Exif.Photo.ShutterSpeedValue", K::Real, kReadWrite},
    {kExif, exif::kApertureValue, "Exif.Photo.ApertureValue", K::Real, kReadWrite},
    {kExif, exif::kBrightnessValue, "Exif.Photo.BrightnessValue", K::Real, kReadWrite},
    {kExif, exif::kExposureBiasValue, "Exif.Photo.ExposureBiasValue", K::Real, kReadWrite},
    {kExif, exif::kMaxApertureValue, "Exif.Photo.MaxApertureValue", K::Real, kReadWrite},
    {kExif, exif::kSubjectDistance, "Exif.Photo.SubjectDistance", K::Real, kReadWrite},
    {kExif, exif::kMeteringMode, "Exif.Photo.MeteringMode", K::Integer, kReadWrite},
    {kExif, exif::kLightSource, "Exif.Photo.LightSource", K::Integer, kReadWrite},
    {kExif, exif::kFlash, "Exif.Photo.Flash", K::Integer, kReadWrite},
    {kExif, exif::kFocalLength, "Exif.Photo.FocalLength", K::Real, kReadWrite},
    {kExif, exif::kSubjectArea, "Exif.Photo.SubjectArea", K::IntegerArray, kReadWrite},
    {kExif, exif::kUserComment, "Exif.Photo.UserComment", K::Comment, kReadWrite},
    {kExif, exif::kSubsecTime, "Exif.Photo.SubSecTime", K::String, kReadWrite},
    {kExif, exif::kSubsecTimeOriginal, "Exif.Photo.SubSecTimeOriginal", K::String, kReadWrite},
    {kExif, exif::kSubsecTimeDigitized, "Exif.Photo.SubSecTimeDigitized", K::String, kReadWrite},
    {kExif, exif::kFlashPixVersion, "Exif.Photo.FlashpixVersion", K::Version, kReadWrite},
    {kExif, exif::kColorSpace, "Exif.Photo.ColorSpace", K::Integer, kReadWrite},
    {kExif, exif::kPixelXDimension, "Exif.Photo.PixelXDimension", K::Integer, kRead},
    {kExif, exif::kPixelYDimension, "Exif.Photo.PixelYDimension", K::Integer, kRead},
    {kExif, exif::kFlashEnergy, "Exif.Photo.FlashEnergy", K::Real, kReadWrite},
    {kExif, exif::kFocalPlaneXResolution, "Exif.Photo.FocalPlaneXResolution", K::Real, kReadWrite},
    {kExif, exif::kFocalPlaneYResolution, "Exif.Photo.FocalPlaneYResolution", K::Real, kReadWrite},
    {kExif, exif::kFocalPlaneResolutionUnit, "Exif.Photo.FocalPlaneResolutionUnit", K::Integer,
     kReadWrite},
    {kExif, exif::kSubjectLocation, "Exif.Photo.SubjectLocation", K::IntegerArray, kReadWrite},
    {kExif, exif::kExposureIndex, "Exif.Photo.ExposureIndex", K::Real, kReadWrite},
    {kExif, exif::kSensingMethod, "Exif.Photo.SensingMethod", K::Integer, kReadWrite},
    {kExif, exif::kFileSource, "Exif.Photo.FileSource", K::Integer, kRead},
    {kExif, exif::kSceneType, "Exif.Photo.SceneType", K::Integer, kRead},
    {kExif, exif::kCustomRendered, "Exif.Photo.CustomRendered", K::Integer, kReadWrite},
    {kExif, exif::kExposureMode, "Exif.Photo.ExposureMode", K::Integer, kReadWrite},
    {kExif, exif::kWhiteBalance, "Exif.Photo.WhiteBalance", K::Integer, kReadWrite},
    {kExif, exif::kDigitalZoomRatio, "Exif.Photo.DigitalZoomRatio", K::Real, kReadWrite},
    {kExif, exif::kFocalLenIn35mmFilm, "Exif.Photo.FocalLengthIn35mmFilm", K::Integer, kReadWrite},
    {kExif, exif::kSceneCaptureType, "Exif.Photo.SceneCaptureType", K::Integer, kReadWrite},
    {kExif, exif::kGainControl, "Exif.Photo.GainControl", K::Integer, kReadWrite},
    {kExif, exif::kContrast, "Exif.Photo.Contrast", K::Integer, kReadWrite},
    {kExif, exif::kSaturation, "Exif.Photo.Saturation", K::Integer, kReadWrite},
    {kExif, exif::kSharpness, "Exif.Photo.Sharpness", K::Integer, kReadWrite},
    {kExif, exif::kSubjectDistRange, "Exif.Photo.SubjectDistanceRange", K::Integer, kReadWrite},
    {kExif, exif::kImageUniqueID, "Exif.Photo.ImageUniqueID", K::String, kReadWrite},
    {kExif, exif::kCameraOwnerName, "Exif.Photo.CameraOwnerName", K::String, kReadWrite},
    {kExif, exif::kBodySerialNumber, "Exif.Photo.BodySerialNumber", K::String, kReadWrite},
    {kExif, exif::kLensMake, "Exif.Photo.LensMake", K::String, kReadWrite},
    {kExif, exif::kLensMake, "Xmp.exifEX.LensMake", K::String, kRead},

    // LensSpecification, lens model and serial number are surfaced in {ExifAux} only, so that
    // removing the camera facts there removes them from the written file too; the serial
    // numbers, owners and lenses of every namespace that states them (EXIF, DNG's IFD0, XMP aux:
    // and exifEX:, maker notes) are rows of the same entries, so removing an entry removes them
    // all.

    // {ExifAux}: after {Exif}, so that its values win when both are written
    {kAux, exifAux::kLensInfo, "Exif.Photo.LensSpecification", K::RealArray, kReadWrite},
    {kAux, exifAux::kLensInfo, "Xmp.aux.LensInfo", K::String, kRead},
    {kAux, exifAux::kLensInfo, "Xmp.exifEX.LensSpecification", K::String, kRead},
    {kAux, exifAux::kLensModel, "Exif.Photo.LensModel", K::String, kReadWrite},
    {kAux, exifAux::kLensModel, "Xmp.aux.Lens", K::String, kRead},
    {kAux, exifAux::kLensModel, "Xmp.exifEX.LensModel", K::String, kRead},
    {kAux, exifAux::kLensModel, "Exif.Canon.LensModel", K::String, kRead},
    {kAux, exifAux::kLensModel, "Maker.LensName", K::String, kRead},
    {kAux, exifAux::kLensModel, "Exif.Nikon3.Lens", K::Interpreted, kRead},
    {kAux, exifAux::kSerialNumber, "Exif.Photo.BodySerialNumber", K::String, kReadWrite},
    {kAux, exifAux::kSerialNumber, "Xmp.aux.SerialNumber", K::String, kRead},
    {kAux, exifAux::kSerialNumber, "Xmp.exifEX.BodySerialNumber", K::String, kRead},
    {kAux, exifAux::kSerialNumber, "Exif.Image.CameraSerialNumber", K::String, kRead},
    {kAux, exifAux::kSerialNumber, "Exif.Canon.SerialNumber", K::String, kRead},
    {kAux, exifAux::kSerialNumber, "Exif.Nikon3.SerialNumber", K::String, kRead},
    {kAux, exifAux::kSerialNumber, "Maker.SerialNumber", K::String, kRead},
    {kAux, exifAux::kLensID, "Xmp.aux.LensID", K::Integer, kRead},
    {kAux, exifAux::kLensSerialNumber, "Exif.Photo.LensSerialNumber", K::String, kReadWrite},
    {kAux, exifAux::kLensSerialNumber, "Xmp.aux.LensSerialNumber", K::String, kRead},
    {kAux, exifAux::kLensSerialNumber, "Xmp.exifEX.LensSerialNumber", K::String, kRead},
    {kAux, exifAux::kImageNumber, "Xmp.aux.ImageNumber", K::Integer, kRead},
    {kAux, exifAux::kImageNumber, "Exif.Canon.FileNumber", K::Integer, kRead},
    {kAux, exifAux::kFlashCompensation, "Xmp.aux.FlashCompensation", K::Real, kRead},
    {kAux, exifAux::kOwnerName, "Exif.Photo.CameraOwnerName", K::String, kReadWrite},
    {kAux, exifAux::kOwnerName, "Xmp.aux.OwnerName", K::String, kRead},
    {kAux, exifAux::kOwnerName, "Xmp.exifEX.CameraOwnerName", K::String, kRead},
    {kAux, exifAux::kOwnerName, "Exif.Canon.OwnerName", K::String, kRead},
    {kAux, exifAux::kFirmware, "Xmp.aux.Firmware", K::String, kRead},
    {kAux, exifAux::kFirmware, "Exif.Canon.FirmwareVersion", K::String, kRead},
    // The maker note's words where the EXIF IFD lacks the field ("Aperture priority (Av)").
    {kAux, exifAux::kExposureProgram, "Maker.ExposureProgram", K::String, kRead},
    {kAux, exifAux::kMeteringMode, "Maker.MeteringMode", K::String, kRead},
    {kAux, exifAux::kWhiteBalance, "Maker.WhiteBalance", K::String, kRead},

    // {GPS}
    {kGPS, gps::kVersion, "Exif.GPSInfo.GPSVersionID", K::IntegerArray, kReadWrite},
    {kGPS, gps::kLatitudeRef, "Exif.GPSInfo.GPSLatitudeRef", K::String, kReadWrite},
    {kGPS, gps::kLatitude, "Exif.GPSInfo.GPSLatitude", K::GpsCoordinate, kReadWrite},
    {kGPS, gps::kLongitudeRef, "Exif.GPSInfo.GPSLongitudeRef", K::String, kReadWrite},
    {kGPS, gps::kLongitude, "Exif.GPSInfo.GPSLongitude", K::GpsCoordinate, kReadWrite},
    {kGPS, gps::kAltitudeRef, "Exif.GPSInfo.GPSAltitudeRef", K::Integer, kReadWrite},
    {kGPS, gps::kAltitude, "Exif.GPSInfo.GPSAltitude", K::Real, kReadWrite},
    {kGPS, gps::kTimeStamp, "Exif.GPSInfo.GPSTimeStamp", K::GpsTime, kReadWrite},
    {kGPS, gps::kSatellites, "Exif.GPSInfo.GPSSatellites", K::String, kReadWrite},
    {kGPS, gps::kStatus, "Exif.GPSInfo.GPSStatus", K::String, kReadWrite},
    {kGPS, gps::kMeasureMode, "Exif.GPSInfo.GPSMeasureMode", K::String, kReadWrite},
    {kGPS, gps::kDOP, "Exif.GPSInfo.GPSDOP", K::Real, kReadWrite},
    {kGPS, gps::kSpeedRef, "Exif.GPSInfo.GPSSpeedRef", K::String, kReadWrite},
    {kGPS, gps::kSpeed, "Exif.GPSInfo.GPSSpeed", K::Real, kReadWrite},
    {kGPS, gps::kTrackRef, "Exif.GPSInfo.GPSTrackRef", K::String, kReadWrite},
    {kGPS, gps::kTrack, "Exif.GPSInfo.GPSTrack", K::Real, kReadWrite},
    {kGPS, gps::kImgDirectionRef, "Exif.GPSInfo.GPSImgDirectionRef", K::String, kReadWrite},
    {kGPS, gps::kImgDirection, "Exif.GPSInfo.GPSImgDirection", K::Real, kReadWrite},
    {kGPS, gps::kMapDatum, "Exif.GPSInfo.GPSMapDatum", K::String, kReadWrite},
    {kGPS, gps::kDestLatitudeRef, "Exif.GPSInfo.GPSDestLatitudeRef", K::String, kReadWrite},
    {kGPS, gps::kDestLatitude, "Exif.GPSInfo.GPSDestLatitude", K::GpsCoordinate, kReadWrite},
    {kGPS, gps::kDestLongitudeRef, "Exif.GPSInfo.GPSDestLongitudeRef", K::String, kReadWrite},
    {kGPS, gps::kDestLongitude, "Exif.GPSInfo.GPSDestLongitude", K::GpsCoordinate, kReadWrite},
    {kGPS, gps::kDestBearingRef, "Exif.GPSInfo.GPSDestBearingRef", K::String, kReadWrite},
    {kGPS, gps::kDestBearing, "Exif.GPSInfo.GPSDestBearing", K::Real, kReadWrite},
    {kGPS, gps::kDestDistanceRef, "Exif.GPSInfo.GPSDestDistanceRef", K::String, kReadWrite},
    {kGPS, gps::kDestDistance, "Exif.GPSInfo.GPSDestDistance", K::Real, kReadWrite},
    {kGPS, gps::kDateStamp, "Exif.GPSInfo.GPSDateStamp", K::String, kReadWrite},
    {kGPS, gps::kDifferental, "Exif.GPSInfo.GPSDifferential", K::Integer, kReadWrite},

    // {IPTC}: IPTC-IIM first, XMP equivalents as fallbacks (and written alongside when an entry
    // changes)
    {kIPTC, iptc::kObjectName, "Iptc.Application2.ObjectName", K::String, kReadWrite},
    {kIPTC, iptc::kObjectName, "Xmp.dc.title", K::LangAlt, kReadWrite},
    {kIPTC, iptc::kEditStatus, "Iptc.Application2.EditStatus", K::String, kReadWrite},
    {kIPTC, iptc::kUrgency, "Iptc.Application2.Urgency", K::Integer, kReadWrite},
    {kIPTC, iptc::kCategory, "Iptc.Application2.Category", K::String, kReadWrite},
    {kIPTC, iptc::kSupplementalCategory, "Iptc.Application2.SuppCategory", K::StringArray,
     kReadWrite},
    {kIPTC, iptc::kFixtureIdentifier, "Iptc.Application2.FixtureId", K::String, kReadWrite},
    // Keywords as XMP states them win over IPTC-IIM's: tools that only write XMP (and the culling
    // marks) keep them current there.
    {kIPTC, iptc::kKeywords, "Xmp.dc.subject", K::StringArray, kReadWrite},
    {kIPTC, iptc::kKeywords, "Iptc.Application2.Keywords", K::StringArray, kReadWrite},
    {kIPTC, iptc::kContentLocationCode, "Iptc.Application2.LocationCode", K::StringArray,
     kReadWrite},
    {kIPTC, iptc::kContentLocationName, "Iptc.Application2.LocationName", K::StringArray,
     kReadWrite},
    {kIPTC, iptc::kReleaseDate, "Iptc.Application2.ReleaseDate", K::String, kReadWrite},
    {kIPTC, iptc::kReleaseTime, "Iptc.Application2.ReleaseTime", K::String, kReadWrite},
    {kIPTC, iptc::kExpirationDate, "Iptc.Application2.ExpirationDate", K::String, kReadWrite},
    {kIPTC, iptc::kExpirationTime, "Iptc.Application2.ExpirationTime", K::String, kReadWrite},
    {kIPTC, iptc::kSpecialInstructions, "Iptc.Application2.SpecialInstructions", K::String,
     kReadWrite},
    {kIPTC, iptc::kSpecialInstructions, "Xmp.photoshop.Instructions", K::String, kReadWrite},
    {kIPTC, iptc::kDateCreated, "Iptc.Application2.DateCreated", K::String, kReadWrite},
    {kIPTC, iptc::kTimeCreated, "Iptc.Application2.TimeCreated", K::String, kReadWrite},
    {kIPTC, iptc::kDigitalCreationDate, "Iptc.Application2.DigitizationDate", K::String,
     kReadWrite},
    {kIPTC, iptc::kDigitalCreationTime, "Iptc.Application2.DigitizationTime", K::String,
     kReadWrite},
    {kIPTC, iptc::kOriginatingProgram, "Iptc.Application2.Program", K::String, kReadWrite},
    {kIPTC, iptc::kProgramVersion, "Iptc.Application2.ProgramVersion", K::String, kReadWrite},
    {kIPTC, iptc::kObjectCycle, "Iptc.Application2.ObjectCycle", K::String, kReadWrite},
    {kIPTC, iptc::kByline, "Iptc.Application2.Byline", K::StringArray, kReadWrite},
    {kIPTC, iptc::kByline, "Xmp.dc.creator", K::StringArray, kReadWrite},
    {kIPTC, iptc::kBylineTitle, "Iptc.Application2.BylineTitle", K::StringArray, kReadWrite},
    {kIPTC, iptc::kCity, "Iptc.Application2.City", K::String, kReadWrite},
    {kIPTC, iptc::kCity, "Xmp.photoshop.City", K::String, kReadWrite},
    {kIPTC, iptc::kSubLocation, "Iptc.Application2.SubLocation", K::String, kReadWrite},
    {kIPTC, iptc::kProvinceState, "Iptc.Application2.ProvinceState", K::String, kReadWrite},
    {kIPTC, iptc::kProvinceState, "Xmp.photoshop.State", K::String, kReadWrite},
    {kIPTC, iptc::kCountryPrimaryLocationCode, "Iptc.Application2.CountryCode", K::String,
     kReadWrite},
    {kIPTC, iptc::kCountryPrimaryLocationName, "Iptc.Application2.CountryName", K::String,
     kReadWrite},
    {kIPTC, iptc::kCountryPrimaryLocationName, "Xmp.photoshop.Country", K::String, kReadWrite},
    {kIPTC, iptc::kOriginalTransmissionReference, "Iptc.Application2.TransmissionReference",
     K::String, kReadWrite},
    {kIPTC, iptc::kHeadline, "Iptc.Application2.Headline", K::String, kReadWrite},
    {kIPTC, iptc::kHeadline, "Xmp.photoshop.Headline", K::String, kReadWrite},
    {kIPTC, iptc::kCredit, "Iptc.Application2.Credit", K::String, kReadWrite},
    {kIPTC, iptc::kCredit, "Xmp.photoshop.Credit", K::String, kReadWrite},
    {kIPTC, iptc::kSource, "Iptc.Application2.Source", K::String, kReadWrite},
    {kIPTC, iptc::kSource, "Xmp.photoshop.Source", K::String, kReadWrite},
    {kIPTC, iptc::kCopyrightNotice, "Iptc.Application2.Copyright", K::String, kReadWrite},
    {kIPTC, iptc::kCopyrightNotice, "Xmp.dc.rights", K::LangAlt, kReadWrite},
    {kIPTC, iptc::kContact, "Iptc.Application2.Contact", K::StringArray, kReadWrite},
    {kIPTC, iptc::kCaptionAbstract, "Iptc.Application2.Caption", K::String, kReadWrite},
    {kIPTC, iptc::kCaptionAbstract, "Xmp.dc.description", K::LangAlt, kReadWrite},
    {kIPTC, iptc::kWriterEditor, "Iptc.Application2.Writer", K::StringArray, kReadWrite},
    {kIPTC, iptc::kImageType, "Iptc.Application2.ImageType", K::String, kReadWrite},
    {kIPTC, iptc::kLanguageIdentifier, "Iptc.Application2.Language", K::String, kReadWrite},
    // IPTC-IIM has no rating; the rating lives in XMP and is surfaced here.
    {kIPTC, iptc::kStarRating, "Xmp.xmp.Rating", K::Integer, kReadWrite},

    // {XMP}: dates the EXIF IFD may lack (the capture date of scans and of XMP-only tools)
    {kXMP, xmp::kDateCreated, "Xmp.photoshop.DateCreated", K::String, kRead},
    {kXMP, xmp::kCreateDate, "Xmp.xmp.CreateDate", K::String, kRead},
    // The colour label as Lightroom, darktable and digiKam write it ("Red").
    {kXMP, xmp::kLabel, "Xmp.xmp.Label", K::String, kReadWrite},

    // {CIFF}: Canon CRW files only (exiv2 files the CIFF records under the Canon maker note)
    {kCIFF, ciff::kOwnerName, "Exif.Canon.OwnerName", K::String, kRead},
    {kCIFF, ciff::kFirmware, "Exif.Canon.FirmwareVersion", K::String, kRead},
    {kCIFF, ciff::kDescription, "Exif.Canon.ImageType", K::String, kRead},
    {kCIFF, ciff::kCameraSerialNumber, "Exif.Canon.SerialNumber", K::String, kRead},
    {kCIFF, ciff::kImageSerialNumber, "Exif.Canon.FileNumber", K::Integer, kRead},

    // Camera makers' dictionaries (read only: maker notes are never rewritten field by field)
    {kCanon, maker::kOwnerName, "Exif.Canon.OwnerName", K::String, kRead},
    {kCanon, maker::kCameraSerialNumber, "Exif.Canon.SerialNumber", K::String, kRead},
    {kCanon, maker::kImageSerialNumber, "Exif.Canon.FileNumber", K::Integer, kRead},
    {kCanon, maker::kFirmware, "Exif.Canon.FirmwareVersion", K::String, kRead},
    {kCanon, maker::kLensModel, "Exif.Canon.LensModel", K::String, kRead},
    {kCanon, maker::kContinuousDrive, "Exif.CanonCs.DriveMode", K::Integer, kRead},
    {kCanon, maker::kFlashExposureComp, "Exif.CanonSi.FlashBias", K::Integer, kRead},
    {kNikon, maker::kISOSetting, "Exif.Nikon3.ISOSettings", K::IntegerArray, kRead},
    {kNikon, maker::kColorMode, "Exif.Nikon3.ColorMode", K::String, kRead},
    {kNikon, maker::kQuality, "Exif.Nikon3.Quality", K::String, kRead},
    {kNikon, maker::kWhiteBalanceMode, "Exif.Nikon3.WhiteBalance", K::String, kRead},
    {kNikon, maker::kSharpenMode, "Exif.Nikon3.Sharpening", K::String, kRead},
    {kNikon, maker::kFocusMode, "Exif.Nikon3.Focus", K::String, kRead},
    {kNikon, maker::kFlashSetting, "Exif.Nikon3.FlashSetting", K::String, kRead},
    {kNikon, maker::kISOSelection, "Exif.Nikon3.ISOSelection", K::String, kRead},
    {kNikon, maker::kImageAdjustment, "Exif.Nikon3.ImageAdjustment", K::String, kRead},
    {kNikon, maker::kLensAdapter, "Exif.Nikon3.AuxiliaryLens", K::String, kRead},
    {kNikon, maker::kLensType, "Exif.Nikon3.LensType", K::Integer, kRead},
    {kNikon, maker::kLensInfo, "Exif.Nikon3.Lens", K::RealArray, kRead},
    {kNikon, maker::kFocusDistance, "Exif.Nikon3.FocusDistance", K::Real, kRead},
    {kNikon, maker::kDigitalZoom, "Exif.Nikon3.DigitalZoom", K::Real, kRead},
    {kNikon, maker::kShootingMode, "Exif.Nikon3.ShootingMode", K::Integer, kRead},
    {kNikon, maker::kCameraSerialNumber, "Exif.Nikon3.SerialNumber", K::String, kRead},
    {kNikon, maker::kShutterCount, "Exif.Nikon3.ShutterCount", K::Integer, kRead},
    {kMakerFujiDictionary, maker::kCameraSerialNumber, "Exif.Fujifilm.SerialNumber", K::String,
     kRead},
    {kMakerOlympusDictionary, maker::kCameraSerialNumber, "Exif.OlympusEq.SerialNumber", K::String,
     kRead},
    {kMakerPentaxDictionary, maker::kCameraSerialNumber, "Exif.Pentax.SerialNumber", K::String,
     kRead},
    {kMakerMinoltaDictionary, maker::kLensType, "Exif.Minolta.LensID", K::Integer, kRead},
};

// PNG text keywords, one per property key, spelt exactly as they are stored in the file. That
// includes the space in "Creation Time" and the "Thumb::" prefix of the four thumbnail entries, so
// matching depends on the exact byte spelling. Unlike the main table, these 14 rows have neither a
// value kind nor a direction.
constexpr PngTextEntry kPngText[] = {
    {png::kAuthor, "Author"},
    {png::kComment, "Comment"},
    {png::kCopyright, "Copyright"},
    {png::kCreationTime, "Creation Time"},
    {png::kDescription, "Description"},
    {png::kDisclaimer, "Disclaimer"},
    {png::kSoftware, "Software"},
    {png::kSource, "Source"},
    {png::kTitle, "Title"},
    {png::kWarning, "Warning"},
    {png::kThumbURI, "Thumb::URI"},
    {png::kThumbMTime, "Thumb::MTime"},
    {png::kThumbSize, "Thumb::Size"},
    {png::kThumbMimetype, "Thumb::Mimetype"},
};

}  // namespace

// Returns a view of the whole table in its written order, with an entry's alternatives adjacent
// and the preferred one first. The array is a namespace-scope constexpr object, so the span stays
// valid for the life of the program. Keys in the "Maker." family (Maker.ISOSpeed, Maker.LensName,
// Maker.SerialNumber and others) belong to none of exiv2's Exif, Iptc or Xmp key families, so they
// cannot be looked up in exiv2's data as written.
std::span<const MappingEntry> metadataMapping() {
    return kTable;
}

// Returns a view of the 14 PNG keyword rows. Like metadataMapping, it points at a constexpr array
// with static storage, so the span may be kept indefinitely and never needs copying or freeing.
std::span<const PngTextEntry> pngTextMapping() {
    return kPngText;
}

}  // namespace lvp::metadata
