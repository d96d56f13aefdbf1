#pragma once

#include <string>
#include <string_view>

#include "platform/com/PropertyBag.h"

namespace sendora_cli {

// Adds one "--set NAME=VALUE" pair to the page parameters, under the property's own name.
// Returns false with `error` set for a malformed pair, an unknown or unsettable property.
bool AddPageParameter(std::string_view pair, com::PropertyBag& parameters, std::string& error);

}  // namespace sendora_cli
