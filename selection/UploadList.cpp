/*
 * Presents the folder pane and the upload pane as one upload list whose shape depends on the
 * PaneLayout property, which is read again on every call. ApplyLayoutFlags gives the folder pane
 * check boxes only in TwoPanes, and it runs before any code reads that flag. An item goes in
 * through the file filters, then the limit checks, then the single-item replacement rule, and only
 * then Pane::Add. Items that leave a pane go to retired_, and CountChanged empties retired_ once
 * no upload is running. The object observes the selections of both panes and raises
 * SelectionChange only for the active pane, and only when the number of highlighted files changes.
 */
#include "selection/UploadList.h"

#include <algorithm>
#include <limits>

namespace selection {
namespace {

// Any SignatureFilter value other than this one makes the filter accept only files with a
// recognised format.
constexpr std::int32_t kSignatureAll = 0;

}  // namespace

// record_facts_ is declared before checker_, so it already exists when checker_ receives it. Only
// the upload pane runs the limit check and the single-item rule.
UploadList::UploadList(SelectionHost& host, IImageFacts* facts)
    : host_(host),
      checker_(host, facts ? *facts : static_cast<IImageFacts&>(record_facts_)),
      upload_(Pane::kLimitCheck | Pane::kSingleCorrect) {
  // The selections hold a reference to this object without owning it, so the destructor removes it
  // again.
  folder_.Selection().AddObserver(*this);
  upload_.Selection().AddObserver(*this);
}

UploadList::~UploadList() {
  folder_.Selection().RemoveObserver(*this);
  upload_.Selection().RemoveObserver(*this);
}

bool UploadList::IsTwoPanes() {
  return host_.GetPaneLayout() == PaneLayout::TwoPanes;
}

bool UploadList::HasFolderPane() {
  return host_.GetPaneLayout() != PaneLayout::OnePane;
}

void UploadList::ApplyLayoutFlags() {
  folder_.SetFlags(IsTwoPanes() ? std::uint32_t{Pane::kCheckBoxes} : 0u);
}

Pane& UploadList::ActivePane() {
  ApplyLayoutFlags();
  return IsTwoPanes() ? folder_ : upload_;
}

// A folder entry is never in the list. In a pane with check boxes, only checked files are.
bool UploadList::InList(const Pane& pane, const PaneItem& item) const {
  return !item.IsFolder() && (!pane.Has(Pane::kCheckBoxes) || item.IsChecked());
}

std::vector<PaneItem*> UploadList::Items() {
  const Pane& pane = ActivePane();
  std::vector<PaneItem*> items;
  for (const auto& item : pane.Items()) {
    if (InList(pane, *item)) items.push_back(item.get());
  }
  return items;
}

std::vector<upload::ItemHolder*> UploadList::ItemRecords() {
  const std::vector<PaneItem*> items = Items();
  return {items.begin(), items.end()};
}

// Counts only the files that are in the list, starting at 1; an index of 0 or below gives null.
std::shared_ptr<PaneItem> UploadList::ItemAt(std::int32_t index) {
  if (index < 1) return nullptr;
  const Pane& pane = ActivePane();
  std::int32_t seen = 0;
  for (const auto& item : pane.Items()) {
    if (InList(pane, *item) && ++seen == index) return item;
  }
  return nullptr;
}

std::int32_t UploadList::UploadFileCount() const {
  return static_cast<std::int32_t>(const_cast<UploadList*>(this)->Items().size());
}

std::int64_t UploadList::TotalBytes() const {
  std::int64_t total = 0;
  for (PaneItem* item : const_cast<UploadList*>(this)->Items()) {
    const std::optional<std::int64_t> size = LimitChecker::KnownSize(item->Record());
    // Files whose size is unknown add nothing, and the running total is capped at half the largest
    // 64-bit value.
    if (size) total = std::min(total + *size, std::numeric_limits<std::int64_t>::max() / 2);
  }
  return total;
}

std::int32_t UploadList::TotalFileSize() const {
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(TotalBytes(), std::numeric_limits<std::int32_t>::max()));
}

// Returns true when the item ends in the requested state. Unchecking skips the limit check.
// Checking fails for a folder, for a failed limit check, and while uploading unless `internal` is
// set.
bool UploadList::SetChecked(PaneItem& item, bool on, bool internal) {
  if (item.IsFolder()) return false;
  if (!internal && host_.GetBusyState() == upload::BusyUploading) return false;
  if (item.IsChecked() == on) return true;
  if (!on) {
    item.SetChecked(false);
    CountChanged();
    return true;
  }
  // The count and the total passed here are taken before this item is added.
  if (!checker_.Check(item.Record(), internal, UploadFileCount(), TotalBytes())) return false;
  // With single selection in TwoPanes, every folder-pane item is unchecked first; CountChanged
  // then runs once for the whole step.
  if (host_.GetIntegerProperty(u"AllowMultipleSelection") == 0 && IsTwoPanes()) {
    for (const auto& other : folder_.Items()) other->SetChecked(false);
  }
  item.SetChecked(true);
  CountChanged();
  return true;
}

void UploadList::ReadFilters() {
  masks_.Update(host_.GetTextProperty(u"FileMask"), host_.GetTextProperty(u"DeniedFileMask"));
  // Known and Images alike pass only what the imaging library recognises.
  known_files_only_ = host_.GetIntegerProperty(u"SignatureFilter") != kSignatureAll;
}

bool UploadList::PassesReadFilters(PaneItem& item) const {
  if (item.IsFolder()) return true;
  if (!masks_.Matches(item.GetFileName())) return false;
  // A format of 0 means the file was not recognised.
  return !known_files_only_ || item.Record().GetFileFormat() != 0;
}

bool UploadList::PassesFilters(PaneItem& item) {
  ReadFilters();
  return PassesReadFilters(item);
}

bool UploadList::InsertIntoPane(PaneKind kind, std::shared_ptr<PaneItem> item, bool quiet) {
  ReadFilters();
  ApplyLayoutFlags();
  return InsertWithFiltersRead(kind, std::move(item), quiet);
}

std::int32_t UploadList::InsertIntoFolderPane(std::span<std::shared_ptr<PaneItem>> items) {
  ReadFilters();
  ApplyLayoutFlags();
  std::int32_t added = 0;
  // Each item is inserted quietly, so a batch shows no message boxes.
  for (auto& item : items) added += InsertWithFiltersRead(PaneKind::Folder, std::move(item), true);
  return added;
}

bool UploadList::InsertWithFiltersRead(PaneKind kind, std::shared_ptr<PaneItem> item, bool quiet) {
  if (!item) return false;
  if (!PassesReadFilters(*item)) return false;
  Pane& pane = GetPane(kind);
  const bool checks = pane.Has(Pane::kLimitCheck) || pane.Has(Pane::kSingleCorrect);
  // The limit properties are read only when the pane runs one of the checks.
  const LimitChecker::Limits limits = checks ? checker_.ReadLimits() : LimitChecker::Limits{};
  if (pane.Has(Pane::kLimitCheck)) {
    // Counting walks the whole list: only for the limits that need the count or the total,
    // or adding many files one after another would be quadratic.
    const std::int32_t count = limits.maxFileCount > 0 ? UploadFileCount() : 0;
    const std::int64_t total = limits.maxTotalFileSize > 0 ? TotalBytes() : 0;
    if (!checker_.Check(item->Record(), quiet, limits, count, total)) return false;
  }
  // In single mode the new file replaces what the pane holds. The old items are retired so a
  // running upload can still reach them. No count is reported here; the caller does that.
  if (pane.Has(Pane::kSingleCorrect)) {
    if (checker_.IsIncorrect(item->Record(), limits)) return false;
    if (host_.GetIntegerProperty(u"AllowMultipleSelection") == 0) {
      for (const auto& old : pane.Items()) Retire(old);
      pane.Clear();
    }
  }
  pane.Add(std::move(item));
  return true;
}

std::int32_t UploadList::AddFiles(std::span<const std::filesystem::path> paths) {
  std::vector<std::shared_ptr<PaneItem>> items;
  items.reserve(paths.size());
  for (const auto& path : paths) items.push_back(std::make_shared<PaneItem>(path));
  return AddItems(items);
}

std::int32_t UploadList::AddItems(std::span<const std::shared_ptr<PaneItem>> items) {
  // In single mode, the loop stops after the first file that goes in.
  const bool single =
      host_.GetIntegerProperty(u"AllowMultipleSelection") == 0 && upload_.Has(Pane::kSingleCorrect);
  std::int32_t added = 0;
  bool quiet = false;
  for (const auto& item : items) {
    if (!item || upload_.Contains(item->GetPath())) continue;
    if (InsertIntoPane(PaneKind::Upload, item, quiet)) {
      ++added;
      if (single) break;
    } else {
      // After the first refusal, every later insert is quiet, so at most one message box appears.
      quiet = true;
    }
  }
  // Runs once even when no file was added.
  CountChanged();
  return added;
}

bool UploadList::RemoveFromPane(PaneKind kind, const upload::ItemHolder& item) {
  std::shared_ptr<PaneItem> removed = GetPane(kind).Remove(item);
  if (!removed) return false;
  Retire(std::move(removed));
  return true;
}

bool UploadList::RemoveAt(std::int32_t index) {
  const std::shared_ptr<PaneItem> item = ItemAt(index);
  if (!item) return false;
  // In TwoPanes the file is unchecked as an internal change, so this works during an upload as
  // well.
  if (IsTwoPanes()) {
    SetChecked(*item, false, true);
    return true;
  }
  RemoveItem(PaneKind::Upload, *item);
  return true;
}

bool UploadList::RemoveItem(PaneKind kind, const upload::ItemHolder& item) {
  if (!RemoveFromPane(kind, item)) return false;
  CountChanged();
  return true;
}

void UploadList::ClearPane(PaneKind kind) {
  Pane& pane = GetPane(kind);
  if (pane.Size() == 0) return;
  for (const auto& item : pane.Items()) Retire(item);
  pane.Clear();
  CountChanged();
}

void UploadList::OnItemUploaded(upload::ItemHolder& item) {
  // In TwoPanes the matching folder-pane entry is unchecked as an internal change and stays in the
  // pane.
  if (IsTwoPanes()) {
    for (const auto& entry : folder_.Items()) {
      if (entry.get() == &item) SetChecked(*entry, false, true);
    }
    return;
  }
  // The session still refers to the item until it ends.
  RemoveItem(PaneKind::Upload, item);
}

std::int32_t UploadList::SelectedCount() {
  return static_cast<std::int32_t>(ActivePane().Selection().FileCount());
}

void UploadList::SelectAll(bool select) {
  // Does nothing while the folder pane is filling, and does nothing in single-selection mode.
  if (filling_ || host_.GetBusyState() == upload::BusyFillingPane) return;
  if (host_.GetIntegerProperty(u"AllowMultipleSelection") == 0) return;
  // In ThreePanes this highlights the folder pane, although the active pane there is the upload
  // pane.
  Pane& pane = HasFolderPane() ? folder_ : upload_;
  pane.Selection().SelectAll(select);
}

void UploadList::SelectionChanged() {
  const std::int32_t count = SelectedCount();
  // last_selected_ starts at 0, so the first count that is not zero fires the event.
  if (count == last_selected_) return;
  last_selected_ = count;
  host_.FireSelectionChange();
}

void UploadList::SelectionChanged(PaneSelection& selection) {
  // Changes in the pane that is not active are ignored.
  if (&selection == &ActivePane().Selection()) SelectionChanged();
}

Pane* UploadList::PaneOf(const PaneItem& item) {
  for (Pane* pane : {&folder_, &upload_}) {
    if (pane->Contains(item)) return pane;
  }
  return nullptr;
}

bool UploadList::IsSelected(const PaneItem& item) {
  const Pane* pane = PaneOf(item);
  return pane && pane->Selection().IsSelected(item);
}

bool UploadList::SetSelected(PaneItem& item, bool select) {
  Pane* pane = PaneOf(item);
  // An item in no pane counts as a success only when the request is to deselect it.
  if (!pane) return !select;
  pane->Selection().Select(item, select);
  return pane->Selection().IsSelected(item) == select;
}

bool UploadList::IsFocused(const PaneItem& item) {
  const Pane* pane = PaneOf(item);
  return pane && pane->Selection().Focused() == &item;
}

bool UploadList::SetFocused(PaneItem& item, bool focus) {
  Pane* pane = PaneOf(item);
  if (!pane) return !focus;
  if (focus) {
    pane->Selection().SetFocus(&item);
  } else if (pane->Selection().Focused() == &item) {
    pane->Selection().SetFocus(nullptr);
  }
  return (pane->Selection().Focused() == &item) == focus;
}

void UploadList::Retire(std::shared_ptr<PaneItem> item) {
  if (!item) return;
  // What shows the item outside the pane lets go of it now, even while an upload keeps it.
  item->TellViewersLeftPane();
  retired_.push_back(std::move(item));
}

void UploadList::CountChanged() {
  // Removed items are kept only while an upload may still be reading them.
  if (host_.GetBusyState() != upload::BusyUploading) retired_.clear();
  host_.UploadListChanged();
  const std::int32_t count = UploadFileCount();
  if (!initialized_) return;
  // In single mode the event fires even when the count is unchanged. last_count_ starts at -1, so
  // the first call after initialisation always fires.
  const bool single = host_.GetIntegerProperty(u"AllowMultipleSelection") == 0 ||
                      host_.GetIntegerProperty(u"MaxFileCount") == 1;
  if (count != last_count_ || single) {
    last_count_ = count;
    host_.FireUploadFileCountChange();
  }
}

}  // namespace selection
