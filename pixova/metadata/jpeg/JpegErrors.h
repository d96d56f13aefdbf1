#pragma once

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t
#include <exception>
#include <type_traits>

#include <jpeglib.h>

namespace Pixova {

// libjpeg reports an error by calling error_exit, which must not return; it is left by a
// long jump, never by a C++ exception. Every libjpeg call runs through JpegCall, which
// holds the jump target in a frame that owns nothing; the failure is raised as a library
// exception once back in C++. Callbacks of ours that libjpeg calls (source and destination
// managers) keep what they throw and leave through LeaveJpegLib.
struct JpegErrors {
  // The exception a libjpeg error becomes (recorded for the thread, as Raise does).
  using FailureMaker = std::exception_ptr (*)(j_common_ptr info);

  jpeg_error_mgr manager{};  // first, so that libjpeg's err pointer finds the rest
  std::jmp_buf* target = nullptr;
  std::exception_ptr pending;
  FailureMaker make_failure = nullptr;
  // Warnings fail too (the decoder's strict mode).
  bool strict = false;

  // Points `info` at this manager; call before jpeg_create_compress or _decompress.
  void Install(j_common_ptr info, FailureMaker failure, bool strictWarnings = false);

  static JpegErrors& Of(j_common_ptr info) { return *reinterpret_cast<JpegErrors*>(info->err); }
  // Raises the kept exception, or the maker's.
  [[noreturn]] static void RaisePending(j_common_ptr info);
};

// Keeps `failure` and leaves libjpeg through its error exit. Call it outside any catch
// handler: the jump must not skip a handler's end.
[[noreturn]] void LeaveJpegLib(j_common_ptr info, std::exception_ptr failure);

// Runs `call` (one or a few libjpeg calls, nothing with a destructor) and raises libjpeg's
// failure as a library exception.
template <class Call>
auto JpegCall(j_common_ptr info, Call&& call) -> decltype(call()) {
  JpegErrors& errors = JpegErrors::Of(info);
  std::jmp_buf* const outer = errors.target;
  std::jmp_buf here;
  errors.target = &here;
  if (setjmp(here)) {
    errors.target = outer;
    JpegErrors::RaisePending(info);
  }
  if constexpr (std::is_void_v<decltype(call())>) {
    call();
    errors.target = outer;
  } else {
    auto result = call();
    errors.target = outer;
    return result;
  }
}

template <class Info, class Call>
auto JpegCall(Info& info, Call&& call) -> decltype(call()) {
  return JpegCall(reinterpret_cast<j_common_ptr>(&info), std::forward<Call>(call));
}

}  // namespace Pixova
