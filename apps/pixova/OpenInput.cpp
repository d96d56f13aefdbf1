#include <sys/stat.h>

#include "apps/pixova/Commands.h"
#include "pixova/metadata/FileFormat.h"
#include "pixova/metadata/MetaData.h"
#include "pixova/metadata/stream/FileStream.h"

namespace pixova_cli {

void RefuseFolder(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    throw PlainFailure("'" + path + "' is a folder, not a file");
  }
}

com::ComPtr<Pixova::FileStream> CheckInput(const std::string& path) {
  RefuseFolder(path);
  com::ComPtr<Pixova::FileStream> stream =
      Pixova::FileStream::Create(path.c_str(), Pixova::FileStream::kReadFlags);
  // The library answers an unknown format with its general exception; the user is told
  // what is wrong with the file instead.
  if (Pixova::RecognizeMediaFormat(stream.Get()) == Pixova::FileFormatUnknown) {
    throw PlainFailure("'" + path + "' is not a picture in a format pixova reads");
  }
  return stream;
}

std::unique_ptr<Pixova::MetaData> OpenInput(const std::string& path) {
  const com::ComPtr<Pixova::FileStream> stream = CheckInput(path);
  return Pixova::MetaData::CreateRead(stream.Get());
}

}  // namespace pixova_cli
