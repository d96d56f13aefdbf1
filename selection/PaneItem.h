#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/shell/Pidl.h"
#include "selection/ObserverList.h"
#include "thumbnails/ThumbnailPixels.h"
#include "upload/ItemHolder.h"

namespace selection {

// The three kinds of detail a pane loads in the background, as bits of a stage mask.
enum DetailStage : std::uint32_t {
  kTypeAndIcon = 1,  // the type name and the icon
  kFileFacts = 2,    // size and times
  kPreview = 4,      // the preview picture
  kAllStages = 7,
};

enum class DetailState : std::int32_t { Waiting = 1, Running = 2, Done = 3, Failed = 4 };

// A preview picture is the thumbnailer's preview of the file, with how many of its pixels
// stand for one pixel of the screen's layout: made for a 100-pixel box on a screen of device
// pixel ratio 2 it holds up to 200 pixels a side and shows 100 pixels large. A picture
// smaller than the box shows at its own size, as it would at ratio 1.
struct Preview : thumbnails::ThumbnailPixels {
  double devicePixelRatio = 1;
};

// The pixels per layout pixel of a preview of `pixels` made for a `box` x `box` box at
// `deviceRatio`: its longer side fills the box, unless the picture is smaller; never below 1.
double PreviewPixelRatio(thumbnails::ImageSize pixels, std::int32_t box, double deviceRatio);

class PaneItem;

// Shows an item outside its pane (the picture of the thumbnail control or of the progress
// dialog). Told on the window thread when one of the item's details has loaded and when the
// item has left its pane; after that the item forgets the viewer.
class ItemViewer {
 public:
  virtual void ItemDetailsArrived(PaneItem& item) = 0;
  virtual void ItemLeftPane(PaneItem& item) = 0;

 protected:
  ~ItemViewer() = default;
};

// An entry of a pane: the item record with the details its loaders deliver (its pane's
// selection says whether it is selected or focused). The delivered details are touched on the
// window thread only; loaders write into their own results and hand them over when done.
// Each stands for an item of the namespace (a folder entry may be a virtual folder without a
// path).
class PaneItem final : public upload::ItemHolder {
 public:
  explicit PaneItem(std::filesystem::path path, bool isFolder = false)
      : ItemHolder(std::move(path), isFolder), item_id_(GetPidl()) {}
  // An entry found in a folder of the namespace, named as the namespace names it.
  PaneItem(shell::Pidl itemId, std::filesystem::path path, bool isFolder,
           std::u16string displayName)
      : ItemHolder(std::move(path), isFolder),
        item_id_(std::move(itemId)),
        display_name_(std::move(displayName)) {}

  // The namespace item; two entries stand for the same item when these are equal.
  const shell::Pidl& GetItemId() const { return item_id_; }
  // The name the namespace shows; empty for entries added by path.
  const std::u16string& GetDisplayName() const { return display_name_; }
  // The name the panes show: the namespace's, else the file's. A virtual folder (Computer,
  // the file system's root) has a name but no file name.
  std::u16string GetShownName() const {
    return display_name_.empty() ? Record().GetUploadFileName() : display_name_;
  }

  // Set while a refresh has not yet found the entry again.
  bool IsStale() const { return stale_; }
  void SetStale(bool stale) { stale_ = stale; }

  DetailState GetDetailState(DetailStage stage) const { return states_[Slot(stage)]; }
  void SetDetailState(DetailStage stage, DetailState state) { states_[Slot(stage)] = state; }
  // Loading starts afresh when the item is added again.
  void ResetDetailStates() { states_.fill(DetailState::Waiting); }

  // The icon file delivered by the first stage; empty until then.
  const std::filesystem::path& GetIconFile() const { return icon_file_; }
  void SetIconFile(std::filesystem::path file) { icon_file_ = std::move(file); }
  // The preview delivered by the third stage, turned by the visitor's angle; null until then.
  const std::shared_ptr<const Preview>& GetPreview() const { return preview_; }
  void SetPreview(std::shared_ptr<const Preview> preview) { preview_ = std::move(preview); }

  // Turns the item by `degrees` (a multiple of 90, either sign): the angle the upload
  // thumbnails carry, and the preview with it.
  void Rotate(std::int32_t degrees);

  // Viewers are told of what changes; each is held once, and not owned.
  void AddViewer(ItemViewer& viewer) { viewers_.Add(viewer); }
  void RemoveViewer(ItemViewer& viewer) { viewers_.Remove(viewer); }
  void TellViewersDetailsArrived();
  void TellViewersLeftPane();

 private:
  static std::size_t Slot(DetailStage stage) {
    return stage == kTypeAndIcon ? 0 : stage == kFileFacts ? 1 : 2;
  }

  shell::Pidl item_id_;
  std::u16string display_name_;
  bool stale_ = false;
  std::array<DetailState, 3> states_{DetailState::Waiting, DetailState::Waiting,
                                     DetailState::Waiting};
  std::filesystem::path icon_file_;
  std::shared_ptr<const Preview> preview_;
  ObserverList<ItemViewer> viewers_;
};

// `preview` turned clockwise by a multiple of 90 degrees.
Preview RotatedPreview(const Preview& preview, std::int32_t degrees);

}  // namespace selection
