#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/Stream.h"
#include "platform/crypt/Hasher.h"
#include "thumbnails/Thumbnailer.h"
#include "upload/ItemHolder.h"
#include "upload/TextField.h"

namespace Pixova {
class IProgressHost;
}

namespace upload {

// One thumbnail of an uploaded file, as the control's UploadThumbnailN... properties set it.
struct ThumbnailSettings {
  thumbnails::FitMode fitMode = thumbnails::FitModeOff;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t jpegQuality = 0;
  bool copyExif = false;
};

using crypto::HashAlgorithm;

// "MD2", "MD5" or "SHA", as the HashCode fields name them.
std::u16string HashAlgorithmName(HashAlgorithm algorithm);

// What one preparation sends, from the settings of the session.
struct PrepareSettings {
  bool uploadSourceFile = true;
  std::array<ThumbnailSettings, 3> thumbnails{};
  std::vector<HashAlgorithm> hashAlgorithms;
  // ExtractExif as EXIF keys of the imaging library, in the order named.
  std::vector<std::uint32_t> exifFields;
};

// What one file contributes to a package: its text fields in order and its data streams.
struct PreparedItem {
  std::vector<TextField> fields;
  com::ComPtr<com::IStream> source;
  std::array<com::ComPtr<com::IStream>, 3> thumbnails;
};

// Builds the fields and streams one upload of `item` sends, reporting into `host`'s user
// range. Raises AbortedException when the host asks to stop, UnexpectedException when the
// source file cannot be opened.
void PrepareItem(ItemHolder& item, PreparedItem& out, Pixova::IProgressHost& host,
                 const PrepareSettings& settings);

// MIME type of the source part for a file format code of the imaging library.
std::u16string MimeTypeOfFileFormat(std::int32_t fileFormat);

}  // namespace upload
