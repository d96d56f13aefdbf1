#pragma once

#include <QMimeData>
#include <filesystem>
#include <memory>
#include <vector>

namespace ui {

// Files as the desktop passes them between programs: a list of file URLs, and for cut and
// copy also the file managers' copied-files list.
std::unique_ptr<QMimeData> MakeFileMimeData(const std::vector<std::filesystem::path>& files,
                                            bool forClipboard);
// The local files `data` offers; empty when it offers none.
std::vector<std::filesystem::path> FilesOf(const QMimeData& data);

}  // namespace ui
