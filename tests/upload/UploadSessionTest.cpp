/*
 * Runs the upload controller end to end through a headless host. Most tests set control
 * properties, add files as items, send them to a local receiver, cutting proxy or test server, and
 * pump the dispatcher until the session ends. They then check what arrived and the progress events
 * recorded. The fixture routes the host's callbacks into vectors of events, messages, navigations
 * and uploaded items, so a test reads the outcome afterwards or reacts mid-session through
 * onEvent_. StartReceiver has to run before a send that uses the receiver, because it also sets
 * the page address and the Action target. Where a format needs it, results are compared against
 * OpenSSL, ImageMagick and exiftool.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "apps/sendora/HeadlessHost.h"
#include "pixova/Common/BitmapData.h"
#include "pixova/Common/Library.h"
#include "platform/com/Unicode.h"
#include "tests/pixova/support/ImageFiles.h"
#include "tests/pixova/support/PictureCompare.h"
#include "tests/support/CuttingProxy.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TusServer.h"
#include "tests/support/WebServer.h"
#include "upload/ItemHolder.h"
#include "upload/LoginQuestion.h"
#include "upload/ResumableUpload.h"
#include "upload/UploadController.h"
#include "upload/testing/Receiver.h"

namespace upload {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ReceivedPart;
using testing::Receiver;
using testing::ReceiverOptions;

// One recorded Progress event, in UTF-8.
struct ProgressEvent {
  // The stage name, such as START, PREPARE, UPLOAD, WAITING, COMPLETE, ERROR or CANCEL. Statuses()
  // and EventsOf() compare it as plain text.
  std::string status;
  // The session's overall scale. The tests expect it not to fall within one attempt, COMPLETE
  // aside, and to read 100 on the last UPLOAD event.
  std::int32_t progressValue;
  // The meaning of the pair depends on the status. For WAITING, valueMax is the milliseconds
  // waited so far and value is the whole wait. For UPLOAD, valueMax is the bytes sent and value is
  // the file size. For PREPARE, valueMax is the files prepared and value is their total. For ERROR
  // and CANCEL, value is a code the tests compare as a number.
  std::int64_t valueMax;
  std::int64_t value;
  // Holds an error text, a server's page or a wait message; the tests search it for the login
  // secret and for HTML.
  std::string statusText;
};

// The fields of one file with the default settings (one thumbnail), in the order they go.
const std::vector<std::string> kOneFileFields{"Description_1",
                                              "Width_1",
                                              "Height_1",
                                              "Angle_1",
                                              "HorizontalResolution_1",
                                              "VerticalResolution_1",
                                              "SourceFileSize_1",
                                              "SourceFileCreatedDateTime_1",
                                              "SourceFileLastModifiedDateTime_1",
                                              "SourceFileCreatedDateTimeLocal_1",
                                              "SourceFileLastModifiedDateTimeLocal_1",
                                              "FileName_1",
                                              "Thumbnail1FileSize_1",
                                              "Thumbnail1Width_1",
                                              "Thumbnail1Height_1",
                                              "SourceFile_1",
                                              "Thumbnail1_1"};

// The Base64 digest of a file by OpenSSL, as a HashCode field carries it.
std::string OpenSslDigest(const std::string& algorithm, const fs::path& file) {
  // openssl writes the raw digest and base64 encodes it, giving the same Base64 form the HashCode
  // parts carry. The trailing newline that base64 ends with is trimmed before returning, so the
  // result compares equal to the part value.
  std::string out = testsupport::RunCommand("openssl dgst -" + algorithm + " -binary '" +
                                            file.string() + "' | base64");
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Keeps one host per test with its dispatcher made current, and records every callback the host
// makes into plain vectors that tests inspect after the session or watch through onEvent_.
class UploadSessionTest : public ::testing::Test {
 protected:
  // tmpdir_ reads temp_.Path() here, which works because temp_ is declared before it and so is
  // already built; the session's temporary folder is later looked for under temp_.
  UploadSessionTest() : tmpdir_(temp_.Path()) {
    // Each event is stored, in UTF-8, before onEvent_ runs. A hook therefore sees the full history
    // so far and can change settings or stop the controller mid-session.
    host_.onProgress = [this](const sendora_cli::ProgressArgs& args) {
      events_.push_back({com::Utf16ToUtf8(args.status), args.progressValue, args.valueMax,
                         args.value, com::Utf16ToUtf8(args.statusText)});
      if (onEvent_) onEvent_(events_.back());
    };
    // Counts calls and returns before_upload_result_. -1 lets the send go on; 0 refuses it with an
    // ERROR event of value 12, as RefusalsComeAsErrorsWithoutASession shows.
    host_.onBeforeUpload = [this] {
      ++before_upload_calls_;
      return before_upload_result_;
    };
    host_.onMessage = [this](std::u16string_view text) {
      messages_.push_back(com::Utf16ToUtf8(text));
    };
    host_.onNavigate = [this](std::u16string_view address) {
      navigations_.push_back(com::Utf16ToUtf8(address));
    };
    // Items are recorded by address, so a test compares the list with Items(), which yields the
    // same pointers in add order.
    host_.onItemUploaded = [this](ItemHolder& item) { uploaded_.push_back(&item); };
  }

  // An ASSERT in a void helper only leaves the helper. The failure still marks the test, but the
  // caller carries on unless it checks for fatal failures.
  void Set(std::u16string_view name, com::Variant value) {
    ASSERT_EQ(host_.PutProperty(name, std::move(value)), com::S_OK) << com::Utf16ToUtf8(name);
  }

  void StartReceiver(ReceiverOptions options = {}) {
    // Any dir the caller set is overwritten, so every receiver of the fixture stores into
    // temp_/received.
    options.dir = temp_ / "received";
    receiver_ = std::make_unique<Receiver>(options);
    receiver_->Start();
    // The page sits under /forms/, so a relative Action resolves to a path under /forms/, as
    // ARelativeActionResolvesAgainstThePageWithItsHeaders checks.
    host_.SetPageAddress(com::Utf8ToUtf16(receiver_->BaseUrl() + "/forms/page.html"));
    Set(u"Action", com::Utf8ToUtf16(receiver_->BaseUrl() + "/upload"));
  }

  // Creates temp_/files on demand. The holder lives in items_ behind a shared_ptr, so the returned
  // reference stays valid when items_ grows.
  ItemHolder& AddFile(const std::string& name, const std::string& content) {
    fs::create_directories(temp_ / "files");
    const fs::path path = temp_ / "files" / name;
    testsupport::WriteFile(path, content);
    items_.push_back(std::make_shared<ItemHolder>(path));
    return *items_.back();
  }

  // Raw pointers in add order; items_ keeps ownership, so the list is only valid while the fixture
  // holds those items.
  std::vector<ItemHolder*> Items() {
    std::vector<ItemHolder*> list;
    for (auto& item : items_) list.push_back(item.get());
    return list;
  }

  // Sends the items and pumps until the session has ended; the last event ends it.
  void SendAndWait(std::chrono::milliseconds limit = 30s) {
    const auto list = Items();
    // EXPECT rather than ASSERT: a send that runs past the limit still leaves its events for the
    // checks that follow.
    EXPECT_TRUE(host_.SendAndWait(list, limit));
    // A placeholder keeps events_.back() valid for callers that read it when the host reported
    // nothing.
    if (events_.empty()) events_.push_back({"(none)", 0, 0, 0, ""});
  }

  // Sends the items, which must go in one package of a session that completes, and hands
  // back what the receiver got.
  void SendOnePackage(testing::ReceivedRequest& request) {
    // Callers wrap this in ASSERT_NO_FATAL_FAILURE, because its ASSERTs end only the helper.
    // Without the wrap, a failed session would leave request empty and the test would go on.
    SendAndWait();
    ASSERT_EQ(events_.back().status, "COMPLETE") << events_.back().statusText;
    const auto requests = receiver_->Requests();
    ASSERT_EQ(requests.size(), 1u);
    request = requests[0];
  }

  // Collapses runs of one status and keeps later repeats. For example, START, PREPARE, PREPARE,
  // UPLOAD, PREPARE, UPLOAD, COMPLETE becomes START, PREPARE, UPLOAD, PREPARE, UPLOAD, COMPLETE,
  // so the pattern shows one PREPARE and UPLOAD pair per package.
  std::vector<std::string> Statuses() const {
    std::vector<std::string> statuses;
    for (const auto& event : events_) {
      if (statuses.empty() || statuses.back() != event.status) statuses.push_back(event.status);
    }
    return statuses;
  }

  // Every event of the one status in order, with nothing collapsed, so counts and per-event values
  // can be checked.
  std::vector<ProgressEvent> EventsOf(const std::string& status) const {
    std::vector<ProgressEvent> found;
    for (const auto& event : events_) {
      if (event.status == status) found.push_back(event);
    }
    return found;
  }

  // Part names in the order the body carried them, which is the order several tests assert.
  static std::vector<std::string> PartNames(const testing::ReceivedRequest& request) {
    std::vector<std::string> names;
    for (const auto& part : request.parts) names.push_back(part.name);
    return names;
  }

  // Item preparation decodes and encodes pictures.
  Pixova::LibraryScope library_;
  // Declared before tmpdir_, whose initializer reads it.
  testsupport::TempFolder temp_;
  testsupport::ScopedTmpDir tmpdir_;
  // current_ makes dispatcher_ current. Declaration order builds it after dispatcher_ and before
  // host_, and destroys it after host_.
  dispatch::HeadlessDispatcher dispatcher_;
  dispatch::ScopedCurrent current_{dispatcher_};
  sendora_cli::HeadlessHost host_{dispatcher_};
  // A reference into host_, valid for the fixture's life; tests use it for Send, Stop and AddField
  // directly.
  UploadController& controller_ = host_.Uploads();
  // Replaced per case by OnlyFailuresThatMayPassAreSentAgain; requests accumulate across sessions
  // while one receiver stays.
  std::unique_ptr<Receiver> receiver_;
  std::vector<std::shared_ptr<ItemHolder>> items_;
  std::vector<ProgressEvent> events_;
  // Runs after each stored event; tests set it to stop or reconfigure mid-session and clear it
  // before the next session.
  std::function<void(const ProgressEvent&)> onEvent_;
  std::vector<std::string> messages_;
  std::vector<std::string> navigations_;
  std::vector<ItemHolder*> uploaded_;
  // -1 lets the send proceed; RefusalsComeAsErrorsWithoutASession sets 0 to make BeforeUpload
  // refuse.
  std::int32_t before_upload_result_ = -1;
  int before_upload_calls_ = 0;
};

// Five files with two per package give three packages holding 2, 2 and 1 files, all sharing one
// package guid.
TEST_F(UploadSessionTest, PackagesAreSplitAndNumberedWithOneGuid) {
  StartReceiver();
  Set(u"FilesPerOnePackageCount", 2);
  for (int i = 1; i <= 5; ++i)
    AddFile("file" + std::to_string(i) + ".txt", std::string(100 * i, 'a' + i));
  SendAndWait();

  ASSERT_EQ(events_.back().status, "COMPLETE") << events_.back().statusText;
  const auto requests = receiver_->Requests();
  ASSERT_EQ(requests.size(), 3u);
  const std::vector<std::string> counts{"2", "2", "1"};
  std::set<std::string> guids;
  // Package p starts with file 2p+1. For p = 2 that is file5, 500 bytes of 'f', sent alone because
  // the count is 1.
  for (std::size_t p = 0; p < requests.size(); ++p) {
    const auto& request = requests[p];
    EXPECT_EQ(request.target, "/upload");
    EXPECT_EQ(request.Part("FileCount")->value, counts[p]);
    EXPECT_EQ(request.Part("PackageIndex")->value, std::to_string(p));
    EXPECT_EQ(request.Part("PackageCount")->value, "3");
    guids.insert(request.Part("PackageGuid")->value);
    // Suffixes restart at 1 in every package.
    ASSERT_NE(request.Part("SourceFile_1"), nullptr);
    EXPECT_EQ(request.Part("SourceFile_1")->fileName, "file" + std::to_string(2 * p + 1) + ".txt");
    // rfind with position 0 is a prefix test; the content type is followed by parameters after the
    // semicolon.
    EXPECT_EQ(request.Part("SourceFile_1")->contentType.rfind("application/octet-stream;", 0), 0u);
    EXPECT_EQ(request.Part("SourceFile_1")->size, 100 * (2 * p + 1));
    EXPECT_EQ(testsupport::ReadFile(request.folder / request.Part("SourceFile_1")->storedFile),
              std::string(100 * (2 * p + 1), 'a' + 2 * p + 1));
  }
  // Every package carries the same guid, which has a fixed length of 38 characters.
  ASSERT_EQ(guids.size(), 1u);
  EXPECT_EQ(guids.begin()->size(), 38u);
  // Each package shows its own PREPARE then UPLOAD, so preparation and sending alternate in the
  // reported stages.
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"START", "PREPARE", "UPLOAD", "PREPARE", "UPLOAD",
                                                  "PREPARE", "UPLOAD", "COMPLETE"}));
  EXPECT_EQ(messages_, std::vector<std::string>{"Upload complete."});
  // After the session the host is back to BusyIdle.
  EXPECT_EQ(host_.GetBusyState(), BusyIdle);
}

// Which of some files were opened since it began watching, through inotify.
class FileOpens {
 public:
  // The inotify instance is non-blocking, so read returns at once when nothing waits. There is one
  // IN_OPEN watch per file, in the given order, so index i of watches_ and seen_ names files[i].
  // Watches made before a send catch every later open of those files.
  explicit FileOpens(const std::vector<fs::path>& files)
      : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), seen_(files.size(), false) {
    for (const fs::path& file : files)
      watches_.push_back(::inotify_add_watch(fd_, file.c_str(), IN_OPEN));
  }
  // Closing the inotify descriptor drops all its watches with it.
  ~FileOpens() { ::close(fd_); }
  FileOpens(const FileOpens&) = delete;
  FileOpens& operator=(const FileOpens&) = delete;

  // Whether file `index` was opened, waiting for it up to `limit`.
  bool WaitFor(std::size_t index, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!Seen(index)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd ready{fd_, POLLIN, 0};
      ::poll(&ready, 1, static_cast<int>(left.count()));
    }
    return true;
  }
  // Drains every pending event and marks any watched file that was opened. seen_ only ever turns
  // true, so an open seen once stays recorded for later calls.
  bool Seen(std::size_t index) {
    // Aligned for inotify_event so the buffer can be read through that type.
    alignas(inotify_event) char buffer[4096];
    // The loop ends when read returns 0 or -1; with IN_NONBLOCK, -1 is what an empty queue gives.
    for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;) {
      for (char* at = buffer; at < buffer + got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        for (std::size_t i = 0; i < watches_.size(); ++i) {
          if (watches_[i] == event->wd) seen_[i] = true;
        }
        // Each record is the fixed header plus len bytes of name, so the step lands on the next
        // record.
        at += sizeof(inotify_event) + event->len;
      }
    }
    return seen_[index];
  }

 private:
  // Owned inotify descriptor, closed by the destructor; copying is deleted so it is closed once.
  int fd_;
  std::vector<int> watches_;
  std::vector<bool> seen_;
};

// While a package is on the wire the next one is prepared, and not the one after it: the
// receiver gets the first package only once the second file has been opened, and by then the
// third has not been. Packages and events keep their order.
TEST_F(UploadSessionTest, TheNextPackageIsPreparedWhileOneIsSent) {
  StartReceiver();
  Set(u"FilesPerOnePackageCount", 1);
  for (int i = 1; i <= 3; ++i) AddFile("file" + std::to_string(i) + ".txt", std::string(1000, 'x'));
  // Only file2 and file3 are watched: index 0 is file2, index 1 is file3.
  FileOpens opens({temp_ / "files" / "file2.txt", temp_ / "files" / "file3.txt"});
  bool second_prepared = false;
  // Starts true, and second_prepared starts false, so a hook that never ran fails both
  // expectations instead of passing.
  bool third_prepared = true;
  bool held = false;
  // The proxy forwards to the receiver without cuts. std::exchange makes only the first call of
  // the hook do anything. That call waits up to 20 s for file2 to be opened and then samples
  // whether file3 already was.
  testsupport::CuttingProxy proxy(receiver_->Port(), {}, [&] {
    if (std::exchange(held, true)) return;
    second_prepared = opens.WaitFor(0, 20s);
    third_prepared = opens.Seen(1);
  });
  // Action now points at the proxy, so every package passes through it on the way to the receiver.
  Set(u"Action", com::Utf8ToUtf16("http://127.0.0.1:" + std::to_string(proxy.Port()) + "/upload"));
  SendAndWait();

  EXPECT_TRUE(second_prepared);
  EXPECT_FALSE(third_prepared);
  ASSERT_EQ(events_.back().status, "COMPLETE") << events_.back().statusText;
  const auto requests = receiver_->Requests();
  ASSERT_EQ(requests.size(), 3u);
  for (std::size_t p = 0; p < requests.size(); ++p) {
    EXPECT_EQ(requests[p].Part("PackageIndex")->value, std::to_string(p));
    EXPECT_EQ(requests[p].Part("SourceFile_1")->fileName, "file" + std::to_string(p + 1) + ".txt");
  }
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"START", "PREPARE", "UPLOAD", "PREPARE", "UPLOAD",
                                                  "PREPARE", "UPLOAD", "COMPLETE"}));
  // Every item is reported uploaded, in the order it was added.
  EXPECT_EQ(uploaded_, Items());
  // The progress of one scale only moves forward.
  int last = 0;
  // Checked across all packages of the session; COMPLETE events are left out.
  for (const auto& event : events_) {
    if (event.status == "COMPLETE") continue;
    EXPECT_GE(event.progressValue, last) << event.status;
    last = event.progressValue;
  }
}

// The settings are read once, after BeforeUpload, whose handler may still change them. What
// the page changes while the files are on their way is for the next session: the running
// one keeps its packages as it counted them and its texts.
TEST_F(UploadSessionTest, SettingsChangedDuringTheUploadWaitForTheNextSession) {
  ReceiverOptions options;
  options.delay = 200ms;  // the first package is still on its way when the page changes
  StartReceiver(options);
  // Settings are read after BeforeUpload, so the 1 set here decides this session's packaging.
  host_.onBeforeUpload = [this] {
    Set(u"FilesPerOnePackageCount", 1);
    return -1;
  };
  // Each PREPARE changes the count to 3 and the completion text. The running session still sends
  // three packages of one file and ends with the default message.
  onEvent_ = [this](const ProgressEvent& event) {
    if (event.status != "PREPARE") return;
    Set(u"FilesPerOnePackageCount", 3);
    Set(u"MessageUploadCompleteText", com::Variant(std::u16string(u"Changed.")));
  };
  for (int i = 1; i <= 3; ++i) AddFile("file" + std::to_string(i) + ".txt", "content");
  SendAndWait();

  ASSERT_EQ(events_.back().status, "COMPLETE") << events_.back().statusText;
  auto requests = receiver_->Requests();
  ASSERT_EQ(requests.size(), 3u);
  for (std::size_t p = 0; p < requests.size(); ++p) {
    EXPECT_EQ(requests[p].Part("FileCount")->value, "1");
    EXPECT_EQ(requests[p].Part("PackageIndex")->value, std::to_string(p));
    EXPECT_EQ(requests[p].Part("PackageCount")->value, "3");
    EXPECT_EQ(requests[p].Part("SourceFile_1")->fileName, "file" + std::to_string(p + 1) + ".txt");
  }
  EXPECT_EQ(messages_, std::vector<std::string>{"Upload complete."});

  // With the hooks gone, the values set during the first session apply: one package of all three
  // files and the changed message.
  onEvent_ = nullptr;
  host_.onBeforeUpload = [] { return -1; };
  messages_.clear();
  SendAndWait();
  ASSERT_EQ(events_.back().status, "COMPLETE") << events_.back().statusText;
  requests = receiver_->Requests();
  // The same receiver keeps the first session's three requests, so the new package is the fourth.
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests.back().Part("FileCount")->value, "3");
  EXPECT_EQ(messages_, std::vector<std::string>{"Changed."});
}

TEST_F(UploadSessionTest, PhonePhotosGoAsTheyAreWithTheirTypeAndJpegThumbnails) {
  // Any one missing tool skips the test, since each of the photos needs its own encoder.
  for (const char* tool : {"convert", "cwebp", "heif-enc", "avifenc"}) {
    if (!pixova_test::HaveTool(tool)) GTEST_SKIP() << tool << " makes the photos";
  }
  StartReceiver();
  // Thumbnail1 is fitted into 40x40; Thumbnail2 keeps the picture's own size.
  Set(u"UploadThumbnail1FitMode", u"Fit");
  Set(u"UploadThumbnail1Width", 40);
  Set(u"UploadThumbnail1Height", 40);
  Set(u"UploadThumbnail2FitMode", u"ActualSize");
  fs::create_directories(temp_ / "files");
  const std::string rose = (temp_ / "rose.png").string();
  // ImageMagick's built-in rose picture is the source of all three photos; the test expects it at
  // 70x46.
  ASSERT_EQ(pixova_test::Run("convert rose: " + pixova_test::Quote(rose)), 0);
  struct Photo {
    const char* name;
    std::string command;
    const char* contentType;
  };
  const Photo photos[] = {
      {"rose.heic", "heif-enc -q 80 IN -o OUT", "image/heic"},
      {"rose.avif", "avifenc -s 8 IN OUT", "image/avif"},
      {"rose.webp", "cwebp -quiet -q 80 IN -o OUT", "image/webp"},
  };
  for (const Photo& photo : photos) {
    const fs::path path = temp_ / "files" / photo.name;
    // IN and OUT in the template are replaced with the source and target paths.
    const std::string command =
        testsupport::WithWords(photo.command, {{"IN", rose}, {"OUT", path.string()}});
    ASSERT_EQ(pixova_test::Run(command), 0) << command;
    items_.push_back(std::make_shared<ItemHolder>(path));
  }
  testing::ReceivedRequest request;
  ASSERT_NO_FATAL_FAILURE(SendOnePackage(request));
  for (std::size_t n = 0; n < std::size(photos); ++n) {
    const std::string suffix = "_" + std::to_string(n + 1);
    const ReceivedPart* source = request.Part("SourceFile" + suffix);
    ASSERT_NE(source, nullptr) << photos[n].name;
    EXPECT_EQ(source->contentType.rfind(photos[n].contentType, 0), 0u) << source->contentType;
    // The original goes as it is.
    EXPECT_EQ(testsupport::ReadFile(request.folder / source->storedFile),
              testsupport::ReadFile(temp_ / "files" / photos[n].name));
    // Fitting 70x46 into 40x40 limits the width: 46*40/70 is about 26.3, and the expected height
    // is 26.
    EXPECT_EQ(request.Part("Width" + suffix)->value, "70") << photos[n].name;
    EXPECT_EQ(request.Part("Height" + suffix)->value, "46") << photos[n].name;
    EXPECT_EQ(request.Part("Thumbnail1Width" + suffix)->value, "40") << photos[n].name;
    EXPECT_EQ(request.Part("Thumbnail1Height" + suffix)->value, "26") << photos[n].name;
    // Both thumbnails are JPEG files, the ActualSize one of the picture's whole size.
    for (const char* thumbnail : {"Thumbnail1", "Thumbnail2"}) {
      const ReceivedPart* part = request.Part(thumbnail + suffix);
      ASSERT_NE(part, nullptr) << photos[n].name << " " << thumbnail;
      EXPECT_EQ(part->contentType.rfind("image/jpeg", 0), 0u) << part->contentType;
      // identify prints the format and the size, which must be JPEG whatever the source format
      // was.
      const std::string size =
          testsupport::RunCommand("identify -format '%m %wx%h' " +
                                  pixova_test::Quote((request.folder / part->storedFile).string()));
      EXPECT_EQ(size,
                std::string("JPEG ") + (thumbnail == std::string("Thumbnail1") ? "40x26" : "70x46"))
          << photos[n].name << " " << thumbnail;
    }
  }
}

TEST_F(UploadSessionTest, FieldsComeInTheirOrderWithTheAddFieldPairsFirst) {
  StartReceiver();
  // The named page form's fields go first in the body, ahead of the AddField pairs.
  Set(u"AdditionalFormName", u"form1");
  host_.SetPageForm(u"form1", {{u"formField", u"from the form"}});
  ItemHolder& item = AddFile("photo.jpg", "not really a jpeg");
  item.SetDescription(u"A description");
  // A repeated name is kept as a second pair, and an empty value is accepted.
  EXPECT_EQ(controller_.AddField(com::Bstr(u"same"), com::Bstr(u"first")), com::S_OK);
  EXPECT_EQ(controller_.AddField(com::Bstr(u"same"), com::Bstr()), com::S_OK);
  // A 261-character name, an empty name and a 150001-character value are each refused with
  // E_INVALIDARG, and none of them appears in the body.
  EXPECT_EQ(controller_.AddField(com::Bstr(std::u16string(261, u'n')), com::Bstr(u"x")),
            com::E_INVALIDARG);
  EXPECT_EQ(controller_.AddField(com::Bstr(), com::Bstr(u"x")), com::E_INVALIDARG);
  EXPECT_EQ(controller_.AddField(com::Bstr(u"big"), com::Bstr(std::u16string(150001, u'v'))),
            com::E_INVALIDARG);
  testing::ReceivedRequest request;
  ASSERT_NO_FATAL_FAILURE(SendOnePackage(request));
  // Order: form fields, then AddField pairs in call order, then the package fields, then the
  // per-file fields.
  std::vector<std::string> expected{"formField",    "same",         "same",       "FileCount",
                                    "PackageIndex", "PackageCount", "PackageGuid"};
  expected.insert(expected.end(), kOneFileFields.begin(), kOneFileFields.end());
  EXPECT_EQ(PartNames(request), expected);
  // parts[1] and parts[2] are the two "same" pairs, in the order they were added.
  EXPECT_EQ(request.parts[1].value, "first");
  EXPECT_EQ(request.parts[2].value, "");
  EXPECT_EQ(request.Part("Description_1")->value, "A description");
  // FileName_1 carries the full local path, whereas SourceFile_1's file name is just the name.
  EXPECT_EQ(request.Part("FileName_1")->value, item.GetPath().string());
  // The pairs went with that session: the next one starts without them.
  EXPECT_TRUE(controller_.PendingFields().empty());
}

TEST_F(UploadSessionTest, HashesMatchIndependentDigests) {
  StartReceiver();
  // Names are separated by semicolons and matched without regard to case; "md5" yields
  // HashCodeMD5. The unknown name does not stop the others.
  Set(u"HashAlgorithm", u"md5;sha;unknown;MD2");
  std::string content;
  // Since 7 is odd, the low byte of i*7 runs through all 256 values every 256 steps, so the
  // content covers every byte value.
  for (int i = 0; i < 10000; ++i) content += static_cast<char>(i * 7);
  ItemHolder& item = AddFile("data.bin", content);
  testing::ReceivedRequest request;
  ASSERT_NO_FATAL_FAILURE(SendOnePackage(request));
  EXPECT_EQ(request.Part("HashCodeMD5_1")->value, OpenSslDigest("md5", item.GetPath()));
  EXPECT_EQ(request.Part("HashCodeSHA_1")->value, OpenSslDigest("sha1", item.GetPath()));
  // A 16-byte MD5 digest takes ceil(16/3)*4 = 24 Base64 characters.
  EXPECT_EQ(request.Part("HashCodeMD5_1")->value.size(), 24u);
  // MD2 (not in OpenSSL's default build): present, 16 bytes in Base64.
  ASSERT_NE(request.Part("HashCodeMD2_1"), nullptr);
  EXPECT_EQ(request.Part("HashCodeMD2_1")->value.size(), 24u);
  const auto names = PartNames(request);
  // Gives a part's position, or names.size() when absent, which would break the ordering checks
  // below.
  const auto at = [&](const std::string& name) {
    return std::find(names.begin(), names.end(), name) - names.begin();
  };
  // Hash fields sit after VerticalResolution_1 and before SourceFileSize_1, in the order they were
  // listed.
  EXPECT_LT(at("VerticalResolution_1"), at("HashCodeMD5_1"));
  EXPECT_LT(at("HashCodeMD5_1"), at("HashCodeSHA_1"));
  EXPECT_LT(at("HashCodeSHA_1"), at("HashCodeMD2_1"));
  EXPECT_LT(at("HashCodeMD2_1"), at("SourceFileSize_1"));
}

// Files up to 1 MiB are read whole; larger ones are read from the file while the body is
// sent, after their hashes have read them through. Every size around those limits arrives
// whole, with hashes of what arrived.
TEST_F(UploadSessionTest, FilesAroundTheCopyLimitsArriveWholeWithTheirHashes) {
  StartReceiver();
  Set(u"HashAlgorithm", u"md5");
  constexpr std::size_t kMiB = 1 << 20;
  // Sizes on each side of 1 MiB, plus one of several MiB that is not block aligned.
  const std::size_t sizes[] = {1, kMiB - 1, kMiB, kMiB + 1, 3 * kMiB + 17};
  // A fixed seed makes the contents the same on every run.
  std::mt19937 random(5);
  std::vector<std::string> contents;
  for (std::size_t n = 0; n < std::size(sizes); ++n) {
    std::string content(sizes[n], '\0');
    // mt19937 yields 32-bit values; only the low byte is kept.
    for (char& c : content) c = static_cast<char>(random());
    AddFile("file" + std::to_string(n + 1) + ".bin", content);
    contents.push_back(std::move(content));
  }
  testing::ReceivedRequest request;
  ASSERT_NO_FATAL_FAILURE(SendOnePackage(request));
  for (std::size_t n = 0; n < contents.size(); ++n) {
    SCOPED_TRACE(sizes[n]);
    const std::string suffix = "_" + std::to_string(n + 1);
    const ReceivedPart* source = request.Part("SourceFile" + suffix);
    ASSERT_NE(source, nullptr);
    const fs::path stored = request.folder / source->storedFile;
    // EXPECT_TRUE on == keeps gtest from printing megabytes of content on a mismatch.
    EXPECT_TRUE(testsupport::ReadFile(stored) == contents[n]);
    EXPECT_EQ(request.Part("SourceFileSize" + suffix)->value, std::to_string(sizes[n]));
    // Hashed from what was stored, so the field must describe what arrived, not just the local
    // file.
    EXPECT_EQ(request.Part("HashCodeMD5" + suffix)->value, OpenSslDigest("md5", stored));
  }
}

TEST_F(UploadSessionTest, AFailedPackageIsSentAgainAfterTheWait) {
  ReceiverOptions options;
  // Only the first request fails, so the retry is accepted.
  options.failCount = 1;
  StartReceiver(options);
  Set(u"AutoRecoverMaxTriesCount", 2);
  Set(u"AutoRecoverTimeOut", 2000);
  AddFile("a.txt", "abc");
  SendAndWait();

  ASSERT_EQ(events_.back().status, "COMPLETE");
  EXPECT_EQ(receiver_->Requests().size(), 2u);
  const auto waiting = EventsOf("WAITING");
  // A 2000 ms wait is reported at its start and once a second after: 0, 1000 and 2000 of 2000.
  ASSERT_EQ(waiting.size(), 3u);
  for (std::size_t i = 0; i < waiting.size(); ++i) {
    EXPECT_EQ(waiting[i].valueMax, static_cast<std::int64_t>(i * 1000));
    EXPECT_EQ(waiting[i].value, 2000);
    EXPECT_EQ(waiting[i].statusText, "Waiting for retry...");
  }
  // A retried package sends the same guid.
  const auto requests = receiver_->Requests();
  EXPECT_EQ(requests[0].Part("PackageGuid")->value, requests[1].Part("PackageGuid")->value);
}

TEST_F(UploadSessionTest, AServerErrorEndsWithItsPageAndValue11) {
  ReceiverOptions options;
  // Every request fails. With the default tries the package is sent once, and the session ends at
  // the first failure.
  options.failCount = 100;
  StartReceiver(options);
  Set(u"ShowDebugWindow", -1);
  AddFile("a.txt", "abc");
  SendAndWait();

  const ProgressEvent& last = events_.back();
  EXPECT_EQ(last.status, "ERROR");
  // With ShowDebugWindow set, the status text carries the server's HTML page and the value is 11.
  EXPECT_EQ(last.value, 11);
  EXPECT_NE(last.statusText.find("<html"), std::string::npos) << last.statusText;
  EXPECT_EQ(receiver_->Requests().size(), 1u);
  EXPECT_EQ(messages_, std::vector<std::string>{"Some server-side error occurred."});
  EXPECT_EQ(host_.GetBusyState(), BusyIdle);
}

TEST_F(UploadSessionTest, ASilentServerEndsWithTheTimeOut) {
  ReceiverOptions options;
  options.delay = 3000ms;
  StartReceiver(options);
  // The receiver holds its answer for 3000 ms against a 500 ms TimeOut, so the session ends in
  // ERROR with value 0 and the timeout message.
  Set(u"TimeOut", 500);
  AddFile("a.txt", "abc");
  SendAndWait();

  EXPECT_EQ(events_.back().status, "ERROR");
  EXPECT_EQ(events_.back().value, 0);
  EXPECT_EQ(messages_, std::vector<std::string>{"User-specified timeout has expired."});
}

TEST_F(UploadSessionTest, StopDuringTheRetryWaitCancelsAtOnce) {
  ReceiverOptions options;
  options.failCount = 100;
  StartReceiver(options);
  Set(u"AutoRecoverMaxTriesCount", 5);
  Set(u"AutoRecoverTimeOut", 20000);
  AddFile("a.txt", "abc");
  std::chrono::steady_clock::time_point stopped;
  onEvent_ = [&](const ProgressEvent& event) {
    // valueMax 0 marks a wait's first report, so Stop lands at the start of the 20 s wait.
    if (event.status == "WAITING" && event.valueMax == 0) {
      stopped = std::chrono::steady_clock::now();
      controller_.Stop();
    }
  };
  SendAndWait(10s);

  EXPECT_EQ(events_.back().status, "CANCEL");
  EXPECT_EQ(events_.back().value, 0);
  // The session must end within 2 s of Stop, far short of the 20 s wait, and with no second
  // request.
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, 2s);
  EXPECT_EQ(receiver_->Requests().size(), 1u);
  EXPECT_EQ(messages_, std::vector<std::string>{"Upload is cancelled."});
}

// A refusal the server would give again (a 4xx) is not sent again; 408 and 429 ask to come
// back later, and a server's own failure may pass.
TEST_F(UploadSessionTest, OnlyFailuresThatMayPassAreSentAgain) {
  Set(u"AutoRecoverMaxTriesCount", 3);
  // A zero wait lets each retry follow at once and keeps the loop short.
  Set(u"AutoRecoverTimeOut", 0);
  AddFile("a.txt", "abc");
  // Each case pairs a status with the expected request count: 1 means not sent again, 2 means sent
  // again once and accepted.
  const std::pair<int, std::size_t> cases[] = {{413, 1}, {404, 1}, {401, 1}, {408, 2},
                                               {429, 2}, {500, 2}, {503, 2}};
  for (const auto& [status, requests] : cases) {
    SCOPED_TRACE(status);
    ReceiverOptions options;
    // A fresh receiver in its own folder gives each case a count from zero; the one item is
    // reused, and Action follows the new port.
    options.dir = temp_ / ("received-" + std::to_string(status));
    options.failCount = 1;
    options.failStatus = status;
    receiver_ = std::make_unique<Receiver>(options);
    receiver_->Start();
    Set(u"Action", com::Utf8ToUtf16(receiver_->BaseUrl() + "/upload"));
    events_.clear();
    messages_.clear();
    SendAndWait();
    EXPECT_EQ(receiver_->Requests().size(), requests);
    if (requests == 1) {
      EXPECT_EQ(events_.back().status, "ERROR");
      EXPECT_EQ(events_.back().value, 11);
      EXPECT_TRUE(EventsOf("WAITING").empty());
    } else {
      EXPECT_EQ(events_.back().status, "COMPLETE");
    }
  }
}

// Every attempt of a package carries one Idempotency-Key, the same on its retries and new
// for the next package, made of the package guid and index.
TEST_F(UploadSessionTest, ARetryCarriesItsPackagesIdempotencyKey) {
  ReceiverOptions options;
  options.failCount = 1;
  StartReceiver(options);
  Set(u"FilesPerOnePackageCount", 2);
  Set(u"AutoRecoverMaxTriesCount", 2);
  Set(u"AutoRecoverTimeOut", 0);
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) AddFile(name, name);
  SendAndWait();
  ASSERT_EQ(events_.back().status, "COMPLETE");
  const auto requests = receiver_->Requests();
  // The first package fails once and is sent again, and the second goes once: three requests.
  ASSERT_EQ(requests.size(), 3u);
  const std::string guid = requests[0].Part("PackageGuid")->value;
  // For guid G, package 0 and its retry carry "G-0", quotes included, and package 1 carries "G-1".
  EXPECT_EQ(requests[0].Header("idempotency-key"), "\"" + guid + "-0\"");
  EXPECT_EQ(requests[1].Header("idempotency-key"), "\"" + guid + "-0\"");
  EXPECT_EQ(requests[2].Header("idempotency-key"), "\"" + guid + "-1\"");
}

// A 503 or 429 that says when to come back sets a wait longer than AutoRecoverTimeOut,
// counted down as usual, and never more than ten minutes.
TEST_F(UploadSessionTest, RetryAfterSetsTheWaitUpToTenMinutes) {
  // WebServer needs python3; without it the test is skipped.
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  testsupport::WebServer server;
  ASSERT_TRUE(server.Started());
  Set(u"AutoRecoverMaxTriesCount", 2);
  Set(u"AutoRecoverTimeOut", 1000);
  AddFile("a.txt", "abc");
  Set(u"Action", com::Utf8ToUtf16(server.Url("/busy/1/2/store")));
  SendAndWait();
  ASSERT_EQ(events_.back().status, "COMPLETE") << events_.back().statusText;
  std::vector<std::pair<std::int64_t, std::int64_t>> waiting;
  for (const auto& event : EventsOf("WAITING")) waiting.emplace_back(event.valueMax, event.value);
  // The wait is 2000 ms, not AutoRecoverTimeOut's 1000, and is counted down as usual at 0, 1000
  // and 2000.
  EXPECT_EQ(waiting, (std::vector<std::pair<std::int64_t, std::int64_t>>{
                         {0, 2000}, {1000, 2000}, {2000, 2000}}));
  // One refused request and its accepted retry.
  EXPECT_EQ(server.Log().size(), 2u);

  // An hour is cut to ten minutes; the visitor need not wait it out.
  events_.clear();
  Set(u"Action", com::Utf8ToUtf16(server.Url("/busy/1/3600/store")));
  onEvent_ = [&](const ProgressEvent& event) {
    // Stops at the first WAITING, so the test never sits through the capped wait.
    if (event.status == "WAITING") controller_.Stop();
  };
  SendAndWait();
  const auto capped = EventsOf("WAITING");
  ASSERT_FALSE(capped.empty());
  // 600000 ms is ten minutes, the ceiling the wait is cut to.
  EXPECT_EQ(capped[0].value, 600000);
  EXPECT_EQ(events_.back().status, "CANCEL");
}

// A server that wants a login asks the visitor once per session: the next package goes with
// it from the start. Cancel leaves the refusal as the outcome, not retried.
TEST_F(UploadSessionTest, ALoginIsAskedOnceAndCancelFailsThePackage) {
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  testsupport::WebServer server;
  ASSERT_TRUE(server.Started());
  std::vector<LoginPrompt> prompts;
  // The handler returns this answer; resetting it to empty below makes the next prompt a cancel.
  std::optional<net::Credentials> answer = net::Credentials("user", "secret");
  host_.onLogin = [&](const LoginPrompt& prompt) {
    prompts.push_back(prompt);
    return answer;
  };
  Set(u"FilesPerOnePackageCount", 1);
  Set(u"AutoRecoverMaxTriesCount", 3);
  AddFile("a.txt", "first");
  AddFile("b.txt", "second");
  Set(u"Action", com::Utf8ToUtf16(server.Url("/basic/store")));
  SendAndWait();
  ASSERT_EQ(events_.back().status, "COMPLETE") << events_.back().statusText;
  // Two packages and one prompt: the login is asked for once per session.
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_FALSE(prompts[0].proxy);
  EXPECT_EQ(com::Utf16ToUtf8(prompts[0].site), "http://127.0.0.1:" + std::to_string(server.Port()));
  EXPECT_EQ(com::Utf16ToUtf8(prompts[0].realm), "uploads");
  std::vector<std::string> schemes;
  for (const auto& request : server.Log()) schemes.push_back(request.loginScheme);
  // The first request goes without a login and is refused; its retry and the second package carry
  // Basic from the start.
  EXPECT_EQ(schemes, (std::vector<std::string>{"-", "Basic", "Basic"}));
  // Nothing of the login reaches the page.
  for (const auto& event : events_) EXPECT_EQ(event.statusText.find("secret"), std::string::npos);

  events_.clear();
  prompts.clear();
  answer.reset();
  SendAndWait();
  // A new session asks again; the cancelled prompt leaves the server's refusal as an ERROR with
  // value 11 and no WAITING, though three tries are allowed.
  EXPECT_EQ(prompts.size(), 1u);
  EXPECT_EQ(events_.back().status, "ERROR");
  EXPECT_EQ(events_.back().value, 11);
  EXPECT_EQ(events_.back().statusText, "login please");
  EXPECT_TRUE(EventsOf("WAITING").empty());
}

// A file from ResumableUploadMinFileSize on goes to the tus endpoint first; the package then
// names it in SourceFileUrl_N in place of carrying it, and a smaller file goes as always. A
// connection cut half way through resumes after the wait from where the server stands, within
// the tries; the upload's record goes once the package is accepted.
TEST_F(UploadSessionTest, LargeFilesGoToTheResumableEndpointFirst) {
  if (!testsupport::TusServer::NodePresent()) GTEST_SKIP() << "node is not installed";
  ASSERT_TRUE(testsupport::TusServer::Installed()) << testsupport::TusServer::InstallHint();
  const testsupport::TemporaryHome home;
  testsupport::TusServer tus;
  ASSERT_TRUE(tus.Started());
  // 3 MiB, far above the 100000-byte threshold set below, while small.txt stays under it.
  constexpr std::size_t kLarge = 3 << 20;
  // The proxy cuts the connection once kLarge/2 bytes have gone through it to the tus server.
  testsupport::CuttingProxy proxy(tus.Port(), {kLarge / 2});
  StartReceiver();
  Set(u"ResumableUploadUrl", com::Utf8ToUtf16(tus.Endpoint(proxy.Port())));
  Set(u"ResumableUploadMinFileSize", 100000);
  Set(u"AutoRecoverMaxTriesCount", 2);
  Set(u"AutoRecoverTimeOut", 1000);
  std::string large(kLarge, 'L');
  // Every 4096th byte holds its block number i>>12, so a block stored at the wrong offset changes
  // the content.
  for (std::size_t i = 0; i < large.size(); i += 4096) large[i] = static_cast<char>(i >> 12);
  ItemHolder& first = AddFile("large.bin", large);
  AddFile("small.txt", "small");
  testing::ReceivedRequest request;
  SendOnePackage(request);
  const std::vector<std::string> names = PartNames(request);
  // The large file is named by SourceFileUrl_1 instead of carried; the small one goes as
  // SourceFile_2.
  EXPECT_EQ(std::count(names.begin(), names.end(), "SourceFile_1"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "SourceFile_2"), 1);
  ASSERT_NE(request.Part("SourceFileUrl_1"), nullptr);
  const std::string address = request.Part("SourceFileUrl_1")->value;
  EXPECT_TRUE(address.starts_with(tus.Endpoint(proxy.Port()) + "/")) << address;
  EXPECT_TRUE(tus.Stored(address) == large);
  EXPECT_EQ(request.Part("SourceFileSize_1")->value, std::to_string(kLarge));
  // The record for this file and endpoint is gone once the package was accepted.
  EXPECT_FALSE(ResumableUpload::Remembered(
      ResumableUpload::Fingerprint(first.GetPath(), tus.Endpoint(proxy.Port()))));

  // One cut, one wait, and the second attempt went on from the server's offset.
  EXPECT_EQ(proxy.Cuts(), 1);
  EXPECT_FALSE(EventsOf("WAITING").empty());
  // A restart from zero would forward about 1.5 MiB before the cut plus 3 MiB after, well past the
  // 110% allowed.
  EXPECT_LT(proxy.Forwarded(), kLarge * 11 / 10) << "bytes sent to the endpoint";
  // Its bytes were reported as the upload of the first file, on the one scale: each attempt
  // moves forward, and the second starts its bytes where the first left them.
  bool reported = false;
  int last = 0;
  std::int64_t resumed_at = -1;
  bool after_wait = false;
  for (const auto& event : events_) {
    if (event.status == "WAITING") {
      // A new attempt starts a fresh forward-only check, so last resets after each wait.
      after_wait = true;
      last = 0;
      continue;
    }
    // An UPLOAD event's Value is the file's size, its ValueMax the bytes sent.
    if (event.status == "UPLOAD" && event.value == static_cast<std::int64_t>(kLarge)) {
      // The first report of the large file after the wait gives the resumed byte count; it must be
      // at least kLarge/4, that is 768 KiB.
      if (after_wait && resumed_at < 0) resumed_at = event.valueMax;
      if (event.valueMax == event.value) reported = true;
    }
    if (event.status == "COMPLETE") continue;
    EXPECT_GE(event.progressValue, last) << event.status;
    last = event.progressValue;
  }
  EXPECT_TRUE(reported);
  EXPECT_GE(resumed_at, static_cast<std::int64_t>(kLarge / 4));
}

TEST_F(UploadSessionTest, StopRightAfterSendCancelsBeforeAnythingIsSent) {
  StartReceiver();
  AddFile("a.txt", "abc");
  const auto list = Items();
  // Stop comes before the dispatcher has run at all, so nothing reaches the receiver and the
  // session ends as CANCEL.
  controller_.Send(list);
  controller_.Stop();
  ASSERT_TRUE(dispatcher_.RunUntil([&] { return host_.SessionEnded(); }, 10s));

  EXPECT_EQ(events_.back().status, "CANCEL");
  EXPECT_TRUE(receiver_->Requests().empty());
  EXPECT_EQ(host_.GetBusyState(), BusyIdle);
}

TEST_F(UploadSessionTest, ARelativeActionResolvesAgainstThePageWithItsHeaders) {
  StartReceiver();
  // Resolved against /forms/page.html, this becomes /forms/receive/here?x=1.
  Set(u"Action", u"receive/here?x=1");
  host_.SetCookie(u"session=abc; theme=dark");
  AddFile("a.txt", "abc");
  testing::ReceivedRequest request;
  ASSERT_NO_FATAL_FAILURE(SendOnePackage(request));
  EXPECT_EQ(request.target, "/forms/receive/here?x=1");
  EXPECT_EQ(com::Utf16ToUtf8(controller_.Targets().front()),
            receiver_->BaseUrl() + "/forms/receive/here?x=1");
  // The page's cookie and the page address as referer go with the request.
  EXPECT_EQ(request.Header("cookie"), "session=abc; theme=dark");
  EXPECT_EQ(request.Header("referer"), receiver_->BaseUrl() + "/forms/page.html");
  EXPECT_EQ(request.Header("accept"), "*/*");
  // Exactly one content-type header, naming the multipart boundary the body was built with.
  EXPECT_EQ(request.headers.count("content-type"), 1u);
  EXPECT_EQ(request.Header("content-type").rfind("multipart/form-data; boundary=", 0), 0u);
  // The receiver parsed the body with that boundary.
  EXPECT_NE(request.Part("SourceFile_1"), nullptr);
}

TEST_F(UploadSessionTest, TextIsSentInTheCodePage) {
  StartReceiver();
  // Text fields are encoded in code page 1251 instead of UTF-8.
  Set(u"CodePage", 1251);
  EXPECT_EQ(controller_.AddField(com::Bstr(u"greeting"),
                                 com::Bstr(u"\u041f\u0440\u0438\u0432\u0435\u0442")),
            com::S_OK);
  AddFile("a.txt", "abc");
  testing::ReceivedRequest request;
  ASSERT_NO_FATAL_FAILURE(SendOnePackage(request));
  // The value arrives as the code page's single-byte form, and its part's content type names
  // windows-1251.
  EXPECT_EQ(request.Part("greeting")->value, "\xcf\xf0\xe8\xe2\xe5\xf2");
  EXPECT_NE(request.Part("greeting")->contentType.find("windows-1251"), std::string::npos)
      << request.Part("greeting")->contentType;
}

TEST_F(UploadSessionTest, TemporaryFilesAreGoneAfterTheSession) {
  ReceiverOptions options;
  // With one file per package and the first request failing: package 0 twice, then package 1 once,
  // three requests in all.
  options.failCount = 1;
  StartReceiver(options);
  Set(u"AutoRecoverMaxTriesCount", 2);
  Set(u"AutoRecoverTimeOut", 0);
  Set(u"FilesPerOnePackageCount", 1);
  AddFile("a.txt", "abc");
  AddFile("b.txt", "def");
  SendAndWait();

  ASSERT_EQ(events_.back().status, "COMPLETE");
  EXPECT_EQ(receiver_->Requests().size(), 3u);
  // Without a wait the retry follows at once, after one report of 0 of 0.
  const auto waiting = EventsOf("WAITING");
  // A zero wait still reports once, at 0 of 0, before the retry.
  ASSERT_EQ(waiting.size(), 1u);
  EXPECT_EQ(waiting[0].valueMax, 0);
  EXPECT_EQ(waiting[0].value, 0);
  // The session's temporary folder exists under temp_ after the session and is left empty.
  const fs::path folder = temp_ / "Sendora_Temp";
  ASSERT_TRUE(fs::exists(folder));
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(UploadSessionTest, AFileGoneBeforeItsTurnFailsTheSessionAndLeavesNoTemporaryFile) {
  StartReceiver();
  AddFile("a.txt", "abc");
  ItemHolder& gone = AddFile("b.txt", "def");
  // The file is removed after its holder was made, so it goes missing only when its turn comes.
  fs::remove(gone.GetPath());
  SendAndWait();

  EXPECT_EQ(events_.back().status, "ERROR");
  EXPECT_EQ(events_.back().value, 0);
  // Nothing reaches the receiver, the file that still exists included, and the session ends in
  // ERROR with value 0.
  EXPECT_TRUE(receiver_->Requests().empty());
  EXPECT_EQ(host_.GetBusyState(), BusyIdle);
  const fs::path folder = temp_ / "Sendora_Temp";
  // The temporary folder either was never made or was left empty.
  EXPECT_TRUE(!fs::exists(folder) || fs::is_empty(folder));
}

TEST_F(UploadSessionTest, RefusalsComeAsErrorsWithoutASession) {
  StartReceiver();
  before_upload_result_ = 0;
  AddFile("a.txt", "abc");
  // Refusals are reported during Send itself, so no pumping is needed before checking events_.
  controller_.Send(Items());
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].status, "ERROR");
  EXPECT_EQ(events_[0].value, 12);
  EXPECT_EQ(before_upload_calls_, 1);

  before_upload_result_ = -1;
  // A folder entry is never sent.
  items_.front() = std::make_shared<ItemHolder>(temp_ / "files", true);
  controller_.Send(Items());
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[1].value, 1);
  EXPECT_EQ(events_[1].statusText, "No files to send");

  // Index 2 is past the one-item list, so the send is refused with "Index is out of bounds".
  controller_.SendItem(2, Items());
  ASSERT_EQ(events_.size(), 3u);
  EXPECT_EQ(events_[2].statusText, "Index is out of bounds");
  // No session started and no request reached the receiver.
  EXPECT_FALSE(controller_.IsRunning());
  EXPECT_TRUE(receiver_->Requests().empty());
}

TEST_F(UploadSessionTest, SendItemSendsTheChosenUploadableEntryAlone) {
  StartReceiver();
  AddFile("a.txt", "a");
  items_.push_back(std::make_shared<ItemHolder>(temp_ / "files", true));
  AddFile("c.txt", "ccc");
  const auto list = Items();
  // Indices count from zero: index 2 is c.txt, sent alone in a one-file package.
  controller_.SendItem(2, list);
  ASSERT_TRUE(dispatcher_.RunUntil([&] { return host_.SessionEnded(); }, 30s));

  ASSERT_EQ(events_.back().status, "COMPLETE");
  const auto requests = receiver_->Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Part("FileCount")->value, "1");
  EXPECT_EQ(requests[0].Part("SourceFile_1")->fileName, "c.txt");
}

TEST_F(UploadSessionTest, UploadedFilesAreReportedAndThePageMovesOn) {
  StartReceiver();
  // -1 switches each of these options on.
  Set(u"UncheckUploadedFiles", -1);
  Set(u"RedirectUrl", u"http://127.0.0.1/done.html");
  Set(u"SilentMode", -1);
  AddFile("a.txt", "abc");
  // An empty file is still an item and is reported uploaded.
  AddFile("b.txt", "");
  SendAndWait();
  // An extra short pump lets anything queued after the session's end run before the checks.
  dispatcher_.ProcessEvents(50ms);

  ASSERT_EQ(events_.back().status, "COMPLETE");
  EXPECT_EQ(uploaded_, Items());
  EXPECT_EQ(navigations_, std::vector<std::string>{"http://127.0.0.1/done.html"});
  EXPECT_TRUE(messages_.empty());
  const auto prepare = EventsOf("PREPARE");
  ASSERT_FALSE(prepare.empty());
  // PREPARE counts prepared files against the total: 1 of 2 first, 2 of 2 last.
  EXPECT_EQ(prepare.front().valueMax, 1);
  EXPECT_EQ(prepare.back().valueMax, 2);
  EXPECT_EQ(prepare.back().value, 2);
  const auto upload = EventsOf("UPLOAD");
  ASSERT_FALSE(upload.empty());
  // The last UPLOAD has every byte sent and stands at 100.
  EXPECT_EQ(upload.back().valueMax, upload.back().value);
  EXPECT_EQ(upload.back().progressValue, 100);
}

// The size of a stored picture as ImageMagick reads it ("WxH").
std::string PictureSize(const fs::path& file) {
  int status = 0;
  const std::string size =
      testsupport::RunCommand("identify -format '%wx%h' '" + file.string() + "'", &status);
  return status == 0 ? size : "unreadable";
}

TEST_F(UploadSessionTest, AJpegWithTheDefaultPropertiesSendsItsFieldsAndThumbnailInOrder) {
  StartReceiver();
  fs::create_directories(temp_ / "files");
  const fs::path photo = temp_ / "files" / "photo.jpg";
  int status = -1;
  // A 400x300 orange JPEG marked as 180 pixels per inch.
  testsupport::RunCommand(
      "convert -size 400x300 xc:orange -units PixelsPerInch -density 180 '" + photo.string() + "'",
      &status);
  ASSERT_EQ(status, 0);
  items_.push_back(std::make_shared<ItemHolder>(photo));
  testing::ReceivedRequest request;
  ASSERT_NO_FATAL_FAILURE(SendOnePackage(request));
  std::vector<std::string> names = PartNames(request);
  const auto first = std::find(names.begin(), names.end(), "Description_1");
  ASSERT_NE(first, names.end());
  // Drops the package fields before Description_1 so the rest compares with kOneFileFields.
  names.erase(names.begin(), first);
  EXPECT_EQ(names, kOneFileFields);
  EXPECT_EQ(request.Part("Width_1")->value, "400");
  EXPECT_EQ(request.Part("Height_1")->value, "300");
  EXPECT_EQ(request.Part("HorizontalResolution_1")->value, "180");
  EXPECT_EQ(request.Part("VerticalResolution_1")->value, "180");
  EXPECT_EQ(request.Part("SourceFileSize_1")->value, std::to_string(fs::file_size(photo)));
  EXPECT_EQ(request.Part("SourceFile_1")->contentType.rfind("image/jpeg", 0), 0u);
  EXPECT_EQ(request.Part("SourceFile_1")->fileName, "photo.jpg");
  const ReceivedPart* thumbnail = request.Part("Thumbnail1_1");
  ASSERT_NE(thumbnail, nullptr);
  // The thumbnail's file name is the source name followed by _Thumbnail1.jpg.
  EXPECT_EQ(thumbnail->fileName, "photo.jpg_Thumbnail1.jpg");
  EXPECT_EQ(thumbnail->contentType.rfind("image/jpeg", 0), 0u);
  // 400x300 becomes 96x72 with the 4:3 shape kept.
  EXPECT_EQ(request.Part("Thumbnail1Width_1")->value, "96");
  EXPECT_EQ(request.Part("Thumbnail1Height_1")->value, "72");
  EXPECT_EQ(request.Part("Thumbnail1FileSize_1")->value, std::to_string(thumbnail->size));
  EXPECT_EQ(PictureSize(request.folder / thumbnail->storedFile), "96x72");
}

TEST_F(UploadSessionTest, AFileThatIsNotAnImageSendsItsIconPictureAsThumbnails) {
  StartReceiver();
  Set(u"UploadThumbnail2FitMode", com::Variant(std::u16string(u"Width")));
  Set(u"UploadThumbnail2Width", 20);
  Set(u"UploadThumbnail2Height", 300);
  AddFile("notes.txt", "Plain words, no picture.\n");
  testing::ReceivedRequest request;
  ASSERT_NO_FATAL_FAILURE(SendOnePackage(request));
  // A file that is not a picture reports zero width, height and resolution.
  EXPECT_EQ(request.Part("Width_1")->value, "0");
  EXPECT_EQ(request.Part("Height_1")->value, "0");
  EXPECT_EQ(request.Part("HorizontalResolution_1")->value, "0");
  EXPECT_EQ(request.Part("SourceFile_1")->contentType.rfind("application/octet-stream", 0), 0u);
  const struct {
    const char* part;
    const char* size;
  } thumbnails[] = {{"Thumbnail1", "32x32"}, {"Thumbnail2", "20x20"}};
  for (const auto& expected : thumbnails) {
    const std::string name = expected.part;
    const ReceivedPart* part = request.Part(name + "_1");
    ASSERT_NE(part, nullptr) << name;
    EXPECT_EQ(part->contentType.rfind("image/jpeg", 0), 0u);
    EXPECT_EQ(part->fileName, "notes.txt_" + name + ".jpg");
    EXPECT_EQ(PictureSize(request.folder / part->storedFile), expected.size);
    const std::string size = expected.size;
    // The width field must equal the part of the size before 'x'.
    EXPECT_EQ(request.Part(name + "Width_1")->value, size.substr(0, size.find('x')));
    EXPECT_EQ(request.Part(name + "FileSize_1")->value, std::to_string(part->size));
  }
}

TEST_F(UploadSessionTest, UploadThumbnailsOfTheFinestPatternAreItsMeanGrey) {
  // A one-pixel checkerboard read at full size (PNG): a reduction that skips pixels shows
  // stripes of black and white, one that reads them all an even grey.
  StartReceiver();
  // Thumbnail1 fits in 160x160 and Thumbnail2 in 61x61.
  Set(u"UploadThumbnail1Width", 160);
  Set(u"UploadThumbnail1Height", 160);
  Set(u"UploadThumbnail2FitMode", com::Variant(std::u16string(u"Fit")));
  Set(u"UploadThumbnail2Width", 61);
  Set(u"UploadThumbnail2Height", 61);
  fs::create_directories(temp_ / "files");
  const fs::path pattern = temp_ / "files" / "checker.png";
  int status = -1;
  testsupport::RunCommand("convert -size 999x749 pattern:gray50 '" + pattern.string() + "'",
                          &status);
  ASSERT_EQ(status, 0);
  // The unique_ptr converts to the shared_ptr that items_ holds.
  items_.push_back(std::make_unique<ItemHolder>(pattern));
  testing::ReceivedRequest request;
  ASSERT_NO_FATAL_FAILURE(SendOnePackage(request));
  const struct {
    const char* part;
    const char* size;
  } thumbnails[] = {{"Thumbnail1_1", "160x119"}, {"Thumbnail2_1", "61x45"}};
  for (const auto& expected : thumbnails) {
    const ReceivedPart* part = request.Part(expected.part);
    ASSERT_NE(part, nullptr) << expected.part;
    EXPECT_EQ(PictureSize(request.folder / part->storedFile), expected.size);
    const auto picture = pixova_test::DecodeRgb((request.folder / part->storedFile).string());
    int lowest = 255, highest = 0;
    for (std::uint32_t y = 0; y < picture->GetHeight(); ++y) {
      const std::uint8_t* row = picture->GetScanlineRef(y);
      for (std::uint32_t i = 0; i < picture->GetWidth() * 3; ++i) {
        lowest = std::min<int>(lowest, row[i]);
        highest = std::max<int>(highest, row[i]);
      }
    }
    // Every channel of every pixel must sit between 122 and 133, near mid grey, with no black or
    // white stripes.
    EXPECT_GE(lowest, 122) << expected.part;
    EXPECT_LE(highest, 133) << expected.part;
  }
}

TEST_F(UploadSessionTest, UploadThumbnailsOfEveryOrientationSampleAreUpright) {
  const std::string samples = pixova_test::TestDataDir("exif-orientation");
  // The samples live outside the build; without them the test is skipped.
  if (samples.empty()) GTEST_SKIP() << "the orientation samples are not there";
  StartReceiver();
  Set(u"UploadThumbnail1Width", 160);
  Set(u"UploadThumbnail1Height", 160);
  Set(u"UploadThumbnail1CopyExif", com::Variant(true));
  // Thumbnail2 is fitted to height 120, and width 10 does not limit it.
  Set(u"UploadThumbnail2FitMode", com::Variant(std::u16string(u"Height")));
  Set(u"UploadThumbnail2Width", 10);
  Set(u"UploadThumbnail2Height", 120);
  // Each series holds one photo stored in the eight orientations; the last item is the
  // sideways stored landscape turned by the visitor.
  const std::string series[] = {"Landscape", "Portrait"};
  for (const std::string& name : series) {
    for (int orientation = 1; orientation <= 8; ++orientation) {
      items_.push_back(std::make_shared<ItemHolder>(samples + "/" + name + "_" +
                                                    std::to_string(orientation) + ".jpg"));
    }
  }
  // Item 17: the sideways stored landscape of orientation 6, turned 90 degrees by the visitor.
  items_.push_back(std::make_shared<ItemHolder>(samples + "/Landscape_6.jpg"));
  items_.back()->SetAngle(90);
  testing::ReceivedRequest request;
  ASSERT_NO_FATAL_FAILURE(SendOnePackage(request));
  const auto value = [&](const std::string& field, int item) {
    const ReceivedPart* part = request.Part(field + "_" + std::to_string(item));
    // A missing part reads "(missing)", so the comparison fails naming it.
    return part ? part->value : "(missing)";
  };
  const auto picture = [&](const std::string& thumbnail, int item) {
    const ReceivedPart* part = request.Part(thumbnail + "_" + std::to_string(item));
    EXPECT_NE(part, nullptr) << thumbnail << " " << item;
    return pixova_test::DecodeRgb((request.folder / (part ? part->storedFile : "")).string());
  };

  std::string thumbnailFiles;
  std::string expectedTags;
  for (int s = 0; s < 2; ++s) {
    // Items are numbered from 1 in add order: the landscapes are 1 to 8 and the portraits 9 to 16.
    const int first = s * 8 + 1;  // orientation 1
    const bool landscape = s == 0;
    // 1800x1200 fitted into 160x160 gives 160x106, since 1200*160/1800 is about 106.7; at height
    // 120 a landscape is 180x120 and a portrait 80x120.
    const char* shown1 = landscape ? "160x106" : "106x160";
    const char* shown2 = landscape ? "180x120" : "80x120";
    const auto upright1 = picture("Thumbnail1", first);
    const auto upright2 = picture("Thumbnail2", first);
    for (int item = first; item < first + 8; ++item) {
      const int orientation = item - first + 1;
      const std::string label = series[s] + " " + std::to_string(orientation);
      // What servers rely on stays: the stored size and the visitor's angle.
      const bool storedTurned = orientation >= 5;
      EXPECT_EQ(value("Width", item), landscape != storedTurned ? "1800" : "1200") << label;
      // The visitor turned none of these, whatever their EXIF orientation says.
      EXPECT_EQ(value("Angle", item), "0") << label;
      EXPECT_EQ(value("Thumbnail1Width", item) + "x" + value("Thumbnail1Height", item), shown1)
          << label;
      EXPECT_EQ(value("Thumbnail2Width", item) + "x" + value("Thumbnail2Height", item), shown2)
          << label;
      // Every orientation's thumbnail must match orientation 1's within JPEG noise.
      EXPECT_LE(pixova_test::MeanDifference(*picture("Thumbnail1", item), *upright1),
                pixova_test::kJpegNoise)
          << label;
      EXPECT_LE(pixova_test::MeanDifference(*picture("Thumbnail2", item), *upright2),
                pixova_test::kJpegNoise)
          << label;
      const ReceivedPart* part = request.Part("Thumbnail1_" + std::to_string(item));
      if (part) thumbnailFiles += " '" + (request.folder / part->storedFile).string() + "'";
      // Each copied block is expected to say orientation 1 and the shown size.
      expectedTags += std::string("1\t") + shown1 + "\n";
    }
  }
  // The copied EXIF blocks say the pixels are upright already.
  EXPECT_EQ(testsupport::RunCommand("exiftool -T -n -Orientation -ImageSize" + thumbnailFiles +
                                    " | tr ' ' x"),
            expectedTags);

  // The sideways stored landscape turned by the visitor: the upright photo turned.
  constexpr int kTurned = 17;
  constexpr std::int32_t kQuarterTurn = 1;
  // The stored size is reported as stored; the visitor's turn shows only in Angle.
  EXPECT_EQ(value("Width", kTurned), "1200");
  EXPECT_EQ(value("Height", kTurned), "1800");
  EXPECT_EQ(value("Angle", kTurned), "90");
  EXPECT_EQ(value("Thumbnail1Width", kTurned) + "x" + value("Thumbnail1Height", kTurned),
            "106x160");
  // The thumbnail must match the upright landscape turned a quarter.
  EXPECT_LE(
      pixova_test::MeanDifference(*picture("Thumbnail1", kTurned),
                                  *pixova_test::Turn(*picture("Thumbnail1", 1), kQuarterTurn)),
      pixova_test::kJpegNoise);
}

}  // namespace
}  // namespace upload
