/*
 * Runs a complete upload on one machine. A local test receiver is started inside a private
 * temporary folder, and a headless host is given upload parameters that point at it. The sorted
 * sample images are then sent while progress events are printed as they arrive. Afterwards every
 * request the receiver got and the picture size of each stored thumbnail are listed. The exit
 * status is 0 only when the last status other than PREPARE and UPLOAD was COMPLETE; missing
 * samples, no folder or a receiver that cannot start give 2.
 */
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "apps/sendora/Commands.h"
#include "apps/sendora/HeadlessHost.h"
#include "control/ShippedModule.h"
#include "pixova/ErrorHandling/Raise.h"
#include "pixova/metadata/MetaData.h"
#include "platform/com/Unicode.h"
#include "upload/ItemHolder.h"
#include "upload/testing/Receiver.h"

namespace sendora_cli {
namespace {

namespace fs = std::filesystem;

// A private folder for the receiver's files, removed at the end.
class DemoFolder {
 public:
  // mkdtemp replaces the six X's in place and creates the folder; when it fails path_ stays empty,
  // which RunDemo checks, and the destructor then removes nothing.
  DemoFolder() {
    std::string pattern = (fs::temp_directory_path() / "sendora-demo-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~DemoFolder() {
    // Removal errors go into a local error_code, so the destructor never throws.
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

fs::path DemoImagesFolder() {
  return Sendora::ShippedFile(SENDORA_DEMO_IMAGES_DIR, SENDORA_INSTALLED_DEMO_IMAGES);
}

std::vector<fs::path> SampleImages() {
  std::vector<fs::path> images;
  std::error_code error;
  // Errors go into `error` rather than throwing, so a missing folder gives an empty list, which
  // RunDemo reports. Only regular files are taken, and sorting by path keeps the upload order the
  // same from run to run.
  for (const auto& entry : fs::directory_iterator(DemoImagesFolder(), error)) {
    if (entry.is_regular_file(error)) images.push_back(entry.path());
  }
  std::sort(images.begin(), images.end());
  return images;
}

// Line breaks become spaces so each table row stays on one line; longer text is cut to width - 3
// characters plus "...", so a 40-character name at width 14 shows as 11 characters and "...".
std::string Shorten(std::string text, std::size_t width) {
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  if (text.size() > width) text = text.substr(0, width - 3) + "...";
  return text;
}

void PrintReceived(const std::vector<upload::testing::ReceivedRequest>& requests) {
  for (const auto& request : requests) {
    std::printf("\nrequest %d: POST %s -> %d\n", request.number, request.target.c_str(),
                request.status);
    std::printf("  %-38s %-14s %-26s %9s  %s\n", "part", "file name", "content type", "bytes",
                "value");
    for (const auto& part : request.parts) {
      // Parameters after ';', such as a charset, are dropped before the content type is shortened.
      const std::string type = part.contentType.substr(0, part.contentType.find(';'));
      // A value is shown only for plain fields; parts with a file name leave that column blank.
      std::printf("  %-38s %-14s %-26s %9llu  %s\n", Shorten(part.name, 38).c_str(),
                  Shorten(part.fileName, 14).c_str(), Shorten(type, 26).c_str(),
                  static_cast<unsigned long long>(part.size),
                  part.fileName.empty() ? Shorten(part.value, 40).c_str() : "");
    }
  }
}

// Each thumbnail the server stored, with the picture size read back from its file.
void PrintThumbnails(const std::vector<upload::testing::ReceivedRequest>& requests) {
  std::printf("\nthumbnails received:\n");
  for (const auto& request : requests) {
    for (const auto& part : request.parts) {
      // rfind at position 0 is a prefix test: only parts named Thumbnail... that the receiver
      // stored as files are listed.
      if (part.name.rfind("Thumbnail", 0) != 0 || part.storedFile.empty()) continue;
      std::string size = "unreadable";
      // If the lambda does not run to its end, size keeps "unreadable".
      Pixova::CatchAll([&] {
        const std::string file = (request.folder / part.storedFile).string();
        const auto picture = Pixova::MetaData::CreateRead(file.c_str());
        Pixova::MetaDataItem width(Pixova::ItemWidth, -1);
        Pixova::MetaDataItem height(Pixova::ItemHeight, -1);
        picture->GetItem(width);
        picture->GetItem(height);
        size = std::to_string(width.Get<std::int32_t>()) + " x " +
               std::to_string(height.Get<std::int32_t>());
      });
      std::printf("  %-34s %-12s %9llu bytes\n", Shorten(part.fileName, 34).c_str(), size.c_str(),
                  static_cast<unsigned long long>(part.size));
    }
  }
}

}  // namespace

// Starts a receiver on a free port, uploads the sample images the build made in two
// packages, and prints what the server received.
int RunDemo(std::span<const std::string_view>) {
  const std::vector<fs::path> images = SampleImages();
  if (images.empty()) {
    std::fprintf(stderr, "sendora demo: no sample images in %s (build the project first)\n",
                 DemoImagesFolder().c_str());
    return 2;
  }
  // The folder is declared before the receiver, so the receiver is destroyed first and the folder
  // is removed only after it.
  DemoFolder folder;
  if (folder.Path().empty()) {
    std::fprintf(stderr, "sendora demo: cannot create a temporary folder\n");
    return 2;
  }
  upload::testing::ReceiverOptions options;
  options.dir = folder.Path() / "received";
  upload::testing::Receiver receiver(options);
  try {
    receiver.Start();
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "sendora demo: cannot start the receiver: %s\n", failure.what());
    return 2;
  }
  std::printf("receiver: %s (files under %s)\n", receiver.BaseUrl().c_str(), options.dir.c_str());

  dispatch::HeadlessDispatcher dispatcher;
  dispatch::ScopedCurrent current(dispatcher);
  HeadlessHost host(dispatcher);
  com::PropertyBag parameters;
  parameters.Write(u"Action", com::Variant(com::Utf8ToUtf16(receiver.BaseUrl() + "/upload")));
  parameters.Write(u"FilesPerOnePackageCount", com::Variant(std::int32_t{3}));
  parameters.Write(u"HashAlgorithm", com::Variant(std::u16string(u"MD5")));
  // Beside the default 96 x 96 thumbnail, a larger one that keeps the photo's EXIF block.
  parameters.Write(u"UploadThumbnail2FitMode", com::Variant(std::u16string(u"Width")));
  parameters.Write(u"UploadThumbnail2Width", com::Variant(std::int32_t{320}));
  parameters.Write(u"UploadThumbnail2Height", com::Variant(std::int32_t{240}));
  parameters.Write(u"UploadThumbnail2CopyExif", com::Variant(std::u16string(u"true")));
  host.LoadParameters(parameters);
  host.SetPageAddress(com::Utf8ToUtf16(receiver.BaseUrl() + "/demo/page.html"));
  host.Uploads().AddField(com::Bstr(u"album"), com::Bstr(u"Sendora demo"));

  // items owns the holders and list holds raw pointers to them for SendAndWait, so items must
  // outlive that call.
  std::vector<std::shared_ptr<upload::ItemHolder>> items;
  std::vector<upload::ItemHolder*> list;
  for (const auto& image : images) {
    items.push_back(std::make_shared<upload::ItemHolder>(image));
    list.push_back(items.back().get());
  }
  // images was checked to be non-empty above, so front() exists.
  items.front()->SetDescription(u"The first picture");

  std::string outcome;
  std::u16string last_status;
  host.onProgress = [&](const ProgressArgs& event) {
    const std::string status = com::Utf16ToUtf8(event.status);
    const std::string text = com::Utf16ToUtf8(event.statusText);
    // Comparing with last_status prints PREPARE only when it follows a different status, so a run
    // of PREPARE events gives one line.
    if (event.status == u"PREPARE" && event.status != last_status) {
      std::printf("%-8s %3d%%  file %lld of %lld: %s\n", status.c_str(), event.progressValue,
                  static_cast<long long>(event.valueMax), static_cast<long long>(event.value),
                  fs::path(text).filename().c_str());
    } else if (event.status == u"UPLOAD" && event.valueMax == event.value) {
      std::printf("%-8s %3d%%  %lld bytes sent\n", status.c_str(), event.progressValue,
                  static_cast<long long>(event.value));
    } else if (event.status != u"PREPARE" && event.status != u"UPLOAD") {
      std::printf("%-8s %s\n", status.c_str(), Shorten(text, 70).c_str());
      outcome = status;
    }
    last_status = event.status;
  };
  host.onMessage = [](std::u16string_view text) {
    std::printf("message: %s\n", com::Utf16ToUtf8(text).c_str());
  };
  // The two-minute limit bounds how long RunDemo waits; the receiver's requests are listed
  // afterwards whatever the outcome.
  host.SendAndWait(list, std::chrono::minutes(2));

  PrintReceived(receiver.Requests());
  PrintThumbnails(receiver.Requests());
  receiver.Stop();
  return outcome == "COMPLETE" ? 0 : 1;
}

}  // namespace sendora_cli
