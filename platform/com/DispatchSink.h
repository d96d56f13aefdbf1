#pragma once

#include <functional>

#include "platform/com/Dispatch.h"

namespace com {

// An event sink that hands every call to a function: what a host or a page script connects
// to a control's connection point.
class DispatchSink final : public Object<IDispatch> {
 public:
  using Handler = std::function<HRESULT(DISPID id, std::span<Variant> args, Variant* result)>;

  explicit DispatchSink(Handler handler) : handler_(std::move(handler)) {}

  HRESULT GetIDsOfNames(std::span<const std::u16string_view> names, std::span<DISPID> ids) override;
  HRESULT Invoke(DISPID id, std::uint16_t flags, std::span<Variant> args, Variant* result,
                 ExceptionInfo* exception) override;

 private:
  Handler handler_;
};

}  // namespace com
