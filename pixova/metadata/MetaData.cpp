/*
 * Implements the image object for both reading and writing. The static factories find the format
 * with RecognizeMediaFormat (or take it from the caller), create the format's object through
 * CreateMetaDataForFormat, and attach it. Reading wraps the stream in a StreamReader; RefreshRead
 * then re-checks the format, creates the decoder and copies its header facts into the fields
 * GetItem answers from. Writing creates the encoder in RefreshWrite, and SetItem hands it frames.
 * Detach ends either mode, and it finishes or discards a file this object opened.
 */
#include "pixova/metadata/MetaData.h"

#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"
#include "pixova/metadata/CodecRegistry.h"
#include "pixova/metadata/exif/ExifDataStorage.h"
#include "pixova/metadata/iptc/IptcDataStorage.h"
#include "pixova/metadata/stream/FileStream.h"

namespace Pixova {

MetaData::MetaData(FileFormat format) : format_(format) {}

MetaData::~MetaData() {
  CatchAll([this] { Detach(); });
}

std::unique_ptr<MetaData> MetaData::RecognizeFormatAndCreateMetaData(com::IStream* stream) {
  if (!stream) Raise(ArgumentNullPointerException(u"piStream"));
  return CreateMetaDataForFormat(RecognizeMediaFormat(stream));
}

std::unique_ptr<MetaData> MetaData::CreateRead(com::IStream* stream) {
  std::unique_ptr<MetaData> metaData = RecognizeFormatAndCreateMetaData(stream);
  if (!metaData) Raise(UnexpectedException());
  metaData->AttachToRead(stream);
  return metaData;
}

std::unique_ptr<MetaData> MetaData::CreateRead(const char* fileName) {
  if (!fileName) Raise(ArgumentNullPointerException(u"strFileName"));
  const com::ComPtr<FileStream> stream = FileStream::Create(fileName, FileStream::kReadFlags);
  return CreateRead(stream.Get());
}

std::unique_ptr<MetaData> MetaData::CreateWrite(FileFormat format, com::IStream* stream) {
  std::unique_ptr<MetaData> metaData = CreateMetaDataForFormat(format);
  // The encoder created here only proves the format can write and is dropped; RefreshWrite creates
  // the one that is kept.
  if (!metaData || !metaData->CreateEncoder()) Raise(MediaUnsupportedException());
  metaData->AttachToWrite(stream);
  return metaData;
}

std::unique_ptr<MetaData> MetaData::CreateWrite(FileFormat format, const char* fileName) {
  if (!fileName) Raise(ArgumentNullPointerException(u"strFileName"));
  std::unique_ptr<MetaData> metaData = CreateMetaDataForFormat(format);
  if (!metaData || !metaData->CreateEncoder()) Raise(MediaUnsupportedException());
  metaData->AttachToWrite(fileName);
  return metaData;
}

void MetaData::AttachToRead(com::IStream* stream) {
  if (!stream) Raise(ArgumentNullPointerException(u"piStream"));
  Detach();
  // The header facts are reset first, so a failed attach leaves nothing from an earlier file.
  frame_count_ = 0;
  width_ = height_ = 0;
  pixel_format_ = 0;
  horizontal_resolution_ = vertical_resolution_ = 72.0;
  read_allowed_ = false;
  stream_ = com::ComPtr<com::IStream>(stream);
  try {
    PassLibraryExceptions([&] {
      if (!com::Succeeded(stream->Seek(0, com::SeekOrigin::Begin, nullptr))) {
        Raise(StreamSeekException());
      }
      reader_ = std::make_unique<StreamReader>(stream, StreamReader::kDefaultBufferSize);
      RefreshRead();
    });
  } catch (const OutOfRangeException&) {
    CatchAll([this] { Detach(); });
    Raise(MediaCorruptedException());
  } catch (...) {
    CatchAll([this] { Detach(); });
    throw;
  }
}

void MetaData::AttachToRead(const char* fileName) {
  if (!fileName) Raise(ArgumentNullPointerException(u"strFileName"));
  const com::ComPtr<FileStream> stream = FileStream::Create(fileName, FileStream::kReadFlags);
  AttachToRead(stream.Get());
  // This must come after AttachToRead, whose own Detach would otherwise clear it; from here on
  // Detach closes the file.
  owned_file_ = stream;
}

void MetaData::AttachToWrite(com::IStream* stream) {
  if (!stream) Raise(ArgumentNullPointerException(u"piStream"));
  Detach();
  stream_ = com::ComPtr<com::IStream>(stream);
  try {
    RefreshWrite();
  } catch (...) {
    // The encoder and stream are dropped without Detach, so IsAttachedForWriting turns false and
    // no partial output is flushed.
    encoder_.reset();
    stream_ = nullptr;
    throw;
  }
}

void MetaData::AttachToWrite(const char* fileName) {
  if (!fileName) Raise(ArgumentNullPointerException(u"strFileName"));
  const com::ComPtr<FileStream> stream = FileStream::Create(fileName, FileStream::kWriteFlags);
  AttachToWrite(stream.Get());
  owned_file_ = stream;
}

void MetaData::Detach() {
  // The state is moved into locals so the members are cleared even when the encoder's Detach or
  // the file's Close raises.
  std::unique_ptr<IFrameEncoderImpl> encoder = std::move(encoder_);
  const com::ComPtr<com::IStream> stream = std::move(stream_);
  if (decoder_) decoder_->Detach();
  decoder_.reset();
  reader_.reset();
  read_allowed_ = false;
  write_allowed_ = false;
  file_format_ = FileFormatUnknown;
  const com::ComPtr<FileStream> file = std::move(owned_file_);
  if (encoder && encoder->HasFailed()) {
    // A frame that failed half-way must not replace the file with its first part.
    encoder.reset();
    // Discard drops what was written, so the target file is left as it was.
    if (file) file->Discard();
    return;
  }
  if (encoder) encoder->Detach();
  encoder.reset();
  // A file opened here is finished now, so that a failed save is reported.
  if (file) file->Close();
}

void MetaData::RefreshRead() {
  if (!com::Succeeded(stream_->Seek(0, com::SeekOrigin::Begin, nullptr))) {
    Raise(StreamSeekException());
  }
  // The format is recognised again, so an object built for one format refuses a stream of another.
  if (RecognizeMediaFormat(stream_.Get()) != format_) Raise(MediaUnsupportedException());
  decoder_ = CreateDecoder();
  if (!decoder_) Raise(MediaUnsupportedException());
  // The reader is rewound so the decoder parses the header from the first byte, whatever
  // recognition read.
  reader_->Seek(0);
  decoder_->Attach(*reader_);
  // The count is stored signed so CheckRuntimeReadState can compare it with frameIndex, which may
  // be -1.
  frame_count_ = static_cast<std::int32_t>(decoder_->GetFrameCount());
  width_ = decoder_->GetWidth();
  height_ = decoder_->GetHeight();
  pixel_format_ = decoder_->GetPixelFormat();
  horizontal_resolution_ = decoder_->GetHorizontalResolution();
  vertical_resolution_ = decoder_->GetVerticalResolution();
  file_format_ = format_;
  read_allowed_ = true;
}

void MetaData::RefreshWrite() {
  encoder_ = CreateEncoder();
  if (!encoder_) Raise(MediaUnsupportedException());
  encoder_->Attach(stream_.Get());
  file_format_ = format_;
  write_allowed_ = true;
}

void MetaData::CheckRuntimeReadState(const MetaDataItem& item) const {
  if (!IsAttachedForReading()) Raise(NotInitializedException(u"MetaData"));
  // With 3 frames, the indices -1, 0, 1 and 2 pass and 3 raises.
  if (item.frameIndex < -1 || item.frameIndex >= frame_count_) {
    Raise(ArgumentException(u"frame index", u"the index value is out of range"));
  }
  if (!read_allowed_) Raise(MetaDataReadingNotAllowedException());
}

void MetaData::CheckRuntimeWriteState(const MetaDataItem&) const {
  if (!IsAttachedForWriting()) Raise(NotInitializedException(u"MetaData"));
  if (!write_allowed_) Raise(MetaDataWritingNotAllowedException());
}

bool MetaData::GetMetadataBlockItem(MetaDataItem& item) {
  // Other items return false before any state check, so a derived GetItem can go on to its own
  // items.
  if (item.id != ItemRawIptc && item.id != ItemExif && item.id != ItemIptc) return false;
  CheckRuntimeReadState(item);
  // Clearing first means a file without the block gives an empty item, yet the call still returns
  // true.
  item.Clear();
  if (item.id == ItemRawIptc) {
    if (const std::vector<std::uint8_t>* iptc = decoder_->GetRawIptcData()) item.Set(*iptc);
  } else if (item.id == ItemExif) {
    ExifDataStorage exif;
    if (decoder_->GetExifData(&exif)) item.Set(std::move(exif));
  } else {
    IptcDataStorage iptc;
    if (decoder_->GetIptcData(&iptc)) item.Set(std::move(iptc));
  }
  return true;
}

bool MetaData::GetItem(MetaDataItem& item) {
  // Size and format are answered only for the whole image or frame 0; other frames get false, so a
  // derived class can answer per frame.
  const bool wholeOrFirst = item.frameIndex == 0 || item.frameIndex == -1;
  switch (item.id) {
    case ItemWidth:
    case ItemHeight:
    case ItemPixelFormat:
      CheckRuntimeReadState(item);
      if (!wholeOrFirst) return false;
      if (item.id == ItemWidth) item.Set(static_cast<std::int32_t>(width_));
      if (item.id == ItemHeight) item.Set(static_cast<std::int32_t>(height_));
      if (item.id == ItemPixelFormat) item.Set(pixel_format_);
      return true;
    case ItemFileFormat:
      CheckRuntimeReadState(item);
      item.Set(file_format_);
      return true;
    case ItemFrameLeft:
    case ItemFrameTop:
      CheckRuntimeReadState(item);
      item.Set(std::int32_t{0});
      return true;
    case ItemFrameCount:
      CheckRuntimeReadState(item);
      item.Set(frame_count_);
      return true;
    case ItemHorizontalResolution:
      CheckRuntimeReadState(item);
      // The stored value is scaled by ResolutionUnitSize for the unit in item.parameter, which is
      // inches unless set.
      item.Set(horizontal_resolution_ * ResolutionUnitSize(item.parameter));
      return true;
    case ItemVerticalResolution:
      CheckRuntimeReadState(item);
      item.Set(vertical_resolution_ * ResolutionUnitSize(item.parameter));
      return true;
    case ItemFrame:
    case ItemThumbnail: {
      CheckRuntimeReadState(item);
      std::shared_ptr<BitmapData> bitmap;
      // A bitmap the caller put into the item is handed to the decoder to be reused.
      if (auto* held = item.GetIf<std::shared_ptr<BitmapData>>()) bitmap = *held;
      // A frameIndex of -1 (the whole image) decodes frame 0.
      const auto frame = static_cast<std::uint32_t>(std::max(item.frameIndex, 0));
      if (item.id == ItemFrame) {
        decoder_->DecodeFrame(bitmap, frame);
      } else {
        // The setting persists on the decoder, so it is set again for every thumbnail request.
        decoder_->SetScaledThumbnailDecode(item.thumbnailScaledDecode);
        decoder_->DecodeFrameToThumbnail(item.thumbnailWidth, item.thumbnailHeight, bitmap, frame,
                                         item.thumbnailInterpolationMode);
      }
      item.Set(bitmap);
      return true;
    }
    default:
      return false;
  }
}

void MetaData::SetItem(MetaDataItem& item) {
  // Items other than ItemFrame are ignored here, with no state check.
  if (item.id != ItemFrame) return;
  CheckRuntimeWriteState(item);
  const auto bitmap = item.Get<std::shared_ptr<BitmapData>>();
  if (!bitmap) Raise(ArgumentNullPointerException(u"objBitmapData"));
  encoder_->EncodeFrame(*bitmap);
}

}  // namespace Pixova
