/*
 * Builds and runs a chain of conversion links between two pixel formats. The constructor takes the
 * links from the registry in conversion order. Initialize hands each link its share of the
 * settings and allocates the row buffers between links. Apply then pushes one row through every
 * link in turn, each link reading the row the previous one wrote. Initialize must run before
 * Apply, and again whenever the row width changes.
 */
#include "pixova/colorconversion/ColorTransformChain.h"

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"
#include "pixova/colorconversion/ColorLinkRegistry.h"
#include "pixova/colorconversion/WorkingFormats.h"

namespace Pixova {

ColorTransformChain::ColorTransformChain(PixelFormat source, PixelFormat destination,
                                         bool colorManaged)
    : source_(source), destination_(destination) {
  if (!IsKnownPixelFormat(source) || !IsKnownPixelFormat(destination)) {
    Raise(UnsupportedPixelFormatException());
  }
  // With colour management, even equal formats take the full path through the working formats.
  if (source == destination && !colorManaged) {
    links_.push_back(ColorLinkRegistry::CreateNewEqualLink(source, destination));
    return;
  }
  const PixelFormat f = GetInteractionPixelFormat(source);
  const PixelFormat c = GetInteractionPixelFormat(destination);
  const bool sourceExtended = IsExtendedPixelFormat(source);
  const bool destinationExtended = IsExtendedPixelFormat(destination);
  // m is the destination's working format at the source's depth, so the step f -> m changes only
  // the colour space and m -> c changes only the depth. When both sides are extended or both are
  // simple, m equals c and the depth step is skipped.
  PixelFormat m = c;
  if (sourceExtended && !destinationExtended) m = GetExtendedPixelFormat(c);
  if (!sourceExtended && destinationExtended) m = GetSimplePixelFormat(c);
  if (source != f) AddChainLink(source, f);
  AddChainLink(f, m);
  if (m != c) AddChainLink(m, c);
  if (c != destination) AddChainLink(c, destination);
}

void ColorTransformChain::AddChainLink(PixelFormat source, PixelFormat destination) {
  std::unique_ptr<IColorTransformLinkImpl> link =
      ColorLinkRegistry::CreateNewLink(source, destination);
  if (!link) Raise(UnsupportedPixelFormatException());
  links_.push_back(std::move(link));
}

void ColorTransformChain::Initialize(const LinkSettings& settings) {
  buffers_.clear();
  for (std::size_t i = 0; i < links_.size(); ++i) {
    LinkSettings own = settings;
    // Only the first link reads source indexes, and only the last writes destination indexes or
    // dithers, so the middle links get no palettes and no dithering.
    if (i != 0) own.sourcePalette = nullptr;
    if (i + 1 != links_.size()) {
      own.destinationPalette = nullptr;
      own.ditheringType = 0;
    }
    links_[i]->Initialize(own);
    if (i + 1 != links_.size()) {
      const PixelFormat out = links_[i]->GetDestinationFormat();
      // Each link except the last writes into its own buffer, sized for one row of the width in
      // that link's destination format. The last link writes straight into the caller's row.
      buffers_.emplace_back(CalculateStride(settings.width, GetPixelFormatSize(out), 4));
    }
  }
}

void ColorTransformChain::Apply(const std::uint8_t* source, std::uint8_t* destination) {
  const std::uint8_t* in = source;
  for (std::size_t i = 0; i < links_.size(); ++i) {
    // buffers_[i] is the output of link i and the input of link i + 1, so its size comes from link
    // i's destination format.
    std::uint8_t* out = i + 1 == links_.size() ? destination : buffers_[i].data();
    links_[i]->Apply(in, out);
    in = out;
  }
}

}  // namespace Pixova
