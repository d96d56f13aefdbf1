#pragma once

#include <cstdint>
#include <string>

#include "platform/net/RequestEvents.h"

namespace upload {

class UploadCallback;

// Follows one request for the transport: supplies its headers, collects the status,
// headers and body of the answer, and reports the outcome to the session's callback.
class UploadBindCallback final : public net::RequestEvents {
 public:
  struct Headers {
    std::string boundary;
    std::string accept;
    std::string referer;
  };

  UploadBindCallback(Headers headers, UploadCallback* callback)
      : headers_(std::move(headers)), callback_(callback) {}

  // The transport's outcome for the request's result: 0 after status 200, else the
  // code reported to OnError. Called once after Request::Post.
  com::HRESULT Complete(com::HRESULT requestResult, bool timedOut);

  std::int32_t StatusCode() const { return status_code_; }
  const std::u16string& ResponseHeaders() const { return response_headers_; }
  const std::u16string& ResponseBody() const { return response_body_; }

  std::vector<std::string> OnBeginningTransaction() override;
  void OnResponse(std::int32_t statusCode, std::string_view headers) override;
  // Keeps at most kMaxAnswerBytes of the body; past that the request ends as failed.
  bool OnDataAvailable(std::span<const char> data) override;

  static constexpr std::size_t kMaxAnswerBytes = 16 << 20;

 private:
  Headers headers_;
  UploadCallback* callback_;
  std::int32_t status_code_ = 0;
  std::u16string response_headers_;
  std::string body_bytes_;
  std::u16string response_body_;
  bool data_received_ = false;
};

}  // namespace upload
