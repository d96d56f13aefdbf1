#pragma once

#include <QMimeData>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "control/PaneCommands.h"

class QImage;

namespace ui {

// Files as the desktop passes them between programs: a list of file URLs, and for cut and
// copy also the file managers' copied-files list.
std::unique_ptr<QMimeData> MakeFileMimeData(const std::vector<std::filesystem::path>& files,
                                            bool forClipboard);
// The local files `data` offers; empty when it offers none.
std::vector<std::filesystem::path> FilesOf(const QMimeData& data);
// The picture's pixels as the panes keep pictures; none for an empty picture.
std::optional<selection::Preview> PixelsOf(const QImage& picture);

// The application's clipboard for the pane commands.
class DesktopClipboard final : public Sendora::IClipboard {
 public:
  void PutFiles(const std::vector<std::filesystem::path>& files) override;
  std::vector<std::filesystem::path> Files() override;
  std::optional<selection::Preview> Picture() override;
};

}  // namespace ui
