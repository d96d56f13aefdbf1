/*
 * Parses the IClassFactory identifier once, on first call, and returns it.
 */
#include "platform/com/ClassFactory.h"

namespace com {

const Guid& IClassFactory::Iid() {
  static const Guid iid = ParseGuidLiteral("{00000001-0000-0000-C000-000000000046}");
  return iid;
}

}  // namespace com
