#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "control/ColorParsing.h"
#include "control/CompanionControl.h"

namespace selection {
class PaneItem;
}

namespace Sendora {

// The picture-frame companion's scripting interface.
class ISendoraThumbnail : public com::IDispatch {
 public:
  using Base = com::IDispatch;
  static const com::Guid& Iid();

  enum Member : com::DISPID {
    kParentControlName = 1,
    kIndex = 2,
    kBackgroundColor = 3,
    kGuid = 4,
    kView = 5,
  };

 protected:
  ~ISendoraThumbnail() = default;
};

// The thumbnail control's picture window as the control drives it.
class IThumbnailPicture {
 public:
  // Null shows only the background.
  virtual void ShowItem(std::shared_ptr<selection::PaneItem> item) = 0;
  virtual void SetBackground(ColorValue color) = 0;
  // A list-view number 0-3.
  virtual void SetView(std::int32_t view) = 0;

 protected:
  ~IThumbnailPicture() = default;
};

// The picture-frame companion: which item of the main control's upload list it shows (by
// position or by guid), in what colour and view. It attaches to that item through the parent
// link of the page's main control when its window is made and whenever Index or Guid changes
// it, and shows the item's picture until the item leaves its pane. Puts always succeed.
class SendoraThumbnail final : public CompanionControl<SendoraThumbnail, ISendoraThumbnail> {
 public:
  SendoraThumbnail();
  ~SendoraThumbnail() override;

  static std::vector<com::MemberDescription> ScriptMembers();
  // _ISendoraThumbnailEvents: no events, but pages and hosts may connect to it.
  static const com::Guid& EventsIid();
  ColorValue BackgroundColor() const { return background_; }

  // The picture window from its creation to its destruction; null detaches it. Not owned.
  void AttachPicture(IThumbnailPicture* picture);

 private:
  com::HRESULT Put(com::DISPID id, const com::Variant& value) override;
  com::Variant Get(com::DISPID id) const override;
  // Attaching when the window is made; detaching when it has gone.
  void OnWindowCreating() override { Attach(); }
  void OnWindowDestroyed() override { Detach(); }
  // Asks the page's main control for the item by Guid, or by Index when Guid is empty; any
  // failure leaves the control empty.
  void Attach();
  void Detach();
  void Show(std::shared_ptr<selection::PaneItem> item);

  std::u16string parent_name_ = u"Sendora";
  std::int32_t index_ = -1;
  ColorValue background_ = 0xFFFFFF;
  std::u16string guid_;
  std::int32_t view_ = 0;
  IThumbnailPicture* picture_ = nullptr;
  // The item attached before the picture window exists.
  std::shared_ptr<selection::PaneItem> waiting_;
};

}  // namespace Sendora
