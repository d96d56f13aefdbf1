/*
 * Parses the root interface's identifier once and returns that shared instance on every call.
 */
#include "platform/com/Unknown.h"

namespace com {

const Guid& IUnknown::Iid() {
  static const Guid iid = ParseGuidLiteral("{00000000-0000-0000-C000-000000000046}");
  return iid;
}

}  // namespace com
