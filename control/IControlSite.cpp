/*
 * Gives each of the three interfaces its fixed identifier, parsed from its literal into a
 * function-local static on the first call and then returned by reference.
 */
#include "control/IControlSite.h"

namespace Sendora {

const com::Guid& IControlSite::Iid() {
  static const com::Guid iid = com::ParseGuidLiteral("{1D7A5F03-C84E-4B29-96E1-3A0F52B7C8D4}");
  return iid;
}

const com::Guid& IEmbeddedControl::Iid() {
  static const com::Guid iid = com::ParseGuidLiteral("{E26B09D4-7F31-4A85-B0C3-5D8E14A69F27}");
  return iid;
}

const com::Guid& ICallPreview::Iid() {
  static const com::Guid iid = com::ParseGuidLiteral("{6C3E8A15-29D4-4F70-8B1A-E47D05C9326B}");
  return iid;
}

}  // namespace Sendora
