/*
 * Supplies the identifiers of the two navigator-link interfaces, each parsed once into a
 * function-local static and returned by reference.
 */
#include "control/INavigatorLink.h"

namespace Sendora {

const com::Guid& IAdditionalFolderNavigator::Iid() {
  static const com::Guid iid = com::ParseGuidLiteral("{5C0E8A27-91D4-4F6B-A3E2-7B48D1C60F95}");
  return iid;
}

const com::Guid& IFolderNavigatorHost::Iid() {
  static const com::Guid iid = com::ParseGuidLiteral("{A47F2B90-3E15-4C8D-9F61-C2D05E8B7A34}");
  return iid;
}

}  // namespace Sendora
