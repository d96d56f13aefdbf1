/*
 * Looks up names and lists members over a fixed DispatchName table, for the companion controls'
 * GetIDsOfNames and GetMembers.
 */
#include "control/DispatchNames.h"

#include "control/TextCase.h"

namespace Sendora {

com::HRESULT LookUpDispatchNames(std::span<const DispatchName> table,
                                 std::span<const std::u16string_view> names,
                                 std::span<com::DISPID> ids) {
  if (names.size() != ids.size()) return com::E_INVALIDARG;
  if (names.empty()) return com::S_OK;
  com::HRESULT hr = com::DISP_E_UNKNOWNNAME;
  // Only names[0], the member itself, is looked up; the first table entry equal to it with ASCII
  // case folded wins.
  ids[0] = com::DISPID_UNKNOWN;
  for (const auto& entry : table) {
    if (EqualsIgnoringAsciiCase(entry.name, names[0])) {
      ids[0] = entry.id;
      hr = com::S_OK;
      break;
    }
  }
  // Named arguments are never known: names {"Color", "x"} give ids {the colour's id,
  // DISPID_UNKNOWN} and DISP_E_UNKNOWNNAME, even though the member matched.
  for (std::size_t i = 1; i < names.size(); ++i) {
    ids[i] = com::DISPID_UNKNOWN;
    hr = com::DISP_E_UNKNOWNNAME;
  }
  return hr;
}

com::HRESULT DescribeDispatchNames(std::span<const DispatchName> table,
                                   std::vector<com::MemberDescription>* members) {
  if (!members) return com::E_POINTER;
  // Cleared first, so the list holds exactly the table's entries, in table order.
  members->clear();
  for (const auto& entry : table) {
    members->push_back({std::u16string(entry.name), entry.id, entry.kind, entry.arguments});
  }
  return com::S_OK;
}

}  // namespace Sendora
