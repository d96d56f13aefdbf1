#pragma once

#include "pixova/metadata/stream/Reader.h"
#include "pixova/metadata/tiff/TiffClient.h"

namespace Pixova {

// Owns a libtiff handle that reads a TIFF held by a Reader.
class TiffLibReader final : public TiffClient {
 public:
  // Opens the data; a header libtiff cannot read raises MediaCorruptedException.
  explicit TiffLibReader(Reader& reader);
  ~TiffLibReader();

 private:
  tmsize_t Read(void* buffer, tmsize_t size) override;
  // Reading only.
  tmsize_t Write(const void*, tmsize_t) override { return -1; }
  toff_t Seek(toff_t offset, int whence) override;
  toff_t Size() override { return reader_.GetSize(); }

  Reader& reader_;
};

}  // namespace Pixova
