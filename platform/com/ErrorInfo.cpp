/*
 * Keeps one error record per thread in a thread-local optional.
 */
#include "platform/com/ErrorInfo.h"

namespace com {
namespace {

thread_local std::optional<ErrorRecord> t_record;

}  // namespace

void SetErrorInfo(ErrorRecord record) {
  t_record = std::move(record);
}

std::optional<ErrorRecord> TakeErrorInfo() {
  std::optional<ErrorRecord> record = std::move(t_record);
  // Moving from an optional leaves it engaged, so it is reset explicitly.
  t_record.reset();
  return record;
}

}  // namespace com
