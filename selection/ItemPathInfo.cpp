/*
 * Builds folder locations from an item list, or from display names resolved to one; the stored
 * names are read back from the item list, not taken from the caller.
 */
#include "selection/ItemPathInfo.h"

#include "platform/shell/PidlWrapper.h"

namespace selection {

ItemPathInfo ItemPathInfo::FromPidl(const shell::Pidl& pidl) {
  return ItemPathInfo(pidl, shell::PidlWrapper::GetDisplayNames(pidl));
}

std::optional<ItemPathInfo> ItemPathInfo::FromDisplayNames(
    const std::vector<std::u16string>& names) {
  const std::optional<shell::Pidl> pidl = shell::PidlWrapper::ResolveDisplayNamePath(names);
  if (!pidl) return std::nullopt;
  return FromPidl(*pidl);
}

std::vector<std::uint8_t> ItemPathInfo::DisplayNamePathBytes() const {
  return shell::PidlWrapper::EncodeDisplayNamePath(names_);
}

std::optional<ItemPathInfo> ItemPathInfo::Parent() const {
  const std::optional<shell::Pidl> parent = pidl_.Parent();
  // Also nullopt when fewer than two names remain; otherwise the last name is dropped to match the
  // parent list.
  if (!parent || names_.size() < 2) return std::nullopt;
  std::vector<std::u16string> names = names_;
  names.pop_back();
  return ItemPathInfo(*parent, std::move(names));
}

}  // namespace selection
