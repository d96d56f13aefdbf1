#pragma once

#include <filesystem>

namespace upload {

// The folder that holds request bodies: "Sendora_Temp" in the user's temporary
// directory ($TMPDIR, else /tmp), private to the user. Creates it when missing. When that
// name is taken by something that is not a folder of this user (another user's folder, a
// link), a private folder of the process's own ("Sendora_Temp.XXXXXX", removed when the
// process ends) takes its place. Raises FileSystemException(E_FAIL, "Unable to create
// temporary file.") when neither can be made.
std::filesystem::path GetUploadTempFolder();

// Deletes every file in the folder (and in the process's own one) and their subfolders,
// never following links; the folders stay. The control calls it when created and when destroyed.
// Never fails.
void ClearUploadTempFolder();

}  // namespace upload
