#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string_view>

namespace selection {

// The file a pasted picture is saved as: `folder` plus the template with "[Date]" made
// "yyyy-MM-dd" and "[Time]" made "HH-mm-ss" of `localTime`, then ".jpg"; when that is
// taken, "_1.jpg" up to "_999.jpg". Empty when all of them are taken, and for a name that
// would lie outside `folder`.
std::optional<std::filesystem::path> MakePastedFileName(std::u16string_view nameTemplate,
                                                        const std::filesystem::path& folder,
                                                        const std::tm& localTime);

}  // namespace selection
