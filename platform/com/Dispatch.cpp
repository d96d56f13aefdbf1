/*
 * Supplies the interface identifiers of IDispatch and IMemberList. Each is parsed from its literal
 * once, on the first call, and then returned by reference.
 */
#include "platform/com/Dispatch.h"

#include "platform/com/MemberList.h"

namespace com {

const Guid& IDispatch::Iid() {
  static const Guid iid = ParseGuidLiteral("{00020400-0000-0000-C000-000000000046}");
  return iid;
}

const Guid& IMemberList::Iid() {
  static const Guid iid = ParseGuidLiteral("{9B1E4C27-63D0-4F8A-A5B2-7C04E19D3F86}");
  return iid;
}

}  // namespace com
