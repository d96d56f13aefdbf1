#pragma once

#include <string>
#include <string_view>

namespace upload {

// The absolute form of a target address: "." stands for the page address, relative
// addresses resolve against it. On any failure the failure is recorded for the thread
// and `address` comes back unchanged, so that Upload meets the same failure later.
std::u16string GetCanonizedUrl(std::u16string_view address, std::u16string_view pageAddress);

}  // namespace upload
