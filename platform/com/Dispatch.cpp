#include "platform/com/Dispatch.h"

namespace com {

const Guid& IDispatch::Iid() {
  static const Guid iid = ParseGuidLiteral("{00020400-0000-0000-C000-000000000046}");
  return iid;
}

}  // namespace com
