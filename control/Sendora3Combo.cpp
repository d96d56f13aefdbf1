/*
 * Implements the folder drop-down companion: its three script properties, its link with the page's
 * main control, and the list it shows. Before its window is made, it links with the page object
 * whose navigator name matches; that control then calls SetNavigatorHost and ShowLocation.
 * ShowLocation keeps a one-entry list for the current folder, and OnDropDown swaps in the full
 * list from FolderComboList. A choice goes to the host's NavigateTo, and the combo changes only
 * when the host reports the new folder back.
 */
#include "control/Sendora3Combo.h"

#include "control/DispatchNames.h"

#include <utility>

namespace Sendora {
namespace {

using com::HRESULT;

// In the order page parameters are read.
constexpr DispatchName kNames[] = {
    {u"BackgroundColor", ISendora3Combo::kBackgroundColor},
    {u"Padding", ISendora3Combo::kPadding},
    {u"AdditionalFolderNavigator", ISendora3Combo::kAdditionalFolderNavigator},
};

// A Padding above this is replaced by kDefaultPadding rather than clamped: 600 becomes 5, while
// 500 stays 500.
constexpr std::int32_t kMaxPadding = 500;
constexpr std::int32_t kDefaultPadding = 5;

// Two locations count as the same when their display-name lists match; nothing else of the path is
// compared.
bool SameLocation(const selection::ItemPathInfo& a, const selection::ItemPathInfo& b) {
  return a.GetDisplayNames() == b.GetDisplayNames();
}

}  // namespace

const com::Guid& ISendora3Combo::Iid() {
  static const com::Guid iid = com::ParseGuidLiteral("{B4D61E09-3F7A-4C25-8E90-17C5A2D3F64B}");
  return iid;
}

Sendora3Combo::Sendora3Combo() : CompanionControl(kNames, kBackgroundColor) {}

Sendora3Combo::~Sendora3Combo() {
  DestroyEmbeddedWindow();
  OnWindowDestroyed();
}

const com::Guid& Sendora3Combo::EventsIid() {
  static const com::Guid iid = com::ParseGuidLiteral("{0E5A7C93-B2D1-4F68-A947-3C18D6E20B75}");
  return iid;
}

std::vector<com::MemberDescription> Sendora3Combo::ScriptMembers() {
  std::vector<com::MemberDescription> members;
  DescribeDispatchNames(kNames, &members);
  return members;
}

com::Variant Sendora3Combo::Get(com::DISPID id) const {
  switch (id) {
    case kBackgroundColor:
      return com::Variant(PrintColor(background_));
    case kPadding:
      return com::Variant(padding_);
    default:
      return com::Variant(navigator_);
  }
}

HRESULT Sendora3Combo::Put(com::DISPID id, const com::Variant& value) {
  const bool null = value.IsEmpty() || value.Type() == com::VT_NULL;
  if (id == kPadding) {
    com::Variant number;
    if (const HRESULT hr = value.ChangeType(com::VT_I4, number); com::Failed(hr)) return hr;
    if (number.I4() < 0) return com::E_INVALIDARG;
    padding_ = number.I4() > kMaxPadding ? kDefaultPadding : number.I4();
    if (window_) window_->ApplyLayout();
    return com::S_OK;
  }
  // A null write clears BackgroundColor to 0 but fails for the navigator name, which keeps its
  // value.
  if (null) {
    if (id == kAdditionalFolderNavigator) return com::E_POINTER;
    background_ = 0;
    if (window_) window_->Repaint();
    return com::S_OK;
  }
  com::Variant text;
  if (const HRESULT hr = value.ChangeType(com::VT_BSTR, text); com::Failed(hr)) return hr;
  if (id == kBackgroundColor) {
    background_ = ParseColor(text.String().View(), u"#c3daf9");
    if (window_) window_->Repaint();
  } else {
    navigator_ = std::u16string(text.String().View());
  }
  return com::S_OK;
}

void Sendora3Combo::OnWindowCreating() {
  // The name is read once, now; a later write takes effect with the next window.
  if (navigator_.empty() || host_ || !site_) return;
  // Only the first matching host is linked; a page with no match leaves the combo unlinked and
  // without entries.
  for (const com::ComPtr<com::IUnknown>& object : site_->GetPageObjects()) {
    const com::ComPtr<IFolderNavigatorHost> host = object.As<IFolderNavigatorHost>();
    if (host && host->GetNavigatorName() == navigator_) {
      // The control calls back with SetNavigatorHost and shows its current folder.
      host->LinkNavigator(this);
      return;
    }
  }
}

void Sendora3Combo::OnWindowDestroyed() {
  // std::exchange clears host_ before the call, so the destructor after a window's destruction
  // does not unlink twice, and the local pointer keeps the host alive through UnlinkNavigator.
  if (const com::ComPtr<IFolderNavigatorHost> host = std::exchange(host_, nullptr)) {
    host->UnlinkNavigator(this);
  }
}

void Sendora3Combo::AttachWindow(IFolderComboWindow* window) {
  window_ = window;
  if (!window) {
    ForgetEmbeddedWindow();
    return;
  }
  // A window made after the link at once shows the current entries, with the first one selected.
  if (!entries_.empty()) window_->SetEntries(entries_, 0);
}

void Sendora3Combo::SetNavigatorHost(IFolderNavigatorHost* host) {
  host_ = com::ComPtr<IFolderNavigatorHost>(host);
}

void Sendora3Combo::ShowLocation(const selection::ItemPathInfo& location) {
  if (current_ && SameLocation(*current_, location)) return;
  current_ = location;
  entries_ = {FolderComboEntry{location, 0}};
  // The full list, built for some folder, is gone: the next drop-down builds it again.
  built_for_.reset();
  if (window_) window_->SetEntries(entries_, 0);
}

void Sendora3Combo::OnDropDown() {
  // There is nothing to build before the first ShowLocation, and no rebuild while the built list
  // still matches the current folder.
  if (!current_ || (built_for_ && SameLocation(*built_for_, *current_))) return;
  FolderComboList list = FolderComboList::Build(*current_);
  entries_ = std::move(list.entries);
  built_for_ = current_;
  if (window_) window_->SetEntries(entries_, list.selected);
}

bool Sendora3Combo::Refused() {
  return host_ && host_->IsNavigationRefused();
}

const selection::ItemPathInfo* Sendora3Combo::EntryLocation(int index) const {
  // -1, the window's value for no entry, and any index past the list both give null.
  if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return nullptr;
  return &entries_[static_cast<std::size_t>(index)].location;
}

void Sendora3Combo::OnChoose(int index) {
  const selection::ItemPathInfo* chosen = EntryLocation(index);
  if (!chosen) return;
  if (Refused()) {
    // The control stays where it is, and so does the combo.
    if (current_) {
      // Clearing current_ makes ShowLocation treat the same folder as new, so the window is reset
      // to the single entry; the copy is taken first because the reset destroys the value.
      const selection::ItemPathInfo stay = *current_;
      current_.reset();
      ShowLocation(stay);
    }
    return;
  }
  if (current_ && SameLocation(*chosen, *current_)) return;
  // The control tells the combo its new folder (ShowLocation), which empties the list: the
  // entry goes with it.
  const selection::ItemPathInfo target = *chosen;
  if (host_) host_->NavigateTo(target);
}

void Sendora3Combo::OnCloseUp(int selected) {
  const selection::ItemPathInfo* chosen = EntryLocation(selected);
  if (!chosen || Refused()) {
    if (!current_) return;
    // The copy is needed because ShowLocation assigns into current_; with the same folder it
    // returns at once, leaving the list as it is.
    const selection::ItemPathInfo stay = *current_;
    ShowLocation(stay);
    return;
  }
  // The copy is taken out of entries_, which ShowLocation replaces; the chosen folder then becomes
  // a one-entry list until the next drop-down.
  const selection::ItemPathInfo shown = *chosen;
  ShowLocation(shown);
}

}  // namespace Sendora
