#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "selection/FileMasks.h"
#include "selection/IUploadListSummary.h"
#include "selection/ImageFacts.h"
#include "selection/LimitChecker.h"
#include "selection/Pane.h"
#include "selection/SelectionHost.h"

namespace selection {

// The two panes of the control as models, and the upload list the layout makes of them: the
// checked files of the folder pane in TwoPanes, every file of the upload pane otherwise.
class UploadList final : public IUploadListSummary, private PaneSelection::Observer {
 public:
  enum class PaneKind { Folder, Upload };

  // `facts` is where the dimension limits read image sizes; null reads the item records.
  explicit UploadList(SelectionHost& host, IImageFacts* facts = nullptr);
  ~UploadList();
  UploadList(const UploadList&) = delete;
  UploadList& operator=(const UploadList&) = delete;

  Pane& GetPane(PaneKind kind) { return kind == PaneKind::Folder ? folder_ : upload_; }
  // The upload pane in OnePane and ThreePanes, the folder pane in TwoPanes.
  Pane& ActivePane();
  bool HasFolderPane();

  // The files of the upload list in pane order.
  std::vector<PaneItem*> Items();
  std::vector<upload::ItemHolder*> ItemRecords();
  // The index-th (from 1) file of the list, or null.
  std::shared_ptr<PaneItem> ItemAt(std::int32_t index);

  // IUploadListSummary. The total is clamped at the largest 32-bit number instead of wrapping;
  // a file whose size cannot be read adds nothing.
  std::int32_t UploadFileCount() const override;
  std::int32_t TotalFileSize() const override;
  std::int64_t TotalBytes() const;

  LimitChecker& Limits() { return checker_; }

  // Ticks or clears a check box of the folder pane. `internal` changes are made even while
  // uploading and check the limits quietly.
  bool SetChecked(PaneItem& item, bool on, bool internal);
  // One item into a pane: a file must pass the file masks and SignatureFilter, then the
  // limit check when the pane runs it.
  bool InsertIntoPane(PaneKind kind, std::shared_ptr<PaneItem> item, bool quiet);
  // Many items into the folder pane with the same rules, the filter properties read once for
  // all of them. Returns how many went in.
  std::int32_t InsertIntoFolderPane(std::span<std::shared_ptr<PaneItem>> items);
  // Whether a file may appear in a pane at all: FileMask, DeniedFileMask, SignatureFilter.
  // Folder entries always may.
  bool PassesFilters(PaneItem& item);
  // The user's way of adding items already made (the add-files and add-folders dialogs),
  // with the rules of AddFiles below.
  std::int32_t AddItems(std::span<const std::shared_ptr<PaneItem>> items);
  // Takes the item out of a pane without reporting the new count, for a caller that removes
  // several and reports once; a running upload may still hold it. False when the pane does
  // not hold it.
  bool RemoveFromPane(PaneKind kind, const upload::ItemHolder& item);
  // The user's way of adding several files to the upload pane: duplicates are dropped without
  // a message, at most one message box appears, and the count is reported once. Returns how
  // many were added.
  std::int32_t AddFiles(std::span<const std::filesystem::path> paths);
  // Takes the index-th file out of the list: unchecks it in TwoPanes, removes it from the
  // upload pane otherwise. False for an index outside 1..count.
  bool RemoveAt(std::int32_t index);
  // Takes one item out of a pane; an upload may still be reading it. False when the pane
  // does not hold it.
  bool RemoveItem(PaneKind kind, const upload::ItemHolder& item);
  // Empties a pane (navigation refills the folder pane; Remove all empties the upload pane).
  void ClearPane(PaneKind kind);
  // After an upload, when UncheckUploadedFiles is set.
  void OnItemUploaded(upload::ItemHolder& item);

  // Highlights every item of the folder pane when there is one, else of the upload pane.
  void SelectAll(bool select);
  // Single-item highlight and focus in the item's pane, as IUploadItem's Selected and Focused
  // read and write them; false for an item in no pane.
  bool IsSelected(const PaneItem& item);
  bool SetSelected(PaneItem& item, bool select);
  bool IsFocused(const PaneItem& item);
  bool SetFocused(PaneItem& item, bool focus);
  // After the highlight of the active pane's items may have changed, or another pane became
  // the active one: SelectionChange when the number of highlighted files differs from the
  // last one seen.
  void SelectionChanged();

  // Refreshes what depends on the count and fires UploadFileCountChange when due.
  void CountChanged();
  // Set while the folder pane is being filled or refreshed: SelectAll does nothing then.
  void SetFilling(bool filling) { filling_ = filling; }
  bool IsFilling() const { return filling_; }
  // Set at the end of the deferred initialisation, cleared when the window goes.
  void SetInitialized(bool initialized) { initialized_ = initialized; }
  bool IsInitialized() const { return initialized_; }

 private:
  void SelectionChanged(PaneSelection& selection) override;
  // The pane that holds the item; null for none.
  Pane* PaneOf(const PaneItem& item);
  bool IsTwoPanes();
  bool InList(const Pane& pane, const PaneItem& item) const;
  std::int32_t SelectedCount();
  void ApplyLayoutFlags();
  // Reads FileMask, DeniedFileMask and SignatureFilter for the checks that follow.
  void ReadFilters();
  bool PassesReadFilters(PaneItem& item) const;
  // InsertIntoPane after ReadFilters and ApplyLayoutFlags.
  bool InsertWithFiltersRead(PaneKind kind, std::shared_ptr<PaneItem> item, bool quiet);
  // An item has left its pane.
  void Retire(std::shared_ptr<PaneItem> item);

  SelectionHost& host_;
  RecordImageFacts record_facts_;
  LimitChecker checker_;
  Pane folder_;
  Pane upload_;
  // Items taken out while an upload may still read them.
  std::vector<std::shared_ptr<PaneItem>> retired_;
  std::int32_t last_count_ = -1;
  std::int32_t last_selected_ = 0;
  bool initialized_ = false;
  bool filling_ = false;
  FileMasks masks_;
  bool known_files_only_ = false;
};

}  // namespace selection
