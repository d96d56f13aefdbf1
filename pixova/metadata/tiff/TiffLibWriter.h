#pragma once

#include <cstdint>
#include <vector>

#include "pixova/metadata/tiff/TiffClient.h"

namespace Pixova {

// Owns a libtiff handle that writes a TIFF into memory: libtiff reads back what it wrote
// when it links and rewrites directories.
class TiffLibWriter final : public TiffClient {
 public:
  TiffLibWriter();
  ~TiffLibWriter();

  // Raises UnexpectedException with libtiff's last message when `result` is 0.
  void Check(int result) const;
  // Finishes the file and hands over its bytes.
  std::vector<std::uint8_t> Close();

 private:
  tmsize_t Read(void* buffer, tmsize_t size) override;
  tmsize_t Write(const void* buffer, tmsize_t size) override;
  toff_t Seek(toff_t offset, int whence) override;
  toff_t Size() override { return data_.size(); }

  std::vector<std::uint8_t> data_;
  std::uint64_t position_ = 0;
};

}  // namespace Pixova
