#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace upload {
class HostPage;
class ItemHolder;
}  // namespace upload

namespace Sendora {

// What the add-files dialog shows.
struct FilePickRequest {
  std::u16string pattern;               // FileMask as it stands: patterns separated by ";"
  std::filesystem::path initialFolder;  // empty: the dialog's own choice
  bool multiple = false;
};

// What the add-folders dialog shows and what the visitor chose in it.
struct FolderPickRequest {
  std::filesystem::path initialFolder;
  std::u16string includeSubfoldersText;
};
struct FolderPick {
  std::filesystem::path folder;
  bool includeSubfolders = false;
};

// What the program that holds a control gives it: the page, and a modal message box.
class IControlHost {
 public:
  // A text for the visitor in a box with `caption`, an OK button and no icon. The control has
  // already checked SilentMode.
  virtual void ShowMessageBox(std::u16string_view text, std::u16string_view caption) = 0;
  // The page that holds the control, or null.
  virtual upload::HostPage* GetHostPage() = 0;
  // A file was sent and UncheckUploadedFiles took it out of the upload list.
  virtual void OnItemUploaded(upload::ItemHolder& item) = 0;
  // The modal file and folder pickers; nullopt when the visitor cancels. A host without a
  // window shows none.
  virtual std::optional<std::vector<std::filesystem::path>> PickFiles(const FilePickRequest&) {
    return std::nullopt;
  }
  virtual std::optional<FolderPick> PickFolder(const FolderPickRequest&) { return std::nullopt; }

 protected:
  ~IControlHost() = default;
};

}  // namespace Sendora
