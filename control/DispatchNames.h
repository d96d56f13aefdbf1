#pragma once

#include <span>
#include <string_view>

#include "platform/com/MemberList.h"

namespace Sendora {

struct DispatchName {
  std::u16string_view name;
  com::DISPID id;
  com::MemberKind kind = com::MemberKind::Property;
  std::uint16_t arguments = 0;
};

// GetIDsOfNames over a fixed table of members without named arguments.
com::HRESULT LookUpDispatchNames(std::span<const DispatchName> table,
                                 std::span<const std::u16string_view> names,
                                 std::span<com::DISPID> ids);

// The table as a script host reads it.
com::HRESULT DescribeDispatchNames(std::span<const DispatchName> table,
                                   std::vector<com::MemberDescription>* members);

}  // namespace Sendora
