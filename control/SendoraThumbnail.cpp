/*
 * Implements the picture-frame companion: script access to its five properties and the item it
 * shows. Index and Guid pick an item of the main control's upload list, which Attach requests
 * through the IParentLink of the first page object that has one; Guid wins whenever it is set.
 * Until the picture window attaches, the item waits in waiting_, and AttachPicture hands it over
 * with the colour and view.
 */
#include "control/SendoraThumbnail.h"

#include "control/DispatchNames.h"
#include "control/Enumerations.h"
#include "control/IParentLink.h"
#include "selection/PaneItem.h"

namespace Sendora {
namespace {

using com::HRESULT;

// In the order page parameters are read.
constexpr DispatchName kNames[] = {
    {u"ParentControlName", ISendoraThumbnail::kParentControlName},
    {u"Index", ISendoraThumbnail::kIndex},
    {u"BackgroundColor", ISendoraThumbnail::kBackgroundColor},
    {u"Guid", ISendoraThumbnail::kGuid},
    {u"View", ISendoraThumbnail::kView},
};

constexpr std::u16string_view kDefaultParentName = u"Sendora";
constexpr std::size_t kMaxNameLength = 99;
// Index values outside 1 to kMaxIndex become 1, so 0 and 100001 both select the first item.
constexpr std::int32_t kMaxIndex = 100000;
constexpr std::int32_t kLastView = 3;

// A text argument; VT_NULL and a missing value are the null string.
HRESULT TextOf(const com::Variant& value, com::Bstr& text) {
  // The null Bstr stands for no text, which AcceptedName rejects and which BackgroundColor and
  // View map to 0.
  if (value.IsEmpty() || value.Type() == com::VT_NULL) {
    text = com::Bstr();
    return com::S_OK;
  }
  com::Variant converted;
  if (const HRESULT hr = value.ChangeType(com::VT_BSTR, converted); com::Failed(hr)) return hr;
  text = converted.String();
  return com::S_OK;
}

bool AcceptedName(const com::Bstr& text) {
  // A name must be 1 to 99 characters long, so an empty or 100-character name is refused.
  return !text.IsNull() && text.Length() >= 1 && text.Length() <= kMaxNameLength;
}

}  // namespace

const com::Guid& ISendoraThumbnail::Iid() {
  static const com::Guid iid = com::ParseGuidLiteral("{8E27C4B1-5A93-4F0D-B61E-D3A94C7205F8}");
  return iid;
}

SendoraThumbnail::SendoraThumbnail() : CompanionControl(kNames, kBackgroundColor) {}

SendoraThumbnail::~SendoraThumbnail() {
  DestroyEmbeddedWindow();
}

const com::Guid& SendoraThumbnail::EventsIid() {
  static const com::Guid iid = com::ParseGuidLiteral("{A9D2F640-7E35-4B1C-8F06-5B73E914C2D8}");
  return iid;
}

std::vector<com::MemberDescription> SendoraThumbnail::ScriptMembers() {
  std::vector<com::MemberDescription> members;
  DescribeDispatchNames(kNames, &members);
  return members;
}

com::Variant SendoraThumbnail::Get(com::DISPID id) const {
  switch (id) {
    case kParentControlName:
      return com::Variant(parent_name_);
    case kIndex:
      return com::Variant(index_);
    case kBackgroundColor:
      return com::Variant(PrintColor(background_));
    case kGuid:
      return com::Variant(guid_);
    default:
      return com::Variant(std::u16string(PrintEnumerationValue(ListViewWords(), view_)));
  }
}

HRESULT SendoraThumbnail::Put(com::DISPID id, const com::Variant& value) {
  if (id == kIndex) {
    com::Variant number;
    if (const HRESULT hr = value.ChangeType(com::VT_I4, number); com::Failed(hr)) return hr;
    const std::int32_t index = number.I4();
    // Writing the stored value again changes nothing.
    if (index == index_) return com::S_OK;
    index_ = index < 1 || index > kMaxIndex ? 1 : index;
    // Detaching first means a failed lookup leaves the frame empty instead of showing the old
    // item.
    Detach();
    Attach();
    return com::S_OK;
  }
  com::Bstr text;
  if (const HRESULT hr = TextOf(value, text); com::Failed(hr)) return hr;
  switch (id) {
    case kParentControlName:
      // A refused name restores kDefaultParentName rather than keeping the previous one.
      parent_name_ =
          AcceptedName(text) ? std::u16string(text.View()) : std::u16string(kDefaultParentName);
      break;
    case kBackgroundColor:
      background_ = text.IsNull() ? 0 : ParseColor(text.View(), u"White");
      if (picture_) picture_->SetBackground(background_);
      break;
    case kGuid:
      // A refused guid becomes empty, and with no guid the frame stays empty until Index is
      // written.
      guid_ = AcceptedName(text) ? std::u16string(text.View()) : std::u16string();
      Detach();
      if (!guid_.empty()) Attach();
      break;
    case kView: {
      const std::int32_t view = text.IsNull() ? 0 : MatchEnumeration(ListViewWords(), text.View());
      // Any result outside 0-3 selects view 0.
      view_ = view < 0 || view > kLastView ? 0 : view;
      if (picture_) picture_->SetView(view_);
      break;
    }
    default:
      break;
  }
  return com::S_OK;
}

void SendoraThumbnail::AttachPicture(IThumbnailPicture* picture) {
  picture_ = picture;
  if (!picture) {
    ForgetEmbeddedWindow();
    return;
  }
  picture->SetBackground(background_);
  picture->SetView(view_);
  // Moving waiting_ leaves it null, so a later picture window starts empty until Attach runs
  // again.
  picture->ShowItem(std::move(waiting_));
}

void SendoraThumbnail::Attach() {
  if (!site_) return;
  for (const com::ComPtr<com::IUnknown>& object : site_->GetPageObjects()) {
    // The first main control of the page is the parent, whatever its name.
    const com::ComPtr<IParentLink> parent = object.As<IParentLink>();
    if (!parent) continue;
    std::shared_ptr<selection::PaneItem> item;
    const com::HRESULT hr = guid_.empty() ? parent->GetItemByIndex(index_, &item)
                                          : parent->GetItemByGuid(com::Bstr(guid_), &item);
    if (com::Succeeded(hr)) Show(std::move(item));
    // Only the first page object with a parent link is asked, even when its lookup fails.
    return;
  }
}

void SendoraThumbnail::Detach() {
  Show(nullptr);
}

void SendoraThumbnail::Show(std::shared_ptr<selection::PaneItem> item) {
  if (picture_) {
    picture_->ShowItem(std::move(item));
  } else {
    // Only the latest item waits; a newer Show replaces it.
    waiting_ = std::move(item);
  }
}

}  // namespace Sendora
