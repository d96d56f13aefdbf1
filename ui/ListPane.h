#pragma once

namespace ui {

// A pane that shows one of the control's item lists. The lists change behind its back too
// (script, buttons, uploads); the window tells it so after each change, and passes on the
// properties that change how it shows them.
class ListPane {
 public:
  virtual void ListChanged() = 0;
  // FolderView or UploadView was written: the pane shows its items in `view` (0 Thumbnails,
  // 1 Icons, 2 List, 3 Details).
  virtual void ShowView(int view) = 0;
  // PreviewThumbnailSize was written: a pane showing thumbnails makes its previews again.
  virtual void PreviewSizeChanged() = 0;
  // PaneBackgroundColor was written: every view of the pane takes the new colour.
  virtual void BackgroundChanged() = 0;

 protected:
  ~ListPane() = default;
};

}  // namespace ui
