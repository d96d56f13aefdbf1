/*
 * Creates Little CMS transforms from a source colour description to the built-in sRGB profile and
 * applies them to rows in place. FromIccProfile reads an embedded profile. FromCodePoints builds
 * an RGB profile from H.273 primaries and a transfer curve taken from the two tables. Both hand
 * the profile to ToSrgb, which takes ownership of it and returns the transform or null. The
 * SrgbConversion object owns that transform and deletes it on destruction.
 */
#include "pixova/colorconversion/SrgbConversion.h"

#include <lcms2.h>

#include <array>
#include <optional>

namespace Pixova {
namespace {

// H.273 colour primaries: red, green, blue and white as CIE xy.
struct Primaries {
  double red[2], green[2], blue[2], white[2];
};
constexpr double kD65[2] = {0.3127, 0.3290};

// Codes not listed give none, so FromCodePoints returns null for them.
std::optional<Primaries> PrimariesOf(int code) {
  switch (code) {
    case 1:  // BT.709, sRGB
    case 2:  // unspecified
      return Primaries{{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}, {kD65[0], kD65[1]}};
    case 4:  // BT.470 M
      return Primaries{{0.67, 0.33}, {0.21, 0.71}, {0.14, 0.08}, {0.310, 0.316}};
    case 5:  // BT.470 B/G, BT.601 625 lines
      return Primaries{{0.64, 0.33}, {0.29, 0.60}, {0.15, 0.06}, {kD65[0], kD65[1]}};
    case 6:  // BT.601 525 lines, SMPTE 170M
    case 7:  // SMPTE 240M
      return Primaries{{0.630, 0.340}, {0.310, 0.595}, {0.155, 0.070}, {kD65[0], kD65[1]}};
    case 9:  // BT.2020, BT.2100
      return Primaries{{0.708, 0.292}, {0.170, 0.797}, {0.131, 0.046}, {kD65[0], kD65[1]}};
    case 11:  // DCI-P3
      return Primaries{{0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}, {0.314, 0.351}};
    case 12:  // Display P3 (SMPTE EG 432-1), what phones record
      return Primaries{{0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}, {kD65[0], kD65[1]}};
    default:
      return std::nullopt;
  }
}

// H.273 transfer characteristics as a Little CMS parametric curve of type 4:
// Y = (aX + b)^g for X >= d, Y = cX below (its parameters g, a, b, c, d).
std::optional<std::array<double, 5>> CurveOf(int code) {
  switch (code) {
    case 2:   // unspecified
    case 13:  // sRGB
      // For sRGB, X 0.5 gives ((0.5 + 0.055) / 1.055)^2.4, about 0.214; an X below 0.04045 is
      // divided by 12.92 instead.
      return std::array<double, 5>{2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    case 1:  // BT.709
    case 6:  // BT.601
    case 14:
    case 15:  // BT.2020
      return std::array<double, 5>{1 / 0.45, 1 / 1.099, 0.099 / 1.099, 1 / 4.5, 0.081};
    case 4:
      // With a = 1 and b, c and d zero, every X uses the plain power X^g.
      return std::array<double, 5>{2.2, 1, 0, 0, 0};
    case 5:
      return std::array<double, 5>{2.8, 1, 0, 0, 0};
    case 8:  // linear
      return std::array<double, 5>{1, 1, 0, 0, 0};
    default:
      return std::nullopt;
  }
}

struct ProfileCloser {
  void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using ProfilePtr = std::unique_ptr<void, ProfileCloser>;

void* ToSrgb(cmsHPROFILE source, bool alpha) {
  // Takes ownership at once, so the source profile is closed on every return, including the early
  // ones; a null profile is not closed.
  const ProfilePtr owned(source);
  if (!source || cmsGetColorSpace(source) != cmsSigRgbData) return nullptr;
  const ProfilePtr srgb(cmsCreate_sRGBProfile());
  if (!srgb) return nullptr;
  // Input and output use the same layout. Its blue-first byte order matches the rows ConvertRow
  // receives, and COPY_ALPHA carries the fourth byte through unchanged.
  const cmsUInt32Number format = alpha ? TYPE_BGRA_8 : TYPE_BGR_8;
  // A Little CMS transform does not need its profiles once created, so both can be closed when
  // this returns.
  return cmsCreateTransform(source, format, srgb.get(), format, INTENT_PERCEPTUAL,
                            alpha ? cmsFLAGS_COPY_ALPHA : 0);
}

}  // namespace

SrgbConversion::~SrgbConversion() {
  cmsDeleteTransform(transform_);
}

std::unique_ptr<SrgbConversion> SrgbConversion::FromIccProfile(
    std::span<const std::uint8_t> profile, bool alpha) {
  if (profile.empty()) return nullptr;
  void* transform = ToSrgb(
      cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size())), alpha);
  return transform ? std::unique_ptr<SrgbConversion>(new SrgbConversion(transform)) : nullptr;
}

std::unique_ptr<SrgbConversion> SrgbConversion::FromCodePoints(int primaries, int transfer,
                                                               bool alpha) {
  const bool srgbPrimaries = primaries == 1 || primaries == 2;
  const bool srgbCurve = transfer == 13 || transfer == 2;
  // Null here means the rows are already sRGB and need no transform.
  if (srgbPrimaries && srgbCurve) return nullptr;
  const std::optional<Primaries> chromaticities = PrimariesOf(primaries);
  const std::optional<std::array<double, 5>> parameters = CurveOf(transfer);
  if (!chromaticities || !parameters) return nullptr;
  // Y is set to 1 for the white point and for each primary.
  const cmsCIExyY white{chromaticities->white[0], chromaticities->white[1], 1.0};
  const cmsCIExyYTRIPLE rgb{{chromaticities->red[0], chromaticities->red[1], 1.0},
                            {chromaticities->green[0], chromaticities->green[1], 1.0},
                            {chromaticities->blue[0], chromaticities->blue[1], 1.0}};
  cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, parameters->data());
  if (!curve) return nullptr;
  // One curve serves all three channels.
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &rgb, curves);
  // The profile keeps its own copy of the curve, so the curve is freed at once. A null profile is
  // passed on, and ToSrgb returns null for it.
  cmsFreeToneCurve(curve);
  void* transform = ToSrgb(profile, alpha);
  return transform ? std::unique_ptr<SrgbConversion>(new SrgbConversion(transform)) : nullptr;
}

void SrgbConversion::ConvertRow(std::uint8_t* row, std::uint32_t width) const {
  // Source and destination are the same buffer, so the row is converted in place.
  cmsDoTransform(transform_, row, row, width);
}

}  // namespace Pixova
