#include "upload/UploadBindCallback.h"

#include <algorithm>

#include "platform/com/Unicode.h"
#include "upload/UploadCallback.h"
#include "upload/UploadResult.h"

namespace upload {

std::vector<std::string> UploadBindCallback::OnBeginningTransaction() {
  std::vector<std::string> lines;
  if (!headers_.referer.empty()) lines.push_back("Referer: " + headers_.referer);
  lines.push_back("Content-Type: multipart/form-data; boundary=" + headers_.boundary);
  lines.push_back("Accept: " + headers_.accept);
  return lines;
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

com::HRESULT UploadBindCallback::Complete(com::HRESULT requestResult, bool timedOut) {
  // Decoded once at the end, so that no character is split between two reads.
  response_body_ = com::Utf8ToUtf16(body_bytes_);
  if (data_received_ && callback_ && requestResult != com::E_ABORT) {
    callback_->OnBodyReceived(response_body_);
  }
  // A 200 answer counts once it has arrived whole; one that is cut short, reset or too
  // large fails with the network's code. Silence after the status is the time-out's case:
  // the server has taken the package by then.
  if (status_code_ == 200 && (requestResult == com::S_OK || timedOut)) {
    if (callback_) callback_->OnPackageSent(status_code_, response_headers_, response_body_);
    return com::S_OK;
  }
  com::HRESULT code = requestResult;
  if (status_code_ != 0 && status_code_ != 200) code = kErrorHttpStatus;
  if (timedOut) code = kErrorTimeOut;
  if (code == com::S_OK) code = kErrorHttpStatus;
  if (callback_) callback_->OnError(status_code_, response_headers_, response_body_, code);
  return code;
}

}  // namespace upload
