#include "apps/pixova/Commands.h"
#include "pixova/ErrorHandling/Raise.h"
#include "pixova/ErrorHandling/SystemExceptions.h"
#include "platform/com/Unicode.h"
#include "platform/file/FileReplacement.h"

namespace pixova_cli {

void WriteOutputFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // The input may be the output: it is replaced only once the new content is on disk.
  if (file::ReplaceFileContent(path, bytes.data(), bytes.size()) != 0) {
    Pixova::Raise(Pixova::FileWriteException(com::Utf8ToUtf16(path)));
  }
}

}  // namespace pixova_cli
