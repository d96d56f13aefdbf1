/*
 * Carries out the commands of the folder and upload panes through the control's upload list. Files
 * come in from the folder pane, from a list of paths, or from the clipboard. A pasted picture is
 * first saved as a JPEG in the upload temp folder and then added like any other file. Items made
 * for files that the folder pane already shows take over what that pane has learned about them.
 * Removing, checking all, copy, cut, and moving folder-pane files to the trash round out the set.
 */
#include "control/PaneCommands.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <system_error>

#include "control/Sendora3.h"
#include "pixova/ErrorHandling/Raise.h"
#include "platform/shell/ShellFolder.h"
#include "selection/PastedFileName.h"
#include "thumbnails/Thumbnailer.h"
#include "upload/UploadTempFolder.h"

namespace Sendora {
namespace {

using selection::PaneItem;
using ItemRef = std::shared_ptr<PaneItem>;

// JPEG quality passed to SavePixelsAsJpegToFile for pasted pictures.
constexpr std::int32_t kPastedPictureQuality = 100;

// The folder pane has read this file already: the copy starts with what it knows and with
// what the visitor made of it there.
void TakeOver(const PaneItem& from, PaneItem& to) {
  // Only stages the folder pane finished are marked done on the copy, so it never skips a stage
  // the pane did not complete.
  for (const auto stage : {selection::kTypeAndIcon, selection::kFileFacts, selection::kPreview}) {
    if (from.GetDetailState(stage) == selection::DetailState::Done) {
      to.SetDetailState(stage, selection::DetailState::Done);
    }
  }
  // These are copied whatever the stages' states, so a turn or description given in the folder
  // pane carries into the upload list.
  to.SetIconFile(from.GetIconFile());
  to.SetPreview(from.GetPreview());
  to.SetAngle(from.GetAngle());
  to.SetDescription(from.GetDescription());
}

}  // namespace

selection::UploadList& PaneCommands::List() {
  return control_.UploadList();
}

// Folders in the selection are skipped; file paths come back in selection order.
std::vector<std::filesystem::path> PaneCommands::SelectedFiles(PaneKind kind) {
  std::vector<std::filesystem::path> files;
  for (const auto& item : List().GetPane(kind).Selection().Items()) {
    if (!item->IsFolder()) files.push_back(item->GetPath());
  }
  return files;
}

std::int32_t PaneCommands::Add(Scope scope) {
  // With no folder pane there is nothing to add from, so 0 is returned.
  if (!List().HasFolderPane()) return 0;
  if (scope == Scope::Selected) {
    const auto files = SelectedFiles(PaneKind::Folder);
    return AddFiles(files);
  }
  // Scope::All takes every file the folder pane shows now, folders excluded.
  std::vector<std::filesystem::path> files;
  for (const auto& item : List().GetPane(PaneKind::Folder).Items()) {
    if (!item->IsFolder()) files.push_back(item->GetPath());
  }
  return AddFiles(files);
}

// Returns the upload list's AddItems result, or 0 when no path names a regular file.
std::int32_t PaneCommands::AddFiles(std::span<const std::filesystem::path> paths) {
  selection::UploadList& list = List();
  // Without a folder pane no lookup is made, and every item starts with no details.
  const bool fromFolderPane = list.HasFolderPane();
  const auto& shown = list.GetPane(PaneKind::Folder).Items();
  std::vector<ItemRef> items;
  for (const auto& path : paths) {
    std::error_code error;
    // Folders are not uploaded; a drop of one adds nothing.
    if (!std::filesystem::is_regular_file(path, error)) continue;
    auto item = std::make_shared<PaneItem>(path);
    if (fromFolderPane) {
      // Paths compare lexically, so "/a/./b" does not match a shown "/a/b" and that item takes
      // nothing over.
      const auto found = std::find_if(shown.begin(), shown.end(), [&](const ItemRef& entry) {
        return !entry->IsFolder() && entry->GetPath() == path;
      });
      if (found != shown.end()) TakeOver(**found, *item);
    }
    items.push_back(std::move(item));
  }
  // An empty batch is never passed to the list.
  if (items.empty()) return 0;
  return list.AddItems(items);
}

void PaneCommands::Remove(Scope scope) {
  selection::UploadList& list = List();
  selection::Pane& pane = list.GetPane(PaneKind::Upload);
  // Copied first, because removing items changes the pane's own item and selection lists.
  const std::vector<ItemRef> doomed = scope == Scope::All ? pane.Items() : pane.Selection().Items();
  if (doomed.empty()) return;
  for (const auto& item : doomed) list.RemoveFromPane(PaneKind::Upload, *item);
  // One report for all of them.
  list.CountChanged();
}

bool PaneCommands::RemoveAt(std::int32_t index) {
  return List().RemoveAt(index);
}

void PaneCommands::CheckAll(bool check) {
  // With AllowMultipleSelection off, checking everything is refused outright; unchecking always
  // goes ahead.
  if (check && !control_.Properties().Boolean(PropertyId::AllowMultipleSelection)) return;
  selection::UploadList& list = List();
  // A copy: each check tells the window, which may show the items again.
  const std::vector<ItemRef> items = list.GetPane(PaneKind::Folder).Items();
  // One box naming every file refused, rather than one box after another.
  std::vector<std::u16string> refusals;
  {
    // Refusals are collected only while this scope lives, and it ends before the texts are joined.
    selection::LimitChecker::Gathering gathering(list.Limits(), refusals);
    for (const auto& item : items) {
      if (!item->IsFolder()) list.SetChecked(*item, check, false);
    }
  }
  if (refusals.empty()) return;
  // Refusals are joined by newlines, so two refusals "A" and "B" give "A\nB" in a single box.
  std::u16string text;
  for (const auto& refusal : refusals) {
    if (!text.empty()) text += u'\n';
    text += refusal;
  }
  control_.ShowMessageBox(text);
}

// A selection of folders only returns false and leaves the clipboard untouched.
bool PaneCommands::Copy(PaneKind kind, IClipboard& clipboard) {
  const auto files = SelectedFiles(kind);
  if (files.empty()) return false;
  clipboard.PutFiles(files);
  return true;
}

void PaneCommands::Cut(IClipboard& clipboard) {
  // Removal follows only a successful copy, so a cut with no selected files removes nothing.
  if (Copy(PaneKind::Upload, clipboard)) Remove(Scope::Selected);
}

bool PaneCommands::Paste(IClipboard& clipboard) {
  // Clipboard files win over a picture, and a picture is considered only when ShowPasteButton is
  // on.
  const auto files = clipboard.Files();
  if (!files.empty()) {
    AddFiles(files);
    return true;
  }
  if (!control_.Properties().Boolean(PropertyId::ShowPasteButton)) return false;
  const std::optional<selection::Preview> picture = clipboard.Picture();
  return picture && PastePicture(*picture);
}

bool PaneCommands::PastePicture(const selection::Preview& picture) {
  // The local time of the paste goes into the name template.
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  bool added = false;
  // A picture that cannot be saved adds nothing; the visitor sees the pane unchanged.
  Pixova::CatchAll([&] {
    const auto path =
        selection::MakePastedFileName(control_.Properties().Text(PropertyId::PasteFileTemplate),
                                      upload::GetUploadTempFolder(), local);
    // When no name can be made, nothing is saved and added stays false.
    if (!path) return;
    std::error_code ignored;
    // An older file with that name is deleted first, with errors ignored, so the save writes a new
    // file.
    std::filesystem::remove(*path, ignored);
    thumbnails::Thumbnailer::SavePixelsAsJpegToFile(nullptr, picture, path->c_str(),
                                                    kPastedPictureQuality);
    added = AddFiles(std::span(&*path, 1)) > 0;
  });
  // An exception while naming, saving or adding is caught by CatchAll, and the paste then reports
  // false.
  return added;
}

std::optional<std::filesystem::path> PaneCommands::CurrentFolderPath() {
  const auto& current = control_.Navigator().Current();
  if (!current) return std::nullopt;
  // Empty when there is no current folder or when it has no file-system path.
  return shell::ShellFolder::GetPath(current->GetPidl());
}

bool PaneCommands::CanDelete() {
  // These are the same two conditions Delete checks before it trashes anything.
  return List().GetPane(PaneKind::Folder).Selection().FileCount() > 0 &&
         CurrentFolderPath().has_value();
}

int PaneCommands::Delete(ITrash& trash) {
  // Only files of a folder that lies in the file system can go to the trash.
  if (!CurrentFolderPath()) return 0;
  const auto files = SelectedFiles(PaneKind::Folder);
  if (files.empty()) return 0;
  // The count MoveToTrash returns is the result; 0 leaves the pane as it is.
  const int moved = trash.MoveToTrash(files);
  // The pane follows at once rather than when the folder watch next wakes.
  if (moved > 0) control_.Navigator().Refresh();
  return moved;
}

}  // namespace Sendora
