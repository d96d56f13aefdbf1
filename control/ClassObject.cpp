/*
 * Creates instances of one registered class through its ClassInfo entry, adds and drops server
 * locks on the module-wide reference count, and lists the class's script members with no instance
 * needed.
 */
#include "control/ClassObject.h"

namespace Sendora {

com::HRESULT ClassObject::CreateInstance(com::IUnknown* outer, const com::Guid& iid,
                                         void** object) {
  // The out pointer is cleared before any other check, so every later failure leaves it null.
  if (!object) return com::E_POINTER;
  *object = nullptr;
  if (outer) return com::CLASS_E_NOAGGREGATION;
  if (!info_.create) return com::CLASS_E_CLASSNOTAVAILABLE;
  return info_.create(iid, object);
}

com::HRESULT ClassObject::LockServer(bool lock) {
  if (lock) {
    // Each LockServer(true) needs a matching LockServer(false) to bring the shared count back.
    ++ModuleReference::Count();
  } else {
    --ModuleReference::Count();
  }
  return com::S_OK;
}

com::HRESULT ClassObject::GetMembers(std::vector<com::MemberDescription>* members) {
  if (!members) return com::E_POINTER;
  if (!info_.members) return com::E_NOTIMPL;
  *members = info_.members();
  return com::S_OK;
}

}  // namespace Sendora
