#pragma once

#include "platform/com/Unknown.h"

namespace com {

// Makes instances of one class.
class IClassFactory : public IUnknown {
 public:
  using Base = IUnknown;
  static const Guid& Iid();

  // An outer object (aggregation) is not supported: CLASS_E_NOAGGREGATION.
  virtual HRESULT CreateInstance(IUnknown* outer, const Guid& iid, void** object) = 0;
  virtual HRESULT LockServer(bool lock) = 0;

 protected:
  ~IClassFactory() = default;
};

}  // namespace com
