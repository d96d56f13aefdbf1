#pragma once

#include <cstdint>

#include "pixova/Common/ColorMap.h"
#include "pixova/Common/InternalEventsHost.h"
#include "pixova/Common/PixelFormat.h"

namespace Pixova {

// What every link of a conversion chain knows about the rows it converts.
struct LinkSettings {
  std::uint32_t width = 0;
  // The alpha given to pixels that have none, at 16 bits (its high byte at 8 bits).
  std::uint16_t defaultAlpha = 0xFFFF;
  const ColorMap* sourcePalette = nullptr;
  ColorMap* destinationPalette = nullptr;
  std::int32_t ditheringType = 0;
  // Percent, 0..100.
  std::uint32_t ditheringLevel = 100;
  IInternalEventsHostImpl* events = nullptr;
};

// One step of a conversion: converts a row of `width` pixels from its source format to its
// destination format.
class IColorTransformLinkImpl {
 public:
  IColorTransformLinkImpl(PixelFormat source, PixelFormat destination)
      : source_(source), destination_(destination) {}
  virtual ~IColorTransformLinkImpl() = default;
  IColorTransformLinkImpl(const IColorTransformLinkImpl&) = delete;
  IColorTransformLinkImpl& operator=(const IColorTransformLinkImpl&) = delete;

  PixelFormat GetSourceFormat() const { return source_; }
  PixelFormat GetDestinationFormat() const { return destination_; }

  virtual void Initialize(const LinkSettings& settings) { settings_ = settings; }

  // Reports one progress step, then converts.
  void Apply(const std::uint8_t* source, std::uint8_t* destination) {
    if (settings_.events) settings_.events->UpdateEvents(1);
    Transform(source, destination);
  }

 protected:
  virtual void Transform(const std::uint8_t* source, std::uint8_t* destination) = 0;

  LinkSettings settings_;

 private:
  PixelFormat source_;
  PixelFormat destination_;
};

// A link whose work is a plain row function.
class RowFunctionLink final : public IColorTransformLinkImpl {
 public:
  // The settings come by value so that row writes cannot alias them.
  using RowFunction = void (*)(LinkSettings settings, PixelFormat source, PixelFormat destination,
                               const std::uint8_t* in, std::uint8_t* out);

  RowFunctionLink(PixelFormat source, PixelFormat destination, RowFunction function)
      : IColorTransformLinkImpl(source, destination), function_(function) {}

 protected:
  void Transform(const std::uint8_t* source, std::uint8_t* destination) override {
    function_(settings_, GetSourceFormat(), GetDestinationFormat(), source, destination);
  }

 private:
  RowFunction function_;
};

}  // namespace Pixova
