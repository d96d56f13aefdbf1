#pragma once

#include <optional>
#include <string>

#include "platform/com/Guid.h"

namespace com {

// The automation error record of the calling thread: what failed, where, in which interface.
struct ErrorRecord {
  std::u16string source;
  std::u16string description;
  Guid iid;
};

// Replaces the thread's record, as SetErrorInfo does.
void SetErrorInfo(ErrorRecord record);
// Takes the thread's record and clears it, as GetErrorInfo does; empty when there is none.
std::optional<ErrorRecord> TakeErrorInfo();

}  // namespace com
