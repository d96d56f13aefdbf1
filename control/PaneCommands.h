#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "selection/PaneItem.h"
#include "selection/UploadList.h"

namespace Sendora {

class Sendora3;

// The desktop's clipboard as the commands use it; the window side provides it.
class IClipboard {
 public:
  // Offers the files to other programs as copied ones.
  virtual void PutFiles(const std::vector<std::filesystem::path>& files) = 0;
  // The local files the clipboard offers; empty when it offers none.
  virtual std::vector<std::filesystem::path> Files() = 0;
  // The picture it offers (rows top-down, blue, green, red, alpha); none when it offers none.
  virtual std::optional<selection::Preview> Picture() = 0;

 protected:
  ~IClipboard() = default;
};

// The user's trash; the window side asks the visitor before anything goes.
class ITrash {
 public:
  // Returns how many of the files went to the trash (0 when the visitor said no).
  virtual int MoveToTrash(const std::vector<std::filesystem::path>& files) = 0;

 protected:
  ~ITrash() = default;
};

// The commands the visitor runs on the panes' files, one way each whichever way they come:
// the buttons, the context menus, the keys, dragging and dropping, and script. Nothing here
// draws; what shows the panes follows from the upload list's change reports.
class PaneCommands final {
 public:
  using PaneKind = selection::UploadList::PaneKind;
  enum class Scope { Selected, All };

  explicit PaneCommands(Sendora3& control) : control_(control) {}

  // The folder pane's files (the selected ones or all) into the upload pane. Each comes with
  // what the folder pane has already loaded of it and the visitor's turn and description.
  // Returns how many were added.
  std::int32_t Add(Scope scope);
  // Files the visitor brought (dropped, pasted) into the upload pane: folders and what is
  // not a regular file are skipped, files already there are refused silently, the others go
  // through the limit checks; a file the folder pane shows comes as Add brings it.
  std::int32_t AddFiles(std::span<const std::filesystem::path> paths);
  // The upload pane's files (the selected ones or all) out of the list; the files stay.
  void Remove(Scope scope);
  // The index-th (from 1) file out of the list, as script asks: unchecked in TwoPanes,
  // removed from the upload pane otherwise. False for an index outside 1..count.
  bool RemoveAt(std::int32_t index);
  // Ticks or clears every file's check box in the folder pane; ticking needs
  // AllowMultipleSelection.
  void CheckAll(bool check);
  // The pane's selected files onto the clipboard. False when none is selected.
  bool Copy(PaneKind kind, IClipboard& clipboard);
  // Copy, then Remove of the upload pane's selected files.
  void Cut(IClipboard& clipboard);
  // The clipboard's files into the upload pane, or its picture (with ShowPasteButton) as a
  // JPEG file of the temporary folder named by PasteFileTemplate. False when the clipboard
  // offered nothing the upload pane takes.
  bool Paste(IClipboard& clipboard);
  bool PastePicture(const selection::Preview& picture);
  // Whether Delete can run: a file is selected in the folder pane and the folder lies in the
  // file system.
  bool CanDelete();
  // The folder pane's selected files to the trash; the pane follows at once. Returns how many
  // went.
  int Delete(ITrash& trash);

 private:
  selection::UploadList& List();
  std::optional<std::filesystem::path> CurrentFolderPath();
  std::vector<std::filesystem::path> SelectedFiles(PaneKind kind);

  Sendora3& control_;
};

}  // namespace Sendora
