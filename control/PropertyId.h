#pragma once

#include <cstdint>

namespace Sendora {

// The properties of the control by their dispatch identifiers, listed in slot order.
enum class PropertyId : std::int32_t {
  None = 0,
#define SENDORA_PROPERTY(name, dispid, row) name = dispid,
#include "control/PropertyList.def"
};

}  // namespace Sendora
