#include "platform/com/ObjectSafety.h"

namespace com {

const Guid& IObjectSafety::Iid() {
  static const Guid iid = ParseGuidLiteral("{CB5BDC81-93C1-11CF-8F20-00805F2CD064}");
  return iid;
}

}  // namespace com
