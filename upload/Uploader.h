#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/com/Stream.h"
#include "platform/net/RequestEvents.h"

namespace upload {

class ItemHolder;
class UploadCallback;

// The control's values a transport needs, read by the session at the moment of use.
struct UploaderSettings {
  std::uint32_t timeOutMs = 0;     // TimeOut: the longest silence of the network layer; 0 = none
  std::uint32_t codePage = 65001;  // CodePage of every text in the body
  std::u16string waitingText = u"Waiting for response from server...";
  std::u16string cookie;       // the page's cookie, sent as the Cookie header
  std::u16string pageAddress;  // the Referer, and the base of relative addresses
  std::u16string acceptText = u"*/*";
  // Sent as the Idempotency-Key header when not empty: the same on every attempt of one
  // package, so that a server can tell a retry from a new upload.
  std::u16string idempotencyKey;
  // A login the target's site took before, sent from the start instead of after a refusal.
  std::optional<net::Credentials> credentials;
  std::optional<net::Credentials> proxyCredentials;
};

// Sends one package attempt as one multipart POST. Create a new one for every attempt:
// configure, add fields and files in body order, then Upload once.
// Every failure is raised as a Pixova exception (UploadException for the transport's own
// result codes).
class Uploader {
 public:
  static std::unique_ptr<Uploader> CreateUploader();
  virtual ~Uploader() = default;

  virtual void Configure(const UploaderSettings& settings) = 0;
  virtual const UploaderSettings& Settings() const = 0;
  // Not owned; must outlive the uploader. Null stops the reports.
  virtual void SetCallback(UploadCallback* callback) = 0;
  virtual UploadCallback* GetCallback() const = 0;

  // Posts the body to `address` (absolute, or relative to the page address) and returns
  // when the request has ended. Reports through the callback, then raises
  // UploadException(E_FAIL, "Upload faled on some error.") when the request failed.
  virtual void Upload(std::u16string_view address) = 0;
  // Callable from any thread: ends a running request with E_ABORT within milliseconds;
  // before Upload it makes Upload end with E_ABORT without connecting.
  virtual void Abort() = 0;
  // Ends the request and discards a body that was never sent.
  virtual void Close() = 0;

  // A file part copied from the file at `path`; its file name in the body is the path.
  virtual void AddFile(std::u16string_view fieldName, std::u16string_view path,
                       std::u16string_view contentType) = 0;
  // A file part copied from the whole of `stream`.
  virtual void AddStream(std::u16string_view fieldName, std::u16string_view fileName,
                         std::u16string_view contentType, com::IStream* stream,
                         ItemHolder* item) = 0;
  virtual void AddRealValue(std::u16string_view name, double value, std::int32_t digits,
                            ItemHolder* item) = 0;
  virtual void AddIntegerValue(std::u16string_view name, std::int64_t value, ItemHolder* item) = 0;
  virtual void AddStringValue(std::u16string_view name, std::u16string_view value,
                              ItemHolder* item) = 0;
};

}  // namespace upload
