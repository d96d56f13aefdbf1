#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "selection/PaneLayout.h"
#include "thumbnails/ThumbnailRequest.h"

namespace Sendora {

// One accepted spelling of an enumerated value: its word and its digit form (empty when
// the value has no digit form).
struct EnumerationWord {
  std::u16string_view word;
  std::u16string_view digits;
  std::int32_t value;
};

struct EnumerationDescriptor {
  std::span<const EnumerationWord> words;
  // What text matching no word stores.
  std::int32_t noMatch;
  // Values run from 0 to this.
  std::int32_t maximum;
};

// The layouts are the upload list's, the fit modes the thumbnailer's.
using selection::PaneLayout;
using thumbnails::FitMode;
enum class ListView : std::int32_t { Thumbnails = 0, Icons = 1, List = 2, Details = 3 };
enum class BorderStyle : std::int32_t { None = 0, Fixed3D = 1, FixedSingle = 2 };
enum class UploadMode : std::int32_t { Separate = 0, OneTime = 1 };
enum class SignatureFilter : std::int32_t { All = 0, Known = 1, Images = 2 };
enum class SpecialFolder : std::int32_t {
  BitBucket = 0,
  Desktop = 1,
  MyComputer = 2,
  MyDocuments = 3,
  MyMusic = 4,
  MyPictures = 5,
  MyVideo = 6,
  Network = 7,
  Recent = 8,
  None = 9,
};

const EnumerationDescriptor& PaneLayoutWords();
const EnumerationDescriptor& ListViewWords();
const EnumerationDescriptor& BorderStyleWords();
const EnumerationDescriptor& FitModeWords();
const EnumerationDescriptor& UploadModeWords();
const EnumerationDescriptor& SignatureFilterWords();
const EnumerationDescriptor& SpecialFolderWords();

// The first word or digit form equal to `text` with ASCII letters folded; no trimming, no
// number parsing. The descriptor's no-match value otherwise.
std::int32_t MatchEnumeration(const EnumerationDescriptor& descriptor, std::u16string_view text);

// The stored value in decimal; "0" for a value outside the descriptor's range.
std::u16string PrintEnumerationValue(const EnumerationDescriptor& descriptor, std::int32_t value);

// Hash algorithm identifiers of the hash fields.
constexpr std::uint32_t kCalgMd2 = 0x8001;
constexpr std::uint32_t kCalgMd5 = 0x8003;
constexpr std::uint32_t kCalgSha = 0x8004;

// "MD2", "MD5" or "SHA" in any ASCII letter case; nothing for other names.
std::optional<std::uint32_t> MatchHashAlgorithm(std::u16string_view name);

}  // namespace Sendora
