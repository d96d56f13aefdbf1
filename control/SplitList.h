#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Sendora {

// The pieces of `text` between separators, empty pieces dropped, order kept, no trimming.
std::vector<std::u16string> SplitList(std::u16string_view text, char16_t separator = u';');

}  // namespace Sendora
