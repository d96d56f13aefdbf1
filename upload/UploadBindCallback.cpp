#include "upload/UploadBindCallback.h"

#include <algorithm>

#include "platform/com/Unicode.h"
#include "platform/net/NetResult.h"
#include "upload/UploadCallback.h"
#include "upload/UploadResult.h"

namespace upload {

std::vector<std::string> UploadBindCallback::OnBeginningTransaction(const net::Transaction& next) {
  if (addresses_.empty() || addresses_.back() != next.url) addresses_.push_back(next.url);
  std::vector<std::string> lines;
  if (!headers_.referer.empty()) lines.push_back("Referer: " + headers_.referer);
  // A redirect that fetches the answer sends no body, and so no body type.
  if (next.withBody) {
    lines.push_back("Content-Type: multipart/form-data; boundary=" + headers_.boundary);
  }
  lines.push_back("Accept: " + headers_.accept);
  if (!headers_.idempotencyKey.empty()) {
    lines.push_back("Idempotency-Key: " + headers_.idempotencyKey);
  }
  return lines;
}

std::optional<net::Credentials> UploadBindCallback::OnAuthenticate(
    const net::AuthChallenge& challenge) {
  return callback_ ? callback_->GetCredentials(challenge) : std::nullopt;
}

void UploadBindCallback::OnResponse(std::int32_t statusCode, std::string_view headers) {
  status_code_ = statusCode;
  response_headers_ = com::Utf8ToUtf16(headers);
  // An earlier answer (an authentication challenge) is not this response's body.
  body_bytes_.clear();
}

bool UploadBindCallback::OnDataAvailable(std::span<const char> data) {
  data_received_ = true;
  const std::size_t room = kMaxAnswerBytes - body_bytes_.size();
  body_bytes_.append(data.data(), std::min(room, data.size()));
  return data.size() <= room;
}

com::HRESULT UploadBindCallback::Complete(com::HRESULT requestResult, bool timedOut,
                                          bool bodySentWhole) {
  // Decoded once at the end, so that no character is split between two reads.
  response_body_ = com::Utf8ToUtf16(body_bytes_);
  if (callback_) callback_->OnAnswerFrom(addresses_);
  if (data_received_ && callback_ && requestResult != com::E_ABORT) {
    callback_->OnBodyReceived(response_body_);
  }
  // A 200 answer counts once it has arrived whole; one that is cut short, reset or too
  // large fails with the network's code. Silence after the status is the time-out's case:
  // the server has taken the package by then, provided it took the whole body.
  if (status_code_ == 200 && bodySentWhole && (requestResult == com::S_OK || timedOut)) {
    if (callback_) callback_->OnPackageSent(status_code_, response_headers_, response_body_);
    return com::S_OK;
  }
  com::HRESULT code = requestResult;
  // A redirect that could not be followed says so, whatever its status.
  if (status_code_ != 0 && status_code_ != 200 && code != net::INET_E_REDIRECT_FAILED) {
    code = kErrorHttpStatus;
  }
  if (timedOut) code = kErrorTimeOut;
  // The server said 200 before it had the whole body and then went: the files never arrived.
  if (code == com::S_OK)
    code = status_code_ == 200 ? net::INET_E_DOWNLOAD_FAILURE : kErrorHttpStatus;
  if (callback_) callback_->OnError(status_code_, response_headers_, response_body_, code);
  return code;
}

}  // namespace upload
