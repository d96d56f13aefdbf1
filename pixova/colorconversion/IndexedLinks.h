#pragma once

#include <memory>
#include <vector>

#include "pixova/colorconversion/Dithering.h"
#include "pixova/colorconversion/IColorTransformLinkImpl.h"

namespace Pixova {

// Palette look-up: indexes of the source's depth to Format32bppArgb.
class IndexedToArgb32Link final : public IColorTransformLinkImpl {
 public:
  using IColorTransformLinkImpl::IColorTransformLinkImpl;
  void Initialize(const LinkSettings& settings) override;

 protected:
  void Transform(const std::uint8_t* source, std::uint8_t* destination) override;

 private:
  std::vector<std::uint32_t> table_;
};

// Format32bppArgb to palette indexes: the nearest entry, or dithering.
class Argb32ToIndexedLink final : public IColorTransformLinkImpl {
 public:
  using IColorTransformLinkImpl::IColorTransformLinkImpl;
  void Initialize(const LinkSettings& settings) override;

 protected:
  void Transform(const std::uint8_t* source, std::uint8_t* destination) override;

 private:
  std::unique_ptr<Dithering> dithering_;
  std::vector<std::uint8_t> indexes_;
};

// Indexes of one palette to indexes of another, through a table of nearest entries.
class IndexedToIndexed final : public IColorTransformLinkImpl {
 public:
  using IColorTransformLinkImpl::IColorTransformLinkImpl;
  void Initialize(const LinkSettings& settings) override;

 protected:
  void Transform(const std::uint8_t* source, std::uint8_t* destination) override;

 private:
  std::vector<std::uint8_t> table_;
};

// Reads and writes packed indexes, most significant bits first.
std::uint32_t ReadPackedIndex(const std::uint8_t* row, std::uint32_t x, std::uint32_t bits);
void WritePackedIndex(std::uint8_t* row, std::uint32_t x, std::uint32_t bits, std::uint32_t index);

}  // namespace Pixova
