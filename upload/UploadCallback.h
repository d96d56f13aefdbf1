#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/HResult.h"
#include "platform/net/RequestEvents.h"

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
  // Where the answer reported next came from: the addresses the request went to in order,
  // the target first and the answer's own last (more than one after redirects). Called once,
  // before OnPackageSent or OnError.
  virtual void OnAnswerFrom(const std::vector<std::string>& addresses) {}
  // Response data arrived (called once, before OnPackageSent or OnError).
  virtual void OnBodyReceived(std::u16string_view body) {}
  // A server (401) or a proxy (407) asks for a login: the user name and password to send
  // the request again with, or nothing to take its refusal as the answer.
  virtual std::optional<net::Credentials> GetCredentials(const net::AuthChallenge& challenge) {
    return std::nullopt;
  }

 protected:
  ~UploadCallback() = default;
};

}  // namespace upload
