/*
 * Holds the control's script methods in one fixed table of name, DISPID and argument count, and
 * looks entries up by DISPID or by name with a linear scan. MethodTable exposes the whole table;
 * both finders return a pointer into it, which stays valid for the program's life, or null when
 * nothing matches.
 */
#include "control/MethodTable.h"

#include <algorithm>

#include "control/TextCase.h"

namespace Sendora {
namespace {

// Both finders stop at the first match, so the order here matters only if a name or a DISPID is
// repeated.
constexpr MethodInfo kMethods[] = {
    {u"Stop", MethodId::Stop, 0},
    {u"SelectAll", MethodId::SelectAll, 0},
    {u"DeselectAll", MethodId::DeselectAll, 0},
    {u"Send", MethodId::Send, 0},
    {u"Refresh", MethodId::Refresh, 0},
    {u"GoToFolder", MethodId::GoToFolder, 1},
    {u"CanGoToFolder", MethodId::CanGoToFolder, 1},
    {u"GoToParentFolder", MethodId::GoToParentFolder, 0},
    {u"GoToPreviousFolder", MethodId::GoToPreviousFolder, 0},
    {u"AddFiles", MethodId::AddFiles, 0},
    {u"AddFolders", MethodId::AddFolders, 0},
    {u"AddField", MethodId::AddField, 2},
    {u"SendItem", MethodId::SendItem, 1},
};

}  // namespace

std::span<const MethodInfo> MethodTable() {
  return kMethods;
}

const MethodInfo* FindMethod(com::DISPID id) {
  const auto found = std::find_if(std::begin(kMethods), std::end(kMethods), [id](const auto& m) {
    // The enum value is the DISPID itself, so 606 finds GoToFolder.
    return static_cast<com::DISPID>(m.id) == id;
  });
  return found == std::end(kMethods) ? nullptr : &*found;
}

const MethodInfo* FindMethod(std::u16string_view name) {
  const auto found = std::find_if(std::begin(kMethods), std::end(kMethods), [name](const auto& m) {
    // So "gotofolder" and "GOTOFOLDER" both find GoToFolder.
    return EqualsIgnoringAsciiCase(m.name, name);
  });
  return found == std::end(kMethods) ? nullptr : &*found;
}

}  // namespace Sendora
