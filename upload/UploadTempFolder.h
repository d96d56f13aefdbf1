#pragma once

#include <filesystem>

namespace upload {

// The folder that holds request bodies: "Sendora_Temp" in the user's temporary
// directory ($TMPDIR, else /tmp), private to the user. Creates it when missing; raises
// FileSystemException(E_FAIL, "Unable to create temporary file.") when it cannot be
// made or is not a private folder of this user.
std::filesystem::path GetUploadTempFolder();

// Deletes every file in the folder and its subfolders (never following links); the
// folders stay. The control calls it when created and when destroyed. Never fails.
void ClearUploadTempFolder();

}  // namespace upload
