#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/Stream.h"
#include "upload/MultipartEncoder.h"

namespace upload {

class ItemHolder;
class UploadCallback;

// A multipart/form-data request body: written part by part, then read by the network
// layer through IStream, reporting each read to the callback.
class UploadStream : public com::Object<com::IStream> {
 public:
  enum class Type { TempFile = 1 };
  static constexpr std::string_view kDefaultBoundary = "----------------------------ymllevtoqnwm";

  // Raises MemoryException when the stream cannot be made; null for an unknown type.
  static com::ComPtr<UploadStream> CreateUploadStream(Type type);

  void SetBoundary(std::string boundary) { boundary_ = std::move(boundary); }
  const std::string& Boundary() const { return boundary_; }
  void SetCallback(UploadCallback* callback) { callback_ = callback; }
  UploadCallback* Callback() const { return callback_; }
  void SetCodePage(std::uint32_t codePage) { code_page_ = codePage; }
  std::uint32_t CodePage() const { return code_page_; }
  void SetWaitingText(std::u16string text) { waiting_text_ = std::move(text); }

  // Body size so far (the final size after Finish).
  virtual std::uint64_t Size() const = 0;

  // A number as a text part: `digits` significant digits, or the integer's decimals.
  void AddRealValue(std::u16string_view name, double value, std::int32_t digits, ItemHolder* item);
  virtual void AddStringValue(std::u16string_view name, std::u16string_view value,
                              ItemHolder* item) = 0;
  void AddIntegerValue(std::u16string_view name, std::int64_t value, ItemHolder* item);
  virtual void AddFile(std::u16string_view fieldName, std::u16string_view path,
                       std::u16string_view contentType) = 0;
  virtual void AddStream(std::u16string_view fieldName, std::u16string_view fileName,
                         std::u16string_view contentType, com::IStream* stream,
                         ItemHolder* item) = 0;
  // Writes the closing line and rewinds for reading.
  virtual void Finish() = 0;
  // Raises the failure of a part's source that kept the body from being read whole, if one
  // failed (the body's reads have failed since).
  virtual void RaiseSourceFailure() const = 0;

 protected:
  UploadStream() = default;
  MultipartEncoder Encoder() const { return {boundary_, code_page_}; }

 private:
  std::string boundary_{kDefaultBoundary};
  UploadCallback* callback_ = nullptr;
  std::uint32_t code_page_ = 65001;
  std::u16string waiting_text_;
};

// The size of a stream from its status, or by reading it through when that says 0 (the
// stream is rewound first); 0 on any failure.
std::uint64_t GetStreamSize(com::IStream* stream);

}  // namespace upload
