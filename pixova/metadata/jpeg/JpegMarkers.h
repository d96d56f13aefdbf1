#pragma once

#include <cstdio>  // jpeglib.h needs FILE and size_t

#include <jpeglib.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "pixova/ErrorHandling/Exception.h"
#include "pixova/metadata/exif/ExifDataStorage.h"
#include "pixova/metadata/iptc/IptcDataStorage.h"

// The application markers the JPEG codec and the lossless transform read and write: EXIF in
// the first APP1, IPTC in a Photoshop APP13 resource block, the ICC profile across APP2.
namespace Pixova::JpegMarkers {

// Asks libjpeg to keep the markers read below.
void SaveMarkers(jpeg_decompress_struct& info);

// The EXIF TIFF structure of the first APP1 marker, when that marker is EXIF.
std::optional<std::span<const std::uint8_t>> FindExifBlock(const jpeg_decompress_struct& info);
// The IPTC data sets of the first Photoshop APP13 marker that has them; a damaged resource
// section counts as none.
std::optional<std::span<const std::uint8_t>> FindIptcBlock(const jpeg_decompress_struct& info);
// The ICC profile joined from its APP2 pieces; empty when absent or inconsistent.
std::vector<std::uint8_t> AssembleIccProfile(const jpeg_decompress_struct& info);

// Writers; each writes nothing for empty data and raises JpegMarkerException, located at
// `where`, for data that one marker (or 255 for the profile) cannot hold.
void WriteExif(jpeg_compress_struct& info, const ExifDataStorage& exif, Location where = {});
void WriteIptc(jpeg_compress_struct& info, const IptcDataStorage& iptc, Location where = {});
void WriteIccProfile(jpeg_compress_struct& info, std::span<const std::uint8_t> profile,
                     Location where = {});

}  // namespace Pixova::JpegMarkers
