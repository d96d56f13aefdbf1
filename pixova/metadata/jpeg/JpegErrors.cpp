#include "pixova/metadata/jpeg/JpegErrors.h"

#include <jerror.h>

#include <cstdlib>

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"

namespace Pixova {
namespace {

[[noreturn]] void Jump(j_common_ptr info) {
  JpegErrors& errors = JpegErrors::Of(info);
  // A libjpeg call outside JpegCall has nowhere to go back to.
  if (!errors.target) std::abort();
  std::longjmp(*errors.target, 1);
}

void ErrorExit(j_common_ptr info) {
  JpegErrors& errors = JpegErrors::Of(info);
  if (!errors.pending) {
    // Memory that libjpeg could not get says nothing about the data, whatever the caller
    // makes of the data's own errors.
    if (info->err->msg_code == JERR_OUT_OF_MEMORY) {
      errors.pending = Recorded(MemoryException());
    } else if (errors.make_failure) {
      errors.pending = errors.make_failure(info);
    }
  }
  Jump(info);
}

void OutputMessage(j_common_ptr info) {
  JpegErrors& errors = JpegErrors::Of(info);
  if (!errors.strict) return;
  if (!errors.pending) errors.pending = Recorded(MediaCorruptedException());
  Jump(info);
}

}  // namespace

void JpegErrors::Install(j_common_ptr info, FailureMaker failure, bool strictWarnings) {
  info->err = jpeg_std_error(&manager);
  manager.error_exit = &ErrorExit;
  manager.output_message = &OutputMessage;
  make_failure = failure;
  strict = strictWarnings;
}

void JpegErrors::RaisePending(j_common_ptr info) {
  JpegErrors& errors = Of(info);
  std::exception_ptr pending = std::move(errors.pending);
  errors.pending = nullptr;
  if (pending) std::rethrow_exception(pending);
  Raise(UnexpectedException());
}

void LeaveJpegLib(j_common_ptr info, std::exception_ptr failure) {
  JpegErrors& errors = JpegErrors::Of(info);
  if (!errors.pending) errors.pending = std::move(failure);
  Jump(info);
}

}  // namespace Pixova
