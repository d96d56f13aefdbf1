/*
 * Supplies IParentLink's identifier, parsed once on first call.
 */
#include "control/IParentLink.h"

namespace Sendora {

const com::Guid& IParentLink::Iid() {
  static const com::Guid iid = com::ParseGuidLiteral("{3B9D0E61-C7A2-4E58-8F14-6A2D95B0C7E3}");
  return iid;
}

}  // namespace Sendora
