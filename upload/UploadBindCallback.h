#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/RequestEvents.h"

namespace upload {

class UploadCallback;

// Follows one request for the transport: supplies its headers, collects the status,
// headers and body of the answer, passes logins on to the session, and reports the outcome
// to the session's callback.
class UploadBindCallback final : public net::RequestEvents {
 public:
  struct Headers {
    std::string boundary;
    std::string accept;
    std::string referer;
    std::string idempotencyKey;
  };

  UploadBindCallback(Headers headers, UploadCallback* callback)
      : headers_(std::move(headers)), callback_(callback) {}

  // The transport's outcome for the request's result: 0 after status 200, else the
  // code reported to OnError. Called once after Request::Post. A 200 counts only when the
  // body went out whole: a server that answers early and closes or stops reading never had
  // the files.
  com::HRESULT Complete(com::HRESULT requestResult, bool timedOut, bool bodySentWhole);

  std::int32_t StatusCode() const { return status_code_; }
  const std::u16string& ResponseHeaders() const { return response_headers_; }
  const std::u16string& ResponseBody() const { return response_body_; }
  // Where the final answer came from: the target, or where its redirects led.
  std::string AnswerAddress() const {
    return addresses_.empty() ? std::string() : addresses_.back();
  }

  std::vector<std::string> OnBeginningTransaction(const net::Transaction& next) override;
  void OnResponse(std::int32_t statusCode, std::string_view headers) override;
  std::optional<net::Credentials> OnAuthenticate(const net::AuthChallenge& challenge) override;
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
  // The addresses the request went to, in order; a login's second try adds none.
  std::vector<std::string> addresses_;
  bool data_received_ = false;
};

}  // namespace upload
