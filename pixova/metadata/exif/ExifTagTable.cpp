/*
 * Holds the fixed list of supported EXIF tags, each with its directory, type, value count and
 * name. It answers lookups by tag, by tag and directory, or by name ignoring case. It also gives
 * the byte size of each value type and checks raw type numbers and directory numbers. Every lookup
 * is a linear scan in table order, so row order decides which directory a bare tag id belongs to.
 * Unknown tags, types or directories raise ArgumentException in the raising lookups and give null
 * or false in the others.
 */
#include "pixova/metadata/exif/ExifTagTable.h"

#include <array>

#include "pixova/ErrorHandling/Raise.h"

namespace Pixova {
namespace {

// Short aliases keep each table row on one line.
constexpr ExifDataType Byte = ExifDataType::Byte;
constexpr ExifDataType Ascii = ExifDataType::Ascii;
constexpr ExifDataType Short = ExifDataType::Short;
constexpr ExifDataType Long = ExifDataType::Long;
constexpr ExifDataType Rat = ExifDataType::Rational;
constexpr ExifDataType Undefined = ExifDataType::Undefined;
constexpr ExifDataType SLong = ExifDataType::SLong;
constexpr ExifDataType SRat = ExifDataType::SRational;
constexpr ExifIfd k0 = ExifIfd::Primary;
constexpr ExifIfd k1 = ExifIfd::Thumbnail;
constexpr ExifIfd kE = ExifIfd::Exif;
constexpr ExifIfd kG = ExifIfd::Gps;
constexpr ExifIfd kI = ExifIfd::Interoperability;
// A count of 0 means any number of values; SetEntry skips its count checks and padding for such
// tags.
constexpr std::uint32_t kAny = 0;

// Rows run primary, thumbnail, EXIF, GPS, then interoperability. A tag id listed in two
// directories resolves by bare id to its first row: 256 or 274 to the primary directory, and 1 to
// GPS. Fixed ASCII counts include the terminating NUL, since SetEntry stores count - 1 characters
// plus the terminator.
constexpr std::array kTags = std::to_array<ExifTagInfo>({
    {k0, 256, Long, 1, u"ExifImageWidth"},
    {k0, 257, Long, 1, u"ExifImageHeight"},
    {k0, 258, Short, 3, u"ExifBitsPerSample"},
    {k0, 259, Short, 1, u"ExifCompression"},
    {k0, 262, Short, 1, u"ExifPhotometricInterpretation"},
    {k0, 270, Ascii, kAny, u"ExifImageDescription"},
    {k0, 271, Ascii, kAny, u"ExifMake"},
    {k0, 272, Ascii, kAny, u"ExifModel"},
    {k0, 273, Long, kAny, u"ExifStripOffsets"},
    {k0, 274, Short, 1, u"ExifOrientation"},
    {k0, 277, Short, 1, u"ExifSamplesPerPixel"},
    {k0, 278, Long, 1, u"ExifRowsPerStrip"},
    {k0, 279, Long, kAny, u"ExifStripByteCounts"},
    {k0, 282, Rat, 1, u"ExifXResolution"},
    {k0, 283, Rat, 1, u"ExifYResolution"},
    {k0, 284, Short, 1, u"ExifPlanarConfiguration"},
    {k0, 296, Short, 1, u"ExifResolutionUnit"},
    {k0, 301, Short, 768, u"ExifTransferFunction"},
    {k0, 305, Ascii, kAny, u"ExifSoftware"},
    {k0, 306, Ascii, 20, u"ExifDateTime"},
    {k0, 315, Ascii, kAny, u"ExifArtist"},
    {k0, 318, Rat, 2, u"ExifWhitePoint"},
    {k0, 319, Rat, 6, u"ExifPrimaryChromaticities"},
    {k0, 513, Long, 1, u"ExifJPEGInterchangeFormat"},
    {k0, 514, Long, 1, u"ExifJPEGInterchangeFormatLength"},
    {k0, 529, Rat, 3, u"ExifYCbCrCoefficients"},
    {k0, 530, Short, 2, u"ExifYCbCrSubSampling"},
    {k0, 531, Short, 1, u"ExifYCbCrPositioning"},
    {k0, 532, Rat, 6, u"ExifReferenceBlackWhite"},
    {k0, 33432, Ascii, kAny, u"ExifCopyright"},
    {k0, 34377, Byte, kAny, u"ExifPhotoshop"},
    {k0, 34665, Long, 1, u"ExifExifIFD"},
    {k0, 34853, Long, 1, u"ExifGpsIFD"},

    {k1, 256, Long, 1, u"ExifThumbnailWidth"},
    {k1, 257, Long, 1, u"ExifThumbnailHeight"},
    {k1, 258, Short, 3, u"ExifThumbnailBitsPerSample"},
    {k1, 259, Short, 1, u"ExifThumbnailCompression"},
    {k1, 262, Short, 1, u"ExifThumbnailPhotometricInterpretation"},
    {k1, 273, Long, kAny, u"ExifThumbnailStripOffsets"},
    {k1, 274, Short, 1, u"ExifThumbnailOrientation"},
    {k1, 277, Short, 1, u"ExifThumbnailSamplesPerPixel"},
    {k1, 278, Long, 1, u"ExifThumbnailRowsPerStrip"},
    {k1, 279, Long, kAny, u"ExifThumbnailStripByteCounts"},
    {k1, 282, Rat, 1, u"ExifThumbnailXResolution"},
    {k1, 283, Rat, 1, u"ExifThumbnailYResolution"},
    {k1, 296, Short, 1, u"ExifThumbnailResolutionUnit"},
    {k1, 513, Long, 1, u"ExifThumbnailJPEGInterchangeFormat"},
    {k1, 514, Long, 1, u"ExifThumbnailJPEGInterchangeFormatLength"},

    {kE, 33434, Rat, 1, u"ExifExposureTime"},
    {kE, 33437, Rat, 1, u"ExifFNumber"},
    {kE, 34850, Short, 1, u"ExifExposureProgram"},
    {kE, 34852, Ascii, kAny, u"ExifSpectralSensitivity"},
    {kE, 34855, Short, kAny, u"ExifISOSpeedRatings"},
    {kE, 34856, Undefined, kAny, u"ExifOECF"},
    {kE, 36864, Undefined, 4, u"ExifExifVersion"},
    {kE, 36867, Ascii, 20, u"ExifDateTimeOriginal"},
    {kE, 36868, Ascii, 20, u"ExifDateTimeDigitized"},
    {kE, 37121, Undefined, 4, u"ExifComponentsConfiguration"},
    {kE, 37122, Rat, 1, u"ExifCompressedBitsPerPixel"},
    {kE, 37377, SRat, 1, u"ExifShutterSpeed"},
    {kE, 37378, Rat, 1, u"ExifApertureValue"},
    {kE, 37379, SRat, 1, u"ExifBrightnessValue"},
    {kE, 37380, SRat, 1, u"ExifExposureBiasValue"},
    {kE, 37381, Rat, 1, u"ExifMaxApertureValue"},
    {kE, 37382, Rat, 1, u"ExifSubjectDistance"},
    {kE, 37383, Short, 1, u"ExifMeteringMode"},
    {kE, 37384, Short, 1, u"ExifLightSource"},
    {kE, 37385, Short, 1, u"ExifFlash"},
    {kE, 37386, Rat, 1, u"ExifFocalLength"},
    {kE, 37396, Short, kAny, u"ExifSubjectArea"},
    {kE, 37500, Undefined, kAny, u"ExifMakerNote"},
    {kE, 37510, Undefined, kAny, u"ExifUserComment"},
    {kE, 37520, Ascii, kAny, u"ExifSubSecTime"},
    {kE, 37521, Ascii, kAny, u"ExifSubSecTimeOriginal"},
    {kE, 37522, Ascii, kAny, u"ExifSubSecTimeDigitized"},
    {kE, 40960, Undefined, 4, u"ExifFlashPixVersion"},
    {kE, 40961, Short, 1, u"ExifColorSpace"},
    {kE, 40962, Long, 1, u"ExifPixelXDimension"},
    {kE, 40963, Long, 1, u"ExifPixelYDimension"},
    {kE, 40964, Ascii, 13, u"ExifRelatedSoundFile"},
    {kE, 40965, Long, 1, u"ExifInteroperabilityIFD"},
    {kE, 41483, Rat, 1, u"ExifFlashEnergy"},
    {kE, 41484, Undefined, kAny, u"ExifSpatialFrequencyResponse"},
    {kE, 41486, Rat, 1, u"ExifFocalPlaneXResolution"},
    {kE, 41487, Rat, 1, u"ExifFocalPlaneYResolution"},
    {kE, 41488, Short, 1, u"ExifFocalPlaneResolutionUnit"},
    {kE, 41492, Short, 2, u"ExifSubjectLocation"},
    {kE, 41493, Rat, 1, u"ExifExposureIndex"},
    {kE, 41495, Short, 1, u"ExifSensingMethod"},
    {kE, 41728, Undefined, 1, u"ExifFileSource"},
    {kE, 41729, Undefined, 1, u"ExifSceneType"},
    {kE, 41730, Undefined, kAny, u"ExifCFAPattern"},
    {kE, 41985, Short, 1, u"ExifCustomRendered"},
    {kE, 41986, Short, 1, u"ExifExposureMode"},
    {kE, 41987, Short, 1, u"ExifWhiteBalance"},
    {kE, 41988, Rat, 1, u"ExifDigitalZoomRatio"},
    {kE, 41989, Short, 1, u"ExifFocalLengthIn35mmFilm"},
    {kE, 41990, Short, 1, u"ExifSceneCaptureType"},
    {kE, 41991, Short, 1, u"ExifGainControl"},
    {kE, 41992, Short, 1, u"ExifContrast"},
    {kE, 41993, Short, 1, u"ExifSaturation"},
    {kE, 41994, Short, 1, u"ExifSharpness"},
    {kE, 41995, Undefined, kAny, u"ExifDeviceSettingDescription"},
    {kE, 41996, Short, 1, u"ExifSubjectDistanceRange"},
    {kE, 42016, Ascii, 33, u"ExifImageUniqueID"},

    {kG, 0, Byte, 4, u"ExifGpsVersionID"},
    {kG, 1, Ascii, 2, u"ExifGpsLatitudeRef"},
    {kG, 2, Rat, 3, u"ExifGpsLatitude"},
    {kG, 3, Ascii, 2, u"ExifGpsLongitudeRef"},
    {kG, 4, Rat, 3, u"ExifGpsLongitude"},
    {kG, 5, Byte, 1, u"ExifGpsAltitudeRef"},
    {kG, 6, Rat, 1, u"ExifGpsAltitude"},
    {kG, 7, Rat, 3, u"ExifGpsTimeStamp"},
    {kG, 8, Ascii, kAny, u"ExifGpsSatellites"},
    {kG, 9, Ascii, 2, u"ExifGpsStatus"},
    {kG, 10, Ascii, 2, u"ExifGpsMeasureMode"},
    {kG, 11, Rat, 1, u"ExifGpsDOP"},
    {kG, 12, Ascii, 2, u"ExifGpsSpeedRef"},
    {kG, 13, Rat, 1, u"ExifGpsSpeed"},
    {kG, 14, Ascii, 2, u"ExifGpsTrackRef"},
    {kG, 15, Rat, 1, u"ExifGpsTrack"},
    {kG, 16, Ascii, 2, u"ExifGpsImgDirectionRef"},
    {kG, 17, Rat, 1, u"ExifGpsImgDirection"},
    {kG, 18, Ascii, kAny, u"ExifGpsMapDatum"},
    {kG, 19, Ascii, 2, u"ExifGpsDestLatitudeRef"},
    {kG, 20, Rat, 3, u"ExifGpsDestLatitude"},
    {kG, 21, Ascii, 2, u"ExifGpsDestLongitudeRef"},
    {kG, 22, Rat, 3, u"ExifGpsDestLongitude"},
    {kG, 23, Ascii, 2, u"ExifGpsDestBearingRef"},
    {kG, 24, Rat, 1, u"ExifGpsDestBearing"},
    {kG, 25, Ascii, 2, u"ExifGpsDestDistanceRef"},
    {kG, 26, Rat, 1, u"ExifGpsDestDistance"},
    {kG, 27, Undefined, kAny, u"ExifGpsProcessingMethod"},
    {kG, 28, Undefined, kAny, u"ExifGpsAreaInformation"},
    {kG, 29, Ascii, 11, u"ExifGpsDateStamp"},
    {kG, 30, Short, 1, u"ExifGpsDifferential"},

    {kI, 1, Ascii, kAny, u"ExifInteroperabilityIndex"},
});

// Folds only the ASCII letters A-Z; other characters compare exactly.
char16_t Lower(char16_t c) {
  return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// Different lengths never match, so a prefix of a name does not match it.
bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

}  // namespace

// Bytes per value: 1 for BYTE, ASCII and UNDEFINED, 2 for SHORT, 4 for LONG and SLONG, and 8 for
// the rational types, which hold a numerator and a denominator of four bytes each.
std::uint32_t ExifTagTable::TypeSize(ExifDataType type) {
  switch (type) {
    case Byte:
    case Ascii:
    case Undefined:
      return 1;
    case Short:
      return 2;
    case Long:
    case SLong:
      return 4;
    case Rat:
    case SRat:
      return 8;
  }
  // Reached only for a value outside the enumerators.
  Raise(ArgumentException(u"enType", u"Unknown Exif data type has been specified."));
}

// Takes the raw type number, so a value with no enumerator gives false here instead of reaching
// TypeSize's raise.
bool ExifTagTable::IsKnownType(std::uint16_t type) {
  switch (static_cast<ExifDataType>(type)) {
    case Byte:
    case Ascii:
    case Undefined:
    case Short:
    case Long:
    case SLong:
    case Rat:
    case SRat:
      return true;
  }
  return false;
}

// Any number at or above kExifIfdCount raises.
void ExifTagTable::ValidateIfd(ExifIfd ifd) {
  if (static_cast<std::uint32_t>(ifd) >= kExifIfdCount) {
    Raise(ArgumentException(u"enIfd", u"Specified value is not member of ExifIfd enumeration."));
  }
}

// Unlike Resolve, this lookup raises on an unknown tag instead of returning false.
ExifIfd ExifTagTable::GetTagIfd(std::uint16_t tag) {
  for (const ExifTagInfo& info : kTags) {
    if (info.tag == tag) return info.ifd;  // the table lists IFD0 before IFD1
  }
  Raise(ArgumentException(u"enTag", u"Unsupported Exif tag has been specified."));
}

const ExifTagInfo& ExifTagTable::GetTagInfoRef(std::uint16_t tag, ExifIfd ifd) {
  // The directory is checked first, so an out-of-range directory raises its own message rather
  // than the unknown-tag one.
  ValidateIfd(ifd);
  if (const ExifTagInfo* info = Find(tag, ifd)) return *info;
  Raise(ArgumentException(u"enTag", u"Unsupported Exif tag has been specified."));
}

const ExifTagInfo* ExifTagTable::Find(std::uint16_t tag, ExifIfd ifd) {
  // Both tag and directory must match, so tag 1 finds the GPS row or the interoperability row
  // depending on the directory given.
  for (const ExifTagInfo& info : kTags) {
    if (info.tag == tag && info.ifd == ifd) return &info;
  }
  return nullptr;
}

const ExifTagInfo* ExifTagTable::FindByName(std::u16string_view name) {
  // The first case-insensitive match wins, so "exifmake" finds tag 271.
  for (const ExifTagInfo& info : kTags) {
    if (EqualsIgnoringCase(info.name, name)) return &info;
  }
  return nullptr;
}

// The whole table in row order; Resolve scans it for bare tag ids.
std::span<const ExifTagInfo> ExifTagTable::All() {
  return kTags;
}

}  // namespace Pixova
