/*
 * Wraps one control object. Construction gives it its site, and Start loads the parameters, maps
 * event ids to names from the member list, connects a DispatchSink that forwards named events to
 * the handler, and activates the control. SetPlace turns the element's CSS rectangle into the
 * window's geometry and mask. Destruction disconnects the sink and clears the site.
 */
#include "apps/page/PageControl.h"

#include <QRegion>
#include <QWidget>
#include <cmath>

#include "platform/com/PropertyBag.h"

namespace page {

PageControl::PageControl(int handle, QString name, com::ComPtr<com::IDispatch> object,
                         com::ComPtr<ControlSite> site)
    : handle_(handle), name_(std::move(name)), object_(std::move(object)), site_(std::move(site)) {
  // The site comes first, so that loading can already reach the page.
  if (auto embedded = object_.As<Sendora::IEmbeddedControl>()) embedded->SetSite(site_.Get());
}

PageControl::~PageControl() {
  // Only a sink that Advise accepted is disconnected; the sink's lambda captures this, so it must
  // stop before the object goes.
  if (point_ && sink_cookie_) point_->Unadvise(sink_cookie_);
  if (auto embedded = object_.As<Sendora::IEmbeddedControl>()) embedded->SetSite(nullptr);
  // The control may keep the site after this; detaching makes its later calls find no document.
  site_->Detach();
}

com::HRESULT PageControl::Start(const com::PropertyBag& parameters, EventHandler onEvent) {
  if (auto persist = object_.As<com::IPersistPropertyBag>()) {
    // A failed load returns before any event is connected or the control is activated.
    if (const com::HRESULT hr = persist->Load(parameters); com::Failed(hr)) return hr;
  }
  if (auto members = object_.As<com::IMemberList>()) {
    std::vector<com::MemberDescription> list;
    // Without a member list no event name is known, so the sink answers every event with
    // DISP_E_MEMBERNOTFOUND.
    if (com::Succeeded(members->GetMembers(&list))) {
      for (const auto& member : list) {
        if (member.kind == com::MemberKind::Event) {
          event_names_[member.id] = QString::fromStdU16String(member.name);
        }
      }
    }
  }
  auto embedded = object_.As<Sendora::IEmbeddedControl>();
  com::Guid events;
  auto container = object_.As<com::IConnectionPointContainer>();
  // The sink is connected only when the control is embedded, names an event interface and has a
  // connection point for it.
  if (embedded && container && com::Succeeded(embedded->GetEventInterface(&events))) {
    com::IConnectionPoint* point = nullptr;
    if (com::Succeeded(container->FindConnectionPoint(events, &point)) && point) {
      point_ = com::ComPtr<com::IConnectionPoint>::Adopt(point);
      auto sink = com::MakeObject<com::DispatchSink>(
          [this, onEvent](com::DISPID id, std::span<com::Variant> args, com::Variant* result) {
            const auto name = event_names_.find(id);
            if (name == event_names_.end()) return com::DISP_E_MEMBERNOTFOUND;
            return onEvent(*this, name->second, args, result);
          });
      point_->Advise(sink.Get(), &sink_cookie_);
    }
  }
  // A control that is not embedded needs no activation and counts as started.
  return embedded ? embedded->Activate() : com::S_OK;
}

QWidget* PageControl::Window() const {
  auto embedded = object_.As<Sendora::IEmbeddedControl>();
  return embedded ? embedded->GetWindow() : nullptr;
}

void PageControl::SetPlace(const QRectF& place, bool shown, double zoom, const QSizeF& viewport) {
  place_ = place;
  shown_ = shown;
  QWidget* window = Window();
  if (!window) return;
  // Each edge is rounded on its own, and the width and height are differences of rounded edges: at
  // zoom 1.5, left 10.3 gives 15 and right 110.3 gives 165, so the width is 150.
  const auto pixel = [zoom](double css) { return static_cast<int>(std::lround(css * zoom)); };
  const int left = pixel(place.left());
  const int top = pixel(place.top());
  const QRect pixels(left, top, pixel(place.right()) - left, pixel(place.bottom()) - top);
  window->setGeometry(pixels);
  // The page's scroll bars stay the page's: the window is cut to the area the content shows
  // in (a narrow or zoomed page puts part of the element under them).
  QRect visible = pixels;
  if (viewport.width() >= 0 && viewport.height() >= 0) {
    // For example, a 100 by 80 CSS viewport at zoom 1.5 clips to 150 by 120 view pixels; a
    // negative size leaves the window unclipped.
    visible &= QRect(0, 0, pixel(viewport.width()), pixel(viewport.height()));
  }
  if (visible == pixels) {
    window->clearMask();
  } else if (!visible.isEmpty()) {
    // The mask is in the window's own coordinates, hence the shift by its top-left corner.
    window->setMask(QRegion(visible.translated(-pixels.topLeft())));
  }
  // A window wholly outside the viewport keeps its previous mask but is hidden.
  window->setVisible(shown && !visible.isEmpty());
  window->raise();
}

void PageControl::Raise() {
  if (QWidget* window = Window()) window->raise();
}

}  // namespace page
