/*
 * Builds one multipart body per attempt and posts it. The Add methods go through Body, which
 * creates the temp-file stream on first use with a fresh boundary and the current settings. Upload
 * checks the body and address, resolves the address against the page address, posts with
 * net::Request, and then drops the body, so the next attempt starts empty. Abort may come from
 * another thread: request_mutex_ lets it reach the request in flight, or set aborted_ so that a
 * request not yet posted is aborted when it is published.
 */
#include "upload/HttpUploader.h"

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"
#include "platform/com/Unicode.h"
#include "platform/net/Url.h"
#include "upload/UploadBindCallback.h"
#include "upload/UploadCallback.h"
#include "upload/UploadResult.h"

namespace upload {

namespace {

[[noreturn]] void Fail(com::HRESULT code, std::u16string_view message,
                       Pixova::Location where = {}) {
  Pixova::Raise(Pixova::UploadException(code, message, where));
}

}  // namespace

HttpUploader::HttpUploader() = default;

HttpUploader::~HttpUploader() {
  Close();
}

void HttpUploader::Configure(const UploaderSettings& settings) {
  settings_ = settings;
}

void HttpUploader::SetCallback(UploadCallback* callback) {
  callback_ = callback;
  // A body already begun is given the new callback too.
  if (body_) body_->SetCallback(callback);
}

UploadStream& HttpUploader::Body() {
  if (!body_) {
    auto stream = UploadStream::CreateUploadStream(UploadStream::Type::TempFile);
    if (!stream) Pixova::Raise(Pixova::MemoryException());
    // Waiting text and code page are set only here, so a Configure after the first Add does not
    // reach the body already begun.
    stream->SetBoundary(boundary_.Next());
    stream->SetWaitingText(settings_.waitingText);
    stream->SetCodePage(settings_.codePage);
    stream->SetCallback(callback_);
    body_ = std::move(stream);
  }
  return *body_;
}

void HttpUploader::AddFile(std::u16string_view fieldName, std::u16string_view path,
                           std::u16string_view contentType) {
  Body().AddFile(fieldName, path, contentType);
}

void HttpUploader::AddStream(std::u16string_view fieldName, std::u16string_view fileName,
                             std::u16string_view contentType, com::IStream* stream,
                             ItemHolder* item) {
  Body().AddStream(fieldName, fileName, contentType, stream, item);
}

void HttpUploader::AddRealValue(std::u16string_view name, double value, std::int32_t digits,
                                ItemHolder* item) {
  Body().AddRealValue(name, value, digits, item);
}

void HttpUploader::AddIntegerValue(std::u16string_view name, std::int64_t value, ItemHolder* item) {
  Body().AddIntegerValue(name, value, item);
}

void HttpUploader::AddStringValue(std::u16string_view name, std::u16string_view value,
                                  ItemHolder* item) {
  Body().AddStringValue(name, value, item);
}

void HttpUploader::Abort() {
  std::lock_guard lock(request_mutex_);
  aborted_ = true;
  if (request_) request_->Abort();
}

void HttpUploader::Close() {
  // Any request in flight is aborted before the body is released.
  Abort();
  body_.Reset();
}

void HttpUploader::Upload(std::u16string_view address) {
  if (address.empty()) Fail(kErrorBadAddress, u"The URL can't be the empty string.");
  if (!body_) Fail(kErrorNothingSent, u"There is no data to upload.");
  if (body_->Size() == 0) Fail(kErrorNothingSent, u"Upload stream is empty.");
  body_->SetCallback(callback_);
  // Finish comes before bodySize is read below, so the size given to the request is that of the
  // finished body.
  body_->Finish();

  const net::Url url =
      net::Url::Resolve(com::Utf16ToUtf8(address), com::Utf16ToUtf8(settings_.pageAddress));
  // Fail never returns, so no error case falls through to the next.
  switch (url.GetError()) {
    case net::Url::Error::None:
      break;
    case net::Url::Error::Syntax:
    case net::Url::Error::Empty:
      Fail(kErrorBadAddress, u"The specified URL has some errors.");
    case net::Url::Error::NoBase:
      Fail(kErrorBadAddress, u"can't connect to specified URL.");
  }
  if (!url.IsHttp()) Fail(kErrorProtocol, u"Only HTTP and HTTPS protocols are supported.");
  if (url.Host().empty()) Fail(kErrorBadAddress, u"Server name can't be an empty string.");

  UploadBindCallback bind(
      {body_->Boundary(), com::Utf16ToUtf8(settings_.acceptText),
       com::Utf16ToUtf8(settings_.pageAddress), com::Utf16ToUtf8(settings_.idempotencyKey)},
      callback_);
  net::PostOptions options;
  options.url = url.Text();
  options.body = body_.Get();
  options.bodySize = body_->Size();
  options.cookie = com::Utf16ToUtf8(settings_.cookie);
  options.inactivityTimeout = std::chrono::milliseconds(settings_.timeOutMs);
  options.credentials = settings_.credentials;
  options.proxyCredentials = settings_.proxyCredentials;

  // The request lives on this stack frame; request_ points at it only while Post runs.
  net::Request request(bind);
  {
    std::lock_guard lock(request_mutex_);
    // Publishing the request under the mutex lets Abort reach it, and an Abort that came earlier
    // takes effect here through aborted_.
    request_ = &request;
    if (aborted_) request.Abort();
  }
  const com::HRESULT result = request.Post(options);
  {
    std::lock_guard lock(request_mutex_);
    // Cleared before the request leaves scope, so Abort never touches a destroyed request.
    request_ = nullptr;
  }
  // Every attempt gets a new body; this one is spent.
  const com::ComPtr<UploadStream> body = body_;
  body_.Reset();
  // A part whose source failed cut the request short: that failure is the outcome.
  if (com::Failed(result)) body->RaiseSourceFailure();
  // Complete turns the post result, a timeout and whether the whole body went out into one
  // outcome; anything but S_OK is raised.
  if (bind.Complete(result, request.TimedOut(), request.BodySentWhole()) != com::S_OK) {
    Fail(com::E_FAIL, u"Upload faled on some error.");
  }
}

}  // namespace upload
