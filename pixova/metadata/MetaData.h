#pragma once

#include <cstdint>
#include <memory>

#include "pixova/Common/InternalEventsHost.h"
#include "pixova/metadata/FileFormat.h"
#include "pixova/metadata/IFrameDecoderImpl.h"
#include "pixova/metadata/IFrameEncoderImpl.h"
#include "pixova/metadata/MetaDataItem.h"
#include "pixova/metadata/stream/FileStream.h"
#include "pixova/metadata/stream/StreamReader.h"
#include "platform/com/Stream.h"

namespace Pixova {

// One open image file: attach it for reading and ask for items (size, format, resolution,
// the decoded frame, a thumbnail, metadata blocks), or attach a target for writing and
// give it items (the frame to encode, settings). Each format derives its own class (see
// IFrameDecoderImpl.h for how to add one). Progress goes to the attached progress host.
class MetaData : public IInternalEventsHostImpl {
 public:
  virtual ~MetaData();
  MetaData(const MetaData&) = delete;
  MetaData& operator=(const MetaData&) = delete;

  // The empty object for the stream's format; null when no codec reads it.
  static std::unique_ptr<MetaData> RecognizeFormatAndCreateMetaData(com::IStream* stream);
  // Recognises, creates and attaches for reading.
  static std::unique_ptr<MetaData> CreateRead(com::IStream* stream);
  static std::unique_ptr<MetaData> CreateRead(const char* fileName);
  // Creates the object for `format` attached for writing.
  static std::unique_ptr<MetaData> CreateWrite(FileFormat format, com::IStream* stream);
  // Writes through a safe-save file stream: the target changes when the object goes.
  static std::unique_ptr<MetaData> CreateWrite(FileFormat format, const char* fileName);

  void AttachToRead(com::IStream* stream);
  void AttachToRead(const char* fileName);
  void AttachToWrite(com::IStream* stream);
  void AttachToWrite(const char* fileName);
  // Finishes any writing and releases the stream; raises when the data cannot be saved.
  void Detach();
  bool IsAttachedForReading() const { return reader_ != nullptr; }
  bool IsAttachedForWriting() const { return encoder_ != nullptr && encoder_->IsAttached(); }

  // Answers the item and returns true, or returns false for an item the format lacks.
  virtual bool GetItem(MetaDataItem& item);
  virtual void SetItem(MetaDataItem& item);

  FileFormat GetFileFormat() const { return file_format_; }
  // The decoder while attached for reading (null otherwise).
  IFrameDecoderImpl* GetDecoder() const { return reader_ ? decoder_.get() : nullptr; }

 protected:
  explicit MetaData(FileFormat format);

  virtual std::unique_ptr<IFrameDecoderImpl> CreateDecoder() { return nullptr; }
  virtual std::unique_ptr<IFrameEncoderImpl> CreateEncoder() { return nullptr; }

  // Checks the format, attaches the decoder and takes the header facts from it.
  virtual void RefreshRead();
  // Creates the encoder on the attached stream.
  virtual void RefreshWrite();

  void CheckRuntimeReadState(const MetaDataItem& item) const;
  // Answers the raw IPTC block (14), the EXIF data (38) and the IPTC data (39) from the
  // decoder, empty when the file has none; false for other items. For the formats that
  // carry them.
  bool GetMetadataBlockItem(MetaDataItem& item);
  void CheckRuntimeWriteState(const MetaDataItem& item) const;

  IFrameEncoderImpl* GetEncoder() const { return encoder_.get(); }
  com::IStream* GetStream() const { return stream_.Get(); }
  StreamReader* GetReader() const { return reader_.get(); }

  std::int32_t frame_count_ = 0;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  PixelFormat pixel_format_ = 0;
  FileFormat file_format_ = FileFormatUnknown;
  double horizontal_resolution_ = 72.0;
  double vertical_resolution_ = 72.0;
  bool read_allowed_ = false;
  bool write_allowed_ = false;

 private:
  const FileFormat format_;
  com::ComPtr<com::IStream> stream_;
  com::ComPtr<FileStream> owned_file_;
  std::unique_ptr<StreamReader> reader_;
  std::unique_ptr<IFrameDecoderImpl> decoder_;
  std::unique_ptr<IFrameEncoderImpl> encoder_;
};

}  // namespace Pixova
