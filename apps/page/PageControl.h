#pragma once

#include <QRectF>
#include <QString>
#include <map>

#include "apps/page/ControlSite.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/DispatchSink.h"
#include "platform/com/MemberList.h"
#include "platform/com/PropertyBag.h"

namespace page {

// One control of a page, made from its <object> tag: the object, its site, the host's event
// sink connected to it, and the element's place on the page.
class PageControl final {
 public:
  using EventHandler =
      std::function<com::HRESULT(const PageControl& control, const QString& event,
                                 std::span<com::Variant> args, com::Variant* result)>;

  PageControl(int handle, QString name, com::ComPtr<com::IDispatch> object,
              com::ComPtr<ControlSite> site);
  ~PageControl();
  PageControl(const PageControl&) = delete;
  PageControl& operator=(const PageControl&) = delete;

  // Loads the tag's parameters, connects `onEvent` to the control's events and activates it.
  com::HRESULT Start(const com::PropertyBag& parameters, EventHandler onEvent);

  int Handle() const { return handle_; }
  const QString& Name() const { return name_; }
  const com::ComPtr<com::IDispatch>& Object() const { return object_; }

  // The element's rectangle in CSS pixels of the viewport, and whether it is shown; the
  // control's window follows it, in the view's pixels (CSS pixels times the zoom factor).
  // `viewport` is the size of the area the page's content shows in (CSS pixels, scroll bars
  // left out; negative when unknown): the window shows only inside it.
  void SetPlace(const QRectF& place, bool shown, double zoom, const QSizeF& viewport);
  // Puts the window back on top of the page (after the engine made new widgets of its own).
  void Raise();
  // The control's window; null when it has none.
  QWidget* Window() const;
  const QRectF& Place() const { return place_; }
  bool Shown() const { return shown_; }

 private:
  const int handle_;
  const QString name_;
  com::ComPtr<com::IDispatch> object_;
  com::ComPtr<ControlSite> site_;
  com::ComPtr<com::IConnectionPoint> point_;
  std::uint32_t sink_cookie_ = 0;
  std::map<com::DISPID, QString> event_names_;
  QRectF place_;
  bool shown_ = false;
};

}  // namespace page
