#pragma once

#include <string>

#include "platform/com/HResult.h"
#include "upload/UploadSettings.h"

namespace upload {

// The text shown to the visitor for a failed request's result code. Some codes always
// give one of `texts`; the others give a fixed English text when `showDebugWindow` is on
// and the unexpected-error text when it is off. Placeholders are left for the caller.
std::u16string GetUploadErrorText(com::HRESULT code, bool showDebugWindow,
                                  const FailureTexts& texts);

}  // namespace upload
