/*
 * Defines the object-safety interface id and the bookkeeping a control uses to answer it. Whether
 * an interface is covered is asked of the control itself each time, and only the enabled bits are
 * stored.
 */
#include "platform/com/ObjectSafety.h"

namespace com {

const Guid& IObjectSafety::Iid() {
  static const Guid iid = ParseGuidLiteral("{CB5BDC81-93C1-11CF-8F20-00805F2CD064}");
  return iid;
}

namespace {

constexpr std::uint32_t kSupported =
    INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA;

// Whether `object` answers `iid`; the failure of QueryInterface otherwise.
HRESULT Answers(IUnknown& object, const Guid& iid) {
  void* answered = nullptr;
  const HRESULT hr = object.QueryInterface(iid, &answered);
  if (Failed(hr)) return hr;
  // QueryInterface added a reference; it is released at once because only the answer is needed.
  static_cast<IUnknown*>(answered)->Release();
  return S_OK;
}

}  // namespace

HRESULT ObjectSafetyOptions::Get(IUnknown& object, const Guid& iid, std::uint32_t* supported,
                                 std::uint32_t* enabled) const {
  if (!supported || !enabled) return E_POINTER;
  *supported = 0;
  *enabled = 0;
  if (const HRESULT hr = Answers(object, iid); Failed(hr)) return hr;
  *supported = kSupported;
  *enabled = enabled_;
  return S_OK;
}

HRESULT ObjectSafetyOptions::Set(IUnknown& object, const Guid& iid, std::uint32_t mask,
                                 std::uint32_t options) {
  // The interface is checked before the mask, so an unknown interface gives E_NOINTERFACE even
  // with a bad mask.
  if (Failed(Answers(object, iid))) return E_NOINTERFACE;
  if (mask & ~kSupported) return E_FAIL;
  // Masked bits take their values from options and the rest keep theirs: enabled 1, mask 2 and
  // options 2 give 3.
  enabled_ = (mask & options) | (~mask & enabled_);
  return S_OK;
}

}  // namespace com
