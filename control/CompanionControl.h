#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "control/DispatchNames.h"
#include "control/IControlSite.h"
#include "control/ModuleReference.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/ObjectSafety.h"
#include "platform/com/PropertyBag.h"

class QWidget;

namespace Sendora {

// How the module makes a control's window inside a host's window: the control library itself
// draws nothing.
template <class Control>
struct ControlWindowMaker {
  QWidget* (*make)(Control& control, QWidget* parent) = nullptr;
  void (*destroy)(QWidget* window) = nullptr;
};

// What the two companion controls share: a small fixed table of properties reached by name
// and DISPID, page parameters read in the table's order (each through the property's put, so
// the same coercions apply), saving to a property bag with the extent entries, the member
// list script hosts read, the site, the safety options, and a connection point for the event
// interface (`Derived::EventsIid()`), which has no events. `Extra` are further interfaces the
// control offers; `Derived` is the control itself.
template <class Derived, class Interface, class... Extra>
class CompanionControl
    : public com::Object<Interface, com::IPersistPropertyBag, com::IMemberList, IEmbeddedControl,
                         com::IConnectionPointContainer, com::IObjectSafety, Extra...> {
 public:
  // How the module makes the control's window in a host's window, set once when the module is
  // loaded. The window attaches itself to the control and detaches when it goes.
  static void SetWindowMaker(ControlWindowMaker<Derived> maker) { window_maker_ = maker; }

  com::HRESULT GetIDsOfNames(std::span<const std::u16string_view> names,
                             std::span<com::DISPID> ids) override {
    return LookUpDispatchNames(table_, names, ids);
  }

  com::HRESULT Invoke(com::DISPID id, std::uint16_t flags, std::span<com::Variant> args,
                      com::Variant* result, com::ExceptionInfo*) override {
    if (!Knows(id)) return com::DISP_E_MEMBERNOTFOUND;
    if (flags & com::DISPATCH_PROPERTYPUT) {
      if (args.size() != 1) return com::DISP_E_BADPARAMCOUNT;
      return Put(id, args[0]);
    }
    if (!(flags & com::DISPATCH_PROPERTYGET)) return com::DISP_E_MEMBERNOTFOUND;
    // A colour's get answers a null result with E_INVALIDARG, as the main control's do.
    if (!result) return id == color_member_ ? com::E_INVALIDARG : com::E_POINTER;
    *result = Get(id);
    return com::S_OK;
  }

  com::HRESULT InitNew() override { return com::S_OK; }

  com::HRESULT Load(const com::PropertyBag& bag) override {
    for (const DispatchName& name : table_) {
      if (const com::Variant* value = bag.Find(name.name)) Put(name.id, *value);
    }
    com::Variant size;
    if (com::Succeeded(bag.Read(u"_cx", com::VT_UI4, size))) cx_ = size.UI4();
    if (com::Succeeded(bag.Read(u"_cy", com::VT_UI4, size))) cy_ = size.UI4();
    return com::S_OK;
  }

  com::HRESULT Save(com::PropertyBag& bag) override {
    for (const DispatchName& name : table_) bag.Write(name.name, Get(name.id));
    bag.Write(u"_cx", com::Variant(cx_));
    bag.Write(u"_cy", com::Variant(cy_));
    return com::S_OK;
  }

  com::HRESULT GetMembers(std::vector<com::MemberDescription>* members) override {
    return DescribeDispatchNames(table_, members);
  }

  // Off its page, the control's window goes with the page's window.
  com::HRESULT SetSite(IControlSite* site) override {
    if (!site) DestroyEmbeddedWindow();
    site_ = com::ComPtr<IControlSite>(site);
    return com::S_OK;
  }
  // The end of loading: the window is made in the site's container window.
  com::HRESULT Activate() override {
    QWidget* container = site_ ? site_->GetContainerWindow() : nullptr;
    if (!container || embedded_window_ || !window_maker_.make) return com::S_OK;
    OnWindowCreating();
    embedded_window_ = window_maker_.make(static_cast<Derived&>(*this), container);
    return embedded_window_ ? com::S_OK : com::E_FAIL;
  }
  QWidget* GetWindow() override { return embedded_window_; }
  com::HRESULT GetEventInterface(com::Guid* iid) override {
    if (!iid) return com::E_POINTER;
    *iid = Derived::EventsIid();
    return com::S_OK;
  }

  com::HRESULT FindConnectionPoint(const com::Guid& iid, com::IConnectionPoint** point) override {
    if (!point) return com::E_POINTER;
    *point = nullptr;
    if (iid != Derived::EventsIid()) return com::CONNECT_E_NOCONNECTION;
    *point = com::ComPtr<com::IConnectionPoint>(events_.Get()).Detach();
    return com::S_OK;
  }

  // Safe for untrusted callers and data; the options change no behaviour.
  com::HRESULT GetInterfaceSafetyOptions(const com::Guid& iid, std::uint32_t* supported,
                                         std::uint32_t* enabled) override {
    return safety_.Get(Self(), iid, supported, enabled);
  }
  com::HRESULT SetInterfaceSafetyOptions(const com::Guid& iid, std::uint32_t mask,
                                         std::uint32_t options) override {
    return safety_.Set(Self(), iid, mask, options);
  }

  // The extent the page gave the control (_cx, _cy); 0 when it gave none.
  std::uint32_t ExtentWidth() const { return cx_; }
  std::uint32_t ExtentHeight() const { return cy_; }

 protected:
  // `table` lists the properties in parameter order; `colorMember` is the colour property.
  CompanionControl(std::span<const DispatchName> table, com::DISPID colorMember)
      : table_(table),
        color_member_(colorMember),
        events_(com::MakeObject<com::ConnectionPoint>(Derived::EventsIid())) {}

  virtual com::HRESULT Put(com::DISPID id, const com::Variant& value) = 0;
  virtual com::Variant Get(com::DISPID id) const = 0;

  // Just before the window is made, and just after it is gone.
  virtual void OnWindowCreating() {}
  virtual void OnWindowDestroyed() {}

  // The derived control's destructor calls this: the base's cannot reach the hooks.
  void DestroyEmbeddedWindow() {
    if (QWidget* window = std::exchange(embedded_window_, nullptr)) {
      window_maker_.destroy(window);
      OnWindowDestroyed();
    }
  }
  // A window that goes by itself (its parent takes it along) is no longer ours to destroy.
  void ForgetEmbeddedWindow() {
    if (std::exchange(embedded_window_, nullptr)) OnWindowDestroyed();
  }

  com::ComPtr<IControlSite> site_;

 private:
  com::IUnknown& Self() { return *static_cast<Interface*>(this); }

  bool Knows(com::DISPID id) const {
    for (const DispatchName& name : table_) {
      if (name.id == id) return true;
    }
    return false;
  }

  const std::span<const DispatchName> table_;
  const com::DISPID color_member_;
  com::ComPtr<com::ConnectionPoint> events_;
  com::ObjectSafetyOptions safety_;
  std::uint32_t cx_ = 0;
  std::uint32_t cy_ = 0;
  static inline ControlWindowMaker<Derived> window_maker_;
  // Made by Activate; owned.
  QWidget* embedded_window_ = nullptr;
  ModuleReference module_;
};

}  // namespace Sendora
