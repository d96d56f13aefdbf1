#pragma once

#include <span>
#include <string_view>

#include "platform/com/Dispatch.h"

namespace Sendora {

struct DispatchName {
  std::u16string_view name;
  com::DISPID id;
};

// GetIDsOfNames over a fixed table of members without named arguments.
com::HRESULT LookUpDispatchNames(std::span<const DispatchName> table,
                                 std::span<const std::u16string_view> names,
                                 std::span<com::DISPID> ids);

}  // namespace Sendora
