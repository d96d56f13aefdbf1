#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "platform/com/Dispatch.h"

class QWidget;

namespace upload {
class HostPage;
}

namespace Sendora {

// What a host that created a control through the module gives it: the page it sits on, the
// other controls of that page and a modal message box. Lives as long as the host keeps the
// control.
class IControlSite : public com::IUnknown {
 public:
  using Base = com::IUnknown;
  static const com::Guid& Iid();

  // A text for the visitor in a box with `caption` and an OK button. The control has already
  // checked SilentMode.
  virtual void ShowMessageBox(std::u16string_view text, std::u16string_view caption) = 0;
  // The page that holds the control, or null.
  virtual upload::HostPage* GetHostPage() = 0;
  // Every control embedded in the page, in page order, this one included.
  virtual std::vector<com::ComPtr<com::IUnknown>> GetPageObjects() = 0;
  // The host's window the control's window goes into; null for a host without windows.
  virtual QWidget* GetContainerWindow() = 0;

 protected:
  ~IControlSite() = default;
};

// A control as a page host drives it: placed on its site, then activated once its
// parameters are loaded.
class IEmbeddedControl : public com::IUnknown {
 public:
  using Base = com::IUnknown;
  static const com::Guid& Iid();

  // Null takes the control off its site (the page is going away).
  virtual com::HRESULT SetSite(IControlSite* site) = 0;
  // The end of loading: the control makes its window in the site's container window, when
  // there is one, and starts working on its page.
  virtual com::HRESULT Activate() = 0;
  // The control's window, which the host keeps over the control's place; null when none.
  virtual QWidget* GetWindow() = 0;
  // The identifier of the event interface the host connects its sink to.
  virtual com::HRESULT GetEventInterface(com::Guid* iid) = 0;

 protected:
  ~IEmbeddedControl() = default;
};

// What a call to a control will raise, asked before making it. A page host cannot run the
// page's handlers while the page waits for a call, so an event whose answer the control needs
// during the call (BeforeUpload inside Send) is asked of the page first: only when the call
// will really raise it.
class ICallPreview : public com::IUnknown {
 public:
  using Base = com::IUnknown;
  static const com::Guid& Iid();

  // Whether calling `method` with `args` now raises `event`.
  virtual com::HRESULT WillRaise(com::DISPID method, std::span<const com::Variant> args,
                                 com::DISPID event, bool* raises) = 0;

 protected:
  ~ICallPreview() = default;
};

}  // namespace Sendora
