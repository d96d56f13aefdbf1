#include "apps/pixova/Commands.h"
#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"
#include "platform/com/FileStream.h"
#include "platform/com/Unicode.h"

namespace pixova_cli {

void WriteOutputFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  auto target = com::FileStream::Open(path, com::FileStream::Mode::Create);
  if (!target) Pixova::Raise(Pixova::FileOpenException(com::Utf8ToUtf16(path)));
  std::size_t done = 0;
  if (com::Failed(target->Write(bytes.data(), bytes.size(), &done)) || done != bytes.size()) {
    Pixova::Raise(Pixova::FileWriteException(com::Utf8ToUtf16(path)));
  }
}

}  // namespace pixova_cli
