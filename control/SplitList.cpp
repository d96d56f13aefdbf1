/*
 * Splits text on one separator character, keeping order and dropping empty pieces.
 */
#include "control/SplitList.h"

namespace Sendora {

std::vector<std::u16string> SplitList(std::u16string_view text, char16_t separator) {
  std::vector<std::u16string> pieces;
  while (!text.empty()) {
    const std::size_t end = text.find(separator);
    const std::u16string_view piece = text.substr(0, end);
    // "a;;b;" yields just "a" and "b".
    if (!piece.empty()) pieces.emplace_back(piece);
    if (end == std::u16string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return pieces;
}

}  // namespace Sendora
