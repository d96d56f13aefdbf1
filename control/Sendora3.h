#pragma once

#include <cstdint>

#include "control/ISendora3.h"
#include "control/PropertyRecord.h"
#include "platform/com/PropertyBag.h"
#include "platform/com/PropertyBagStream.h"

namespace Sendora {

// The main control object: its property record, reachable through typed operations, by
// DISPID and by name, and loaded from the page's parameters.
class Sendora3 final
    : public com::Object<ISendora3, com::IPersistPropertyBag, com::IPersistStream> {
 public:
  struct Extent {
    std::uint32_t cx = 0;
    std::uint32_t cy = 0;
  };

  Sendora3() = default;

  // ISendora3
  com::HRESULT GetText(PropertyId id, com::Bstr* value) override;
  com::HRESULT PutText(PropertyId id, const com::Bstr& value) override;
  com::HRESULT GetInteger(PropertyId id, std::int32_t* value) override;
  com::HRESULT PutInteger(PropertyId id, std::int32_t value) override;
  com::HRESULT GetBoolean(PropertyId id, com::VariantBool* value) override;
  com::HRESULT PutBoolean(PropertyId id, com::VariantBool value) override;

  // IDispatch
  com::HRESULT GetIDsOfNames(std::span<const std::u16string_view> names,
                             std::span<com::DISPID> ids) override;
  com::HRESULT Invoke(com::DISPID id, std::uint16_t flags, std::span<com::Variant> args,
                      com::Variant* result, com::ExceptionInfo* exception) override;

  // IPersistPropertyBag: parameters are applied in their fixed order through each
  // property's put; a value that does not convert to the property's type is skipped.
  com::HRESULT InitNew() override { return com::S_OK; }
  com::HRESULT Load(const com::PropertyBag& bag) override;
  com::HRESULT Save(com::PropertyBag& bag) override;

  // IPersistStream: the same entries as the property bag. A stream that does not hold
  // them changes nothing.
  com::HRESULT Load(com::IStream& stream) override;
  com::HRESULT Save(com::IStream& stream) override;

  // What the rest of the program reads settings from.
  PropertyRecord& Properties() { return properties_; }
  const PropertyRecord& Properties() const { return properties_; }
  Extent ControlExtent() const { return extent_; }

 private:
  PropertyRecord properties_;
  Extent extent_;
};

}  // namespace Sendora
