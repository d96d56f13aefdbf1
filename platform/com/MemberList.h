#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/Dispatch.h"

namespace com {

enum class MemberKind : std::uint8_t {
  Property,          // get and put
  ReadOnlyProperty,  // get only (a put is accepted where the object says so, and ignored)
  Method,
  Event,  // of the object's event interface; `arguments` is the number it carries
};

// One member of a dispatch interface, as a type library describes it to a script engine.
struct MemberDescription {
  std::u16string name;
  DISPID id = DISPID_UNKNOWN;
  MemberKind kind = MemberKind::Property;
  // Arguments of a method, or the index arguments of a parameterised property.
  std::uint16_t arguments = 0;
};

// What a script host reads to know which names of an object are properties and which are
// methods before it calls any of them: the part of type information it needs. Answered by
// scriptable objects and by the class objects of their classes.
class IMemberList : public IUnknown {
 public:
  using Base = IUnknown;
  static const Guid& Iid();

  virtual HRESULT GetMembers(std::vector<MemberDescription>* members) = 0;

 protected:
  ~IMemberList() = default;
};

}  // namespace com
