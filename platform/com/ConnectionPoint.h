#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/com/Dispatch.h"

namespace com {

// One outgoing interface of an object: the sinks connected to it.
class IConnectionPoint : public IUnknown {
 public:
  using Base = IUnknown;
  static const Guid& Iid();

  virtual HRESULT GetConnectionInterface(Guid* iid) = 0;
  // The sink must answer the outgoing interface or IDispatch. The cookie names the connection.
  virtual HRESULT Advise(IUnknown* sink, std::uint32_t* cookie) = 0;
  virtual HRESULT Unadvise(std::uint32_t cookie) = 0;

 protected:
  ~IConnectionPoint() = default;
};

class IConnectionPointContainer : public IUnknown {
 public:
  using Base = IUnknown;
  static const Guid& Iid();

  virtual HRESULT FindConnectionPoint(const Guid& iid, IConnectionPoint** point) = 0;

 protected:
  ~IConnectionPointContainer() = default;
};

// A connection point for a dispatch event interface. Sinks are kept in connection order.
class ConnectionPoint final : public Object<IConnectionPoint> {
 public:
  explicit ConnectionPoint(const Guid& eventIid) : event_iid_(eventIid) {}

  HRESULT GetConnectionInterface(Guid* iid) override;
  HRESULT Advise(IUnknown* sink, std::uint32_t* cookie) override;
  HRESULT Unadvise(std::uint32_t cookie) override;

  // A counted reference to every sink, taken under the lock, so that a handler may connect or
  // disconnect while the event is being fired.
  std::vector<ComPtr<IDispatch>> Sinks() const;
  std::size_t Count() const;

 private:
  struct Connection {
    std::uint32_t cookie;
    ComPtr<IDispatch> sink;
  };

  const Guid event_iid_;
  mutable std::mutex mutex_;
  std::vector<Connection> connections_;
  std::uint32_t next_cookie_ = 1;
};

}  // namespace com
