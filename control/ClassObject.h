#pragma once

#include "control/ClassTable.h"
#include "control/ModuleReference.h"
#include "platform/com/ClassFactory.h"

namespace Sendora {

// The class factory of one class of the module.
class ClassObject final : public com::Object<com::IClassFactory, com::IMemberList> {
 public:
  explicit ClassObject(const ClassInfo& info) : info_(info) {}

  com::HRESULT CreateInstance(com::IUnknown* outer, const com::Guid& iid, void** object) override;
  com::HRESULT LockServer(bool lock) override;
  // What an instance will offer script, before any instance exists.
  com::HRESULT GetMembers(std::vector<com::MemberDescription>* members) override;

 private:
  const ClassInfo& info_;
  ModuleReference module_;
};

}  // namespace Sendora
