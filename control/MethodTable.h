#pragma once

#include <span>
#include <string_view>

#include "platform/com/Dispatch.h"

namespace Sendora {

enum class MethodId : com::DISPID {
  Stop = 601,
  SelectAll = 602,
  DeselectAll = 603,
  Send = 604,
  Refresh = 605,
  GoToFolder = 606,
  CanGoToFolder = 607,
  GoToParentFolder = 608,
  GoToPreviousFolder = 609,
  AddFiles = 610,
  AddFolders = 611,
  AddField = 612,
  SendItem = 613,
};

struct MethodInfo {
  std::u16string_view name;
  MethodId id;
  // Arguments the method takes.
  std::size_t arguments = 0;
};

std::span<const MethodInfo> MethodTable();
// By DISPID; null for another number.
const MethodInfo* FindMethod(com::DISPID id);
// By name without regard to ASCII letter case.
const MethodInfo* FindMethod(std::u16string_view name);

}  // namespace Sendora
