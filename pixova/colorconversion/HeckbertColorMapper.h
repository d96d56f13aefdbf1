#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace Pixova {

class ColorMap;

// Nearest palette entry by Heckbert's locally sorted search. The colour cube is cut into
// 16 x 16 x 16 cells; each cell keeps the entries that can be nearest to one of its
// colours, sorted by their smallest possible distance. Cells are prepared on first use.
class HeckbertColorMapper final {
 public:
  // Takes the palette's colours (blue, green, red per entry); forgets every prepared cell.
  void Attach(const ColorMap& map);
  bool IsAttached() const { return attached_; }

  // The entry nearest to the colour by 30 dr^2 + 59 dg^2 + 11 db^2.
  std::uint32_t FindNearestEntryIndex(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

 private:
  struct Candidate {
    std::uint32_t minDistance;
    std::uint32_t index;
  };
  struct Color {
    std::uint8_t red, green, blue;
  };

  const std::vector<Candidate>& PrepareCell(std::uint32_t cell);

  bool attached_ = false;
  std::vector<Color> colors_;
  std::vector<std::vector<Candidate>> cells_;
  std::vector<bool> prepared_;
};

}  // namespace Pixova
