#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "upload/BodyPartMark.h"
#include "upload/StreamedParts.h"
#include "upload/UploadStream.h"

namespace upload {

// The request body on a temporary file in the upload temp folder, deleted with the
// stream. Parts go to the file as they are added; files are copied in bounded chunks. A
// large stream is not copied: it keeps its place in the file, and reads of that place are
// served from the stream while the body is sent (StreamedParts).
class TempFileStream final : public UploadStream {
 public:
  // Raises FileSystemException(E_FAIL, "Unable to create temporary file.").
  TempFileStream();
  ~TempFileStream() override;

  std::uint64_t Size() const override;
  const std::filesystem::path& Path() const { return path_; }

  void AddStringValue(std::u16string_view name, std::u16string_view value,
                      ItemHolder* item) override;
  void AddFile(std::u16string_view fieldName, std::u16string_view path,
               std::u16string_view contentType) override;
  void AddStream(std::u16string_view fieldName, std::u16string_view fileName,
                 std::u16string_view contentType, com::IStream* stream, ItemHolder* item) override;
  void Finish() override;
  void RaiseSourceFailure() const override;

  // IStream: reading only; the writing operations answer E_NOTIMPL.
  com::HRESULT Read(void* buffer, std::size_t count, std::size_t* done) override;
  com::HRESULT Write(const void* buffer, std::size_t count, std::size_t* done) override;
  com::HRESULT Seek(std::int64_t offset, com::SeekOrigin origin, std::uint64_t* position) override;
  com::HRESULT SetSize(std::uint64_t size) override;
  com::HRESULT Stat(com::StreamStat* stat, std::uint32_t flags) override;

 private:
  void AddFileHeader(std::u16string_view fieldName, std::u16string_view fileName,
                     std::u16string_view contentType);
  void AddDataFromBuffer(const void* data, std::size_t length, std::u16string_view markName,
                         bool makeMark, ItemHolder* item);
  // Appends to the body; small writes are gathered in memory first.
  void WriteAll(const void* data, std::size_t length);
  void Flush();
  void WriteToFile(const void* data, std::size_t length);
  std::size_t MarkIndexFor(std::uint64_t position) const;

  mutable std::mutex mutex_;
  int fd_ = -1;
  StreamedParts streamed_;
  std::filesystem::path path_;
  std::uint64_t size_ = 0;     // the body's length, gathered bytes included
  std::uint64_t flushed_ = 0;  // the part of it that is in the file
  std::string pending_;
  std::uint64_t read_position_ = 0;
  std::vector<BodyPartMark> marks_;
  std::size_t current_mark_ = 0;
  bool finished_ = false;
};

}  // namespace upload
