#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/HResult.h"

namespace net {

// What a Request reports, in this order, on the thread that runs Request::Post.
class RequestEvents {
 public:
  // The request is about to connect.
  virtual void OnStart() {}
  // Header lines ("Name: value", no line ends) to add to the request.
  virtual std::vector<std::string> OnBeginningTransaction() { return {}; }
  // Bytes of the body sent so far and received so far; the total is the body size.
  virtual void OnProgress(std::uint64_t sent, std::uint64_t total) {}
  // The final response's status and its header block (status line included).
  virtual void OnResponse(std::int32_t statusCode, std::string_view headers) {}
  // A chunk of the response body. Returning false ends the request as failed.
  virtual bool OnDataAvailable(std::span<const char> data) { return true; }
  // The request has ended: S_OK when a response was read to its end (whatever its
  // status), E_ABORT after Abort or an expired inactivity time-out, else an INET_E_ code.
  virtual void OnStop(com::HRESULT result) {}

 protected:
  ~RequestEvents() = default;
};

}  // namespace net
