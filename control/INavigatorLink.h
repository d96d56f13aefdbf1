#pragma once

#include <string>

#include "platform/com/HResult.h"
#include "platform/com/Unknown.h"
#include "selection/ItemPathInfo.h"

namespace Sendora {

class IFolderNavigatorHost;

// What a folder navigator companion on the page (the folder combo) offers the main control it
// links with. Both sides live in this module, so locations travel as they are.
class IAdditionalFolderNavigator : public com::IUnknown {
 public:
  using Base = com::IUnknown;
  static const com::Guid& Iid();

  // The name both sides must hold to link.
  virtual std::u16string GetNavigatorName() = 0;
  // The main control the navigator follows and moves; null ends the link.
  virtual void SetNavigatorHost(IFolderNavigatorHost* host) = 0;
  // The host's new current folder.
  virtual void ShowLocation(const selection::ItemPathInfo& location) = 0;

 protected:
  ~IAdditionalFolderNavigator() = default;
};

// What the main control offers a linked folder navigator.
class IFolderNavigatorHost : public com::IUnknown {
 public:
  using Base = com::IUnknown;
  static const com::Guid& Iid();

  virtual std::u16string GetNavigatorName() = 0;
  // Links with `navigator`, which is shown the current folder now and every new one after;
  // a navigator linked before is let go.
  virtual void LinkNavigator(IAdditionalFolderNavigator* navigator) = 0;
  // Ends the link with `navigator` when it is the linked one.
  virtual void UnlinkNavigator(IAdditionalFolderNavigator* navigator) = 0;
  // Whether a navigation would be refused now (the control is busy).
  virtual bool IsNavigationRefused() = 0;
  // Navigates the control there: S_OK, or a failure when refused.
  virtual com::HRESULT NavigateTo(const selection::ItemPathInfo& location) = 0;

 protected:
  ~IFolderNavigatorHost() = default;
};

}  // namespace Sendora
