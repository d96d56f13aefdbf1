// Times the transport alone on a set of files: building the multipart body on the
// temporary file, then posting it to a server, with the peak resident size.
//   transport_bench URL FILE...
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "pixova/Common/Library.h"
#include "pixova/ErrorHandling/Exception.h"
#include "platform/com/Unicode.h"
#include "upload/UploadCallback.h"
#include "upload/Uploader.h"

namespace {

// Keeps only the status from the last sent package or error reported. Progress is ignored, so the
// callback adds no work to the timing.
class Quiet final : public upload::UploadCallback {
 public:
  int status = 0;
  void OnProgress(std::uint64_t, std::uint64_t, std::u16string_view, upload::ItemHolder*) override {
  }
  void OnPackageSent(std::int32_t s, std::u16string_view, std::u16string_view) override {
    status = s;
  }
  void OnError(std::int32_t s, std::u16string_view, std::u16string_view, com::HRESULT) override {
    status = s;
  }
};

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: transport_bench URL FILE...\n");
    return 2;
  }
  Pixova::LibraryScope library;
  Quiet callback;
  auto uploader = upload::Uploader::CreateUploader();
  uploader->SetCallback(&callback);
  try {
    const auto start = std::chrono::steady_clock::now();
    // Files are named from 1, as SourceFile_1 and so on, because argv[2] is the first file.
    for (int i = 2; i < argc; ++i) {
      uploader->AddFile(u"SourceFile_" + com::Utf8ToUtf16(std::to_string(i - 1)),
                        com::Utf8ToUtf16(argv[i]), u"application/octet-stream");
    }
    const auto built = std::chrono::steady_clock::now();
    uploader->Upload(com::Utf8ToUtf16(argv[1]));
    const auto sent = std::chrono::steady_clock::now();
    // ru_maxrss is this process's peak resident size, in kilobytes on Linux, hence the KB label.
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("status %d  body %.2f s  post %.2f s  total %.2f s  peak %ld KB\n", callback.status,
                Seconds(built - start), Seconds(sent - built), Seconds(sent - start),
                usage.ru_maxrss);
  } catch (const Pixova::Exception& failure) {
    // On failure the status still shows what the callback last recorded, or 0 if nothing was
    // reported.
    std::fprintf(stderr, "transport_bench: %s (status %d)\n", failure.Describe().c_str(),
                 callback.status);
    return 1;
  }
  return 0;
}
