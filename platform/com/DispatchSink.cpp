/*
 * A sink that knows no names and forwards each Invoke to its handler.
 */
#include "platform/com/DispatchSink.h"

namespace com {

HRESULT DispatchSink::GetIDsOfNames(std::span<const std::u16string_view> names,
                                    std::span<DISPID> ids) {
  // Every id is set to DISPID_UNKNOWN; an empty list of names succeeds.
  for (DISPID& id : ids) id = DISPID_UNKNOWN;
  return names.empty() ? S_OK : DISP_E_UNKNOWNNAME;
}

HRESULT DispatchSink::Invoke(DISPID id, std::uint16_t, std::span<Variant> args, Variant* result,
                             ExceptionInfo*) {
  // Flags and exception info are ignored; without a handler the call succeeds doing nothing.
  return handler_ ? handler_(id, args, result) : S_OK;
}

}  // namespace com
