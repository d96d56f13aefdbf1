/*
 * Reads and writes the JPEG application markers that carry metadata. On decoding, SaveMarkers must
 * run before jpeg_read_header; the finders then walk libjpeg's marker_list and return spans into
 * libjpeg's memory, valid only while that decompression object lives. On encoding, each writer
 * checks the size first and only then calls jpeg_write_marker, which libjpeg accepts between
 * jpeg_start_compress and the first scanline.
 */
#include "pixova/metadata/jpeg/JpegMarkers.h"

#include <algorithm>
#include <cstring>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/metadata/AdobeResourceBlockIterator.h"
#include "pixova/metadata/jpeg/JpegErrors.h"

namespace Pixova::JpegMarkers {
namespace {

constexpr int kApp1 = JPEG_APP0 + 1;
constexpr int kApp2 = JPEG_APP0 + 2;
constexpr int kApp13 = JPEG_APP0 + 13;
// 65535 from the 16-bit length, minus its own 2 bytes.
constexpr std::size_t kMaxMarkerData = 65533;  // the length field counts itself
// kMaxMarkerData minus the 14 bytes of kIccOverhead: 65533 - 14 = 65519.
constexpr std::size_t kIccPieceSize = 65519;
constexpr std::uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
constexpr std::uint8_t kPhotoshopHeader[14] = {'P', 'h', 'o', 't', 'o', 's', 'h',
                                               'o', 'p', ' ', '3', '.', '0', 0};
constexpr std::uint8_t kIccHeader[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
// The ICC header, the piece number and the piece count.
constexpr std::size_t kIccOverhead = sizeof kIccHeader + 2;

bool StartsWith(const jpeg_saved_marker_ptr marker, const std::uint8_t* prefix, std::size_t size) {
  return marker->data_length >= size && std::memcmp(marker->data, prefix, size) == 0;
}

std::span<const std::uint8_t> After(const jpeg_saved_marker_ptr marker, std::size_t header) {
  return {marker->data + header, marker->data_length - header};
}

}  // namespace

void SaveMarkers(jpeg_decompress_struct& info) {
  JpegCall(info, [&] {
    // A limit of 0xFFFF keeps every marker whole.
    for (int marker : {kApp1, kApp2, kApp13}) jpeg_save_markers(&info, marker, 0xFFFF);
  });
}

std::optional<std::span<const std::uint8_t>> FindExifBlock(const jpeg_decompress_struct& info) {
  for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next) {
    if (m->marker != kApp1) continue;
    // Only the first APP1 counts, even when a later one holds EXIF.
    if (!StartsWith(m, kExifHeader, sizeof kExifHeader)) return std::nullopt;
    return After(m, sizeof kExifHeader);
  }
  return std::nullopt;
}

std::optional<std::span<const std::uint8_t>> FindIptcBlock(const jpeg_decompress_struct& info) {
  for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next) {
    // Only APP13 markers that start with the Photoshop header are walked; a match without an IPTC
    // resource falls through to the next marker.
    if (m->marker != kApp13 || !StartsWith(m, kPhotoshopHeader, sizeof kPhotoshopHeader)) {
      continue;
    }
    std::optional<std::span<const std::uint8_t>> found;
    const bool walked = CatchAll([&] {
      AdobeResourceBlockIterator blocks(After(m, sizeof kPhotoshopHeader));
      while (const auto block = blocks.Next()) {
        if (block->id == IptcDataStorage::kIptcResourceId) {
          found = block->data;
          return;
        }
      }
    });
    // A walk that did not complete means a damaged resource section, reported as no IPTC at all.
    if (!walked) return std::nullopt;
    if (found) return found;
  }
  return std::nullopt;
}

std::vector<std::uint8_t> AssembleIccProfile(const jpeg_decompress_struct& info) {
  std::vector<jpeg_saved_marker_ptr> pieces;
  int count = 0;
  for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next) {
    if (m->marker != kApp2 || m->data_length < kIccOverhead ||
        !StartsWith(m, kIccHeader, sizeof kIccHeader)) {
      continue;
    }
    // Each piece holds its 1-based sequence number, then the total count, right after the 12-byte
    // header.
    const int total = m->data[sizeof kIccHeader + 1];
    if (count == 0) count = total;
    // Each piece must agree with the first piece's count, and a count of 0 rejects the profile.
    if (total != count || count == 0) return {};
    pieces.resize(static_cast<std::size_t>(count), nullptr);
    const int sequence = m->data[sizeof kIccHeader];
    // Pieces may come in any order; an out-of-range or repeated number rejects the whole profile.
    // Example: pieces 2, 1, 3 of 3 fill slots 1, 0, 2.
    if (sequence < 1 || sequence > count || pieces[sequence - 1] != nullptr) return {};
    pieces[sequence - 1] = m;
  }
  std::vector<std::uint8_t> profile;
  for (jpeg_saved_marker_ptr m : pieces) {
    // A missing piece rejects the profile; with no pieces the result is empty.
    if (m == nullptr) return {};
    profile.insert(profile.end(), m->data + kIccOverhead, m->data + m->data_length);
  }
  return profile;
}

void WriteExif(jpeg_compress_struct& info, const ExifDataStorage& exif, Location where) {
  if (exif.IsEmpty()) return;
  const std::vector<std::uint8_t> payload = exif.Data().SerializeForJpeg();
  // Checked before writing, so an oversize block leaves no partial marker.
  if (payload.size() > kMaxMarkerData) {
    Raise(
        JpegMarkerException(u"EXIF data object is too big, its size exceeds 64K limit (that is "
                            u"defined by Jpeg standart for marker data).",
                            where));
  }
  // Serialization can still yield nothing, and then no marker is written.
  if (payload.empty()) return;
  JpegCall(info, [&] {
    jpeg_write_marker(&info, kApp1, payload.data(), static_cast<unsigned>(payload.size()));
  });
}

void WriteIptc(jpeg_compress_struct& info, const IptcDataStorage& iptc, Location where) {
  if (iptc.IsEmpty()) return;
  const std::vector<std::uint8_t> payload = iptc.SerializeForJpeg();
  if (payload.size() > kMaxMarkerData) {
    Raise(
        JpegMarkerException(u"IPTC data object is too big, its size exceeds 64K limit (that is "
                            u"defined by Jpeg standart for marker data).",
                            where));
  }
  // Serialization can still yield nothing, and then no marker is written.
  if (payload.empty()) return;
  JpegCall(info, [&] {
    jpeg_write_marker(&info, kApp13, payload.data(), static_cast<unsigned>(payload.size()));
  });
}

void WriteIccProfile(jpeg_compress_struct& info, std::span<const std::uint8_t> profile,
                     Location where) {
  // Ceiling division: 150000 bytes gives 3 pieces of 65519, 65519 and 18962 bytes. An empty
  // profile gives 0, and nothing is written.
  const std::size_t count = (profile.size() + kIccPieceSize - 1) / kIccPieceSize;
  // Both the count and the sequence number are stored in one byte each.
  if (count > 255) {
    Raise(JpegMarkerException(u"Colour profile is too big for JPEG markers.", where));
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t offset = i * kIccPieceSize;
    const std::size_t size = std::min(kIccPieceSize, profile.size() - offset);
    std::vector<std::uint8_t> marker(std::begin(kIccHeader), std::end(kIccHeader));
    marker.push_back(static_cast<std::uint8_t>(i + 1));
    marker.push_back(static_cast<std::uint8_t>(count));
    marker.insert(marker.end(), profile.begin() + static_cast<std::ptrdiff_t>(offset),
                  profile.begin() + static_cast<std::ptrdiff_t>(offset + size));
    JpegCall(info, [&] {
      jpeg_write_marker(&info, kApp2, marker.data(), static_cast<unsigned>(marker.size()));
    });
  }
}

}  // namespace Pixova::JpegMarkers
