/*
 * Keeps the sinks of one event interface as cookie and IDispatch pairs guarded by a mutex. Advise
 * appends, Unadvise removes by cookie, and Sinks copies counted references so events can be fired
 * outside the lock.
 */
#include "platform/com/ConnectionPoint.h"

#include <algorithm>

namespace com {

const Guid& IConnectionPoint::Iid() {
  static const Guid iid = ParseGuidLiteral("{B196B286-BAB4-101A-B69C-00AA00341D07}");
  return iid;
}

const Guid& IConnectionPointContainer::Iid() {
  static const Guid iid = ParseGuidLiteral("{B196B284-BAB4-101A-B69C-00AA00341D07}");
  return iid;
}

HRESULT ConnectionPoint::GetConnectionInterface(Guid* iid) {
  if (!iid) return E_POINTER;
  *iid = event_iid_;
  return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, std::uint32_t* cookie) {
  // The cookie is zeroed first, so the caller sees 0 on every failure after this point.
  if (!cookie) return E_POINTER;
  *cookie = 0;
  if (!sink) return E_POINTER;
  void* out = nullptr;
  // The event interface is tried first and IDispatch second. Whichever answers, its pointer is
  // held as an IDispatch.
  if (Failed(sink->QueryInterface(event_iid_, &out)) || !out) {
    out = nullptr;
    if (Failed(sink->QueryInterface(IDispatch::Iid(), &out)) || !out) {
      return CONNECT_E_CANNOTCONNECT;
    }
  }
  auto dispatch = ComPtr<IDispatch>::Adopt(static_cast<IDispatch*>(out));
  std::lock_guard lock(mutex_);
  *cookie = next_cookie_++;
  connections_.push_back({*cookie, std::move(dispatch)});
  return S_OK;
}

HRESULT ConnectionPoint::Unadvise(std::uint32_t cookie) {
  // Declared before the lock guard, so it is destroyed after the mutex is released and the sink's
  // reference is dropped outside the lock.
  ComPtr<IDispatch> released;
  std::lock_guard lock(mutex_);
  const auto found = std::find_if(connections_.begin(), connections_.end(),
                                  [cookie](const Connection& c) { return c.cookie == cookie; });
  if (found == connections_.end()) return CONNECT_E_NOCONNECTION;
  released = std::move(found->sink);
  connections_.erase(found);
  return S_OK;
}

std::vector<ComPtr<IDispatch>> ConnectionPoint::Sinks() const {
  std::lock_guard lock(mutex_);
  std::vector<ComPtr<IDispatch>> sinks;
  sinks.reserve(connections_.size());
  for (const auto& connection : connections_) sinks.push_back(connection.sink);
  return sinks;
}

std::size_t ConnectionPoint::Count() const {
  std::lock_guard lock(mutex_);
  return connections_.size();
}

}  // namespace com
