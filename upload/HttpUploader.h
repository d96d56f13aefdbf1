/*
 * Declares the HTTP(S) Uploader: settings and callback live here, the multipart body is built
 * lazily and replaced after each Upload, and the request in flight stays reachable by Abort from
 * another thread.
 */
#pragma once

#include <memory>
#include <mutex>

#include "platform/net/Request.h"
#include "upload/Boundary.h"
#include "upload/UploadStream.h"
#include "upload/Uploader.h"

namespace upload {

// The transport over HTTP(S): builds the body on a TempFileStream and posts it with
// net::Request.
class HttpUploader final : public Uploader {
 public:
  HttpUploader();
  ~HttpUploader() override;

  void Configure(const UploaderSettings& settings) override;
  const UploaderSettings& Settings() const override { return settings_; }
  void SetCallback(UploadCallback* callback) override;
  UploadCallback* GetCallback() const override { return callback_; }

  void Upload(std::u16string_view address) override;
  void Abort() override;
  void Close() override;

  void AddFile(std::u16string_view fieldName, std::u16string_view path,
               std::u16string_view contentType) override;
  void AddStream(std::u16string_view fieldName, std::u16string_view fileName,
                 std::u16string_view contentType, com::IStream* stream, ItemHolder* item) override;
  void AddRealValue(std::u16string_view name, double value, std::int32_t digits,
                    ItemHolder* item) override;
  void AddIntegerValue(std::u16string_view name, std::int64_t value, ItemHolder* item) override;
  void AddStringValue(std::u16string_view name, std::u16string_view value,
                      ItemHolder* item) override;

 private:
  // The body under construction, created on first use.
  UploadStream& Body();

  UploaderSettings settings_;
  UploadCallback* callback_ = nullptr;
  Boundary boundary_;
  // Null between attempts; set again by the next Add.
  com::ComPtr<UploadStream> body_;
  std::mutex request_mutex_;  // guards request_ and aborted_ against Abort
  // Set only while Upload's Post runs.
  net::Request* request_ = nullptr;
  // Set by Abort and checked when a request is published, so an Abort that comes before Post still
  // stops it.
  bool aborted_ = false;
};

}  // namespace upload
