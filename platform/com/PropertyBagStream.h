#pragma once

#include "platform/com/PropertyBag.h"
#include "platform/com/Stream.h"

namespace com {

// A property bag written to a stream, for objects that are saved to and loaded from a
// stream instead of a bag: the same entries, in order, each with its variant type.
// Empty, null, number, boolean and string values are kept; interfaces are not.
HRESULT SavePropertyBag(const PropertyBag& bag, IStream& stream);
// Reads what SavePropertyBag wrote from the stream's position into `bag`. Data that is
// truncated, too large or of another format is STG_E_READFAULT or STG_E_INVALIDHANDLE
// and leaves `bag` unchanged.
HRESULT LoadPropertyBag(IStream& stream, PropertyBag& bag);

// An object that can be saved to, and loaded from, a stream.
class IPersistStream : public IUnknown {
 public:
  using Base = IUnknown;
  static const Guid& Iid();

  virtual HRESULT Load(IStream& stream) = 0;
  virtual HRESULT Save(IStream& stream) = 0;

 protected:
  ~IPersistStream() = default;
};

}  // namespace com
