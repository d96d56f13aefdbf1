#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/com/HResult.h"

namespace upload {

// Reads one of the control's text properties by name, e.g. "MessageUnexpectedErrorText".
using TextPropertyReader = std::function<std::u16string(std::u16string_view propertyName)>;

// The text shown to the visitor for a failed request's result code. Some codes always
// name a text property; the others give a fixed English text when `showDebugWindow` is on
// and MessageUnexpectedErrorText when it is off. Placeholders are left for the caller.
std::u16string GetUploadErrorText(com::HRESULT code, bool showDebugWindow,
                                  const TextPropertyReader& readText);

}  // namespace upload
