#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/HResult.h"

namespace upload {

class ItemHolder;

// How the transport reports one request to the session. Every call arrives on the thread
// that runs Uploader::Upload (the session's worker); implementations only record or post.
class UploadCallback {
 public:
  // The network layer has read the body up to `sent` of `total` bytes; `fieldName` and
  // `item` name the part being sent (item is null for text fields without an item).
  virtual void OnProgress(std::uint64_t sent, std::uint64_t total, std::u16string_view fieldName,
                          ItemHolder* item) = 0;
  // The server answered 200.
  virtual void OnPackageSent(std::int32_t statusCode, std::u16string_view headers,
                             std::u16string_view body) = 0;
  // The request failed: `code` is kErrorHttpStatus, kErrorTimeOut, E_ABORT or an INET_E_
  // code; `statusCode` is 0 when no answer arrived.
  virtual void OnError(std::int32_t statusCode, std::u16string_view headers,
                       std::u16string_view body, com::HRESULT code) = 0;
  // Response data arrived (called once, before OnPackageSent or OnError).
  virtual void OnBodyReceived(std::u16string_view body) {}
  // Asked before each request; return true with both texts to answer an authentication
  // challenge of the server with them.
  virtual bool GetCredentials(std::u16string& userName, std::u16string& password) { return false; }

 protected:
  ~UploadCallback() = default;
};

}  // namespace upload
