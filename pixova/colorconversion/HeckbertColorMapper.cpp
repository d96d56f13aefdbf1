/*
 * Finds the nearest palette colour by weighted squared distance, using candidate lists for each
 * cube cell that are filled on demand. Attach copies the palette's red, green and blue and empties
 * every cell. The first query that lands in a cell builds that cell's list, and later queries
 * there scan only that list, stopping early once no closer entry is possible. Prepared lists are
 * kept until the next Attach, so a changed palette needs a new Attach.
 */
#include "pixova/colorconversion/HeckbertColorMapper.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "pixova/Common/ColorMap.h"
#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"

namespace Pixova {
namespace {

// Sixteen cells per axis gives cells sixteen values wide and 4096 cells in all.
constexpr std::uint32_t kCellsPerAxis = 16;
constexpr std::uint32_t kCellSize = 256 / kCellsPerAxis;
constexpr std::uint32_t kRedWeight = 30, kGreenWeight = 59, kBlueWeight = 11;

// Smallest and largest distance along one axis between a value and the range [low, high].
std::uint32_t AxisMin(int value, int low, int high) {
  // Zero when the value lies inside the range, otherwise the squared gap to the nearer end; e.g.
  // value 40 against [16, 31] gives 9 squared, 81.
  if (value < low) return static_cast<std::uint32_t>((low - value) * (low - value));
  if (value > high) return static_cast<std::uint32_t>((value - high) * (value - high));
  return 0;
}
std::uint32_t AxisMax(int value, int low, int high) {
  // The farthest point is always one of the two bounds; e.g. value 40 against [16, 31] gives 24
  // squared, 576.
  const int far = std::max(std::abs(value - low), std::abs(value - high));
  return static_cast<std::uint32_t>(far * far);
}

}  // namespace

void HeckbertColorMapper::Attach(const ColorMap& map) {
  const std::uint32_t count = map.GetEntriesCount();
  colors_.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t argb = map.GetEntryArgb(i);
    colors_[i] = {static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
                  static_cast<std::uint8_t>(argb)};
  }
  // Every cell is marked unprepared, so lists built for an earlier palette are never reused.
  cells_.assign(kCellsPerAxis * kCellsPerAxis * kCellsPerAxis, {});
  prepared_.assign(cells_.size(), false);
  attached_ = true;
}

const std::vector<HeckbertColorMapper::Candidate>& HeckbertColorMapper::PrepareCell(
    std::uint32_t cell) {
  std::vector<Candidate>& list = cells_[cell];
  if (prepared_[cell]) return list;
  // A cell number is red * 256 + green * 16 + blue, counted in cell units. For example, cell 273
  // has its corner at (16, 16, 16), and the span of 15 reaches 31 on each axis.
  const int r0 = static_cast<int>((cell / (kCellsPerAxis * kCellsPerAxis)) * kCellSize);
  const int g0 = static_cast<int>(((cell / kCellsPerAxis) % kCellsPerAxis) * kCellSize);
  const int b0 = static_cast<int>((cell % kCellsPerAxis) * kCellSize);
  const int span = static_cast<int>(kCellSize) - 1;
  std::uint32_t leastMax = std::numeric_limits<std::uint32_t>::max();
  std::vector<Candidate> all(colors_.size());
  for (std::uint32_t i = 0; i < colors_.size(); ++i) {
    const Color c = colors_[i];
    const std::uint32_t minD = kRedWeight * AxisMin(c.red, r0, r0 + span) +
                               kGreenWeight * AxisMin(c.green, g0, g0 + span) +
                               kBlueWeight * AxisMin(c.blue, b0, b0 + span);
    const std::uint32_t maxD = kRedWeight * AxisMax(c.red, r0, r0 + span) +
                               kGreenWeight * AxisMax(c.green, g0, g0 + span) +
                               kBlueWeight * AxisMax(c.blue, b0, b0 + span);
    // leastMax is the smallest worst-case distance: at least one entry is never farther than this
    // from any colour in the cell.
    leastMax = std::min(leastMax, maxD);
    all[i] = {minD, i};
  }
  for (const Candidate& candidate : all) {
    // An entry whose best case is already worse than that bound can never be nearest for any
    // colour in this cell, so it is dropped. Entries equal to the bound are kept.
    if (candidate.minDistance <= leastMax) list.push_back(candidate);
  }
  // The sort is stable so that entries with equal bounds stay in palette order. With the strict
  // comparison in the search, the first of several equally near entries in this order wins.
  std::stable_sort(list.begin(), list.end(), [](const Candidate& a, const Candidate& b) {
    return a.minDistance < b.minDistance;
  });
  prepared_[cell] = true;
  return list;
}

std::uint32_t HeckbertColorMapper::FindNearestEntryIndex(std::uint8_t red, std::uint8_t green,
                                                         std::uint8_t blue) {
  // An attached but empty palette is treated the same as no palette.
  if (!attached_ || colors_.empty()) Raise(NotInitializedException(u"ColorMap"));
  const std::uint32_t cell = (red / kCellSize) * kCellsPerAxis * kCellsPerAxis +
                             (green / kCellSize) * kCellsPerAxis + blue / kCellSize;
  std::uint32_t best = 0;
  std::uint32_t bestDistance = std::numeric_limits<std::uint32_t>::max();
  for (const Candidate& candidate : PrepareCell(cell)) {
    // The list is sorted by lower bound, so once a bound reaches the best distance found, no later
    // entry can be closer.
    if (candidate.minDistance >= bestDistance) break;
    const Color c = colors_[candidate.index];
    const int dr = c.red - red, dg = c.green - green, db = c.blue - blue;
    const auto distance = static_cast<std::uint32_t>(kRedWeight * dr * dr + kGreenWeight * dg * dg +
                                                     kBlueWeight * db * db);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = candidate.index;
    }
  }
  return best;
}

}  // namespace Pixova
