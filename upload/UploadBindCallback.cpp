#include "upload/UploadBindCallback.h"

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

void UploadBindCallback::OnDataAvailable(std::span<const char> data) {
  data_received_ = true;
  body_bytes_.append(data.data(), data.size());
}

com::HRESULT UploadBindCallback::Complete(com::HRESULT requestResult, bool timedOut) {
  // Decoded once at the end, so that no character is split between two reads.
  response_body_ = com::Utf8ToUtf16(body_bytes_);
  if (data_received_ && callback_ && requestResult != com::E_ABORT) {
    callback_->OnBodyReceived(response_body_);
  }
  if (status_code_ == 200) {
    if (callback_) callback_->OnPackageSent(status_code_, response_headers_, response_body_);
    return com::S_OK;
  }
  com::HRESULT code = requestResult;
  if (status_code_ != 0) code = kErrorHttpStatus;
  if (timedOut) code = kErrorTimeOut;
  if (code == com::S_OK) code = kErrorHttpStatus;
  if (callback_) callback_->OnError(status_code_, response_headers_, response_body_, code);
  return code;
}

}  // namespace upload
