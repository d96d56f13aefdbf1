#pragma once

#include <string>
#include <utility>

namespace upload {

// A named text value of a form: a page's field or one an item sends.
using TextField = std::pair<std::u16string, std::u16string>;

}  // namespace upload
