#include "upload/ResumableUpload.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "pixova/ErrorHandling/Exception.h"
#include "tests/support/CuttingProxy.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TusServer.h"

namespace {

// What the session sees of an upload: where the server's bytes stand, and a stop when asked.
class Progress final : public upload::ResumableProgress {
 public:
  std::uint64_t lastDone = 0;
  std::uint64_t firstDone = UINT64_MAX;
  std::function<void(std::uint64_t)> onSent;

  void OnSent(std::uint64_t done, std::uint64_t total) override {
    lastDone = done;
    firstDone = std::min(firstDone, done);
    EXPECT_LE(done, total);
    if (onSent) onSent(done);
  }
};

class ResumableUploadTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::TusServer::NodePresent()) GTEST_SKIP() << "node is not installed";
    ASSERT_TRUE(testsupport::TusServer::Installed()) << testsupport::TusServer::InstallHint();
    ASSERT_TRUE(server_.Started());
    std::mt19937 random(5);
    content_.resize(kSize);
    for (char& c : content_) c = static_cast<char>(random());
    testsupport::WriteFile(file_, content_);
  }

  upload::ResumableSettings Settings(int port = 0) const {
    upload::ResumableSettings settings;
    settings.endpoint = server_.Endpoint(port);
    settings.chunkBytes = kChunk;
    return settings;
  }

  // Sends as the session does: a failed attempt is tried again, up to `attempts` in all.
  std::string SendWithRetries(int port, int attempts, int* failures) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
      upload::ResumableUpload upload(Settings(port));
      try {
        return upload.Send(File(), progress_);
      } catch (const Pixova::Exception&) {
        ++*failures;
      }
    }
    return {};
  }

  upload::ResumableFile File() const { return {file_, "video.bin", "application/octet-stream"}; }

  static constexpr std::size_t kSize = 12 << 20;
  static constexpr std::uint64_t kChunk = 1 << 20;

  testsupport::TemporaryHome home_;  // the registry that remembers uploads
  testsupport::TempFolder folder_;
  std::filesystem::path file_ = folder_ / "video.bin";
  std::string content_;
  testsupport::TusServer server_;
  Progress progress_;
};

// Through a connection cut at 30%, 60% and 90% of the file, each attempt goes on from where
// the server stands: the file arrives byte for byte, and far less than the 2.8 times its size
// that starting again each time would send goes over the wire.
TEST_F(ResumableUploadTest, ThroughCutsTheFileArrivesByteForByte) {
  testsupport::CuttingProxy proxy(server_.Port(), {kSize * 3 / 10, kSize * 6 / 10, kSize * 9 / 10});
  int failures = 0;
  const std::string address = SendWithRetries(proxy.Port(), 6, &failures);
  ASSERT_FALSE(address.empty());
  EXPECT_EQ(failures, 3);
  EXPECT_EQ(proxy.Cuts(), 3);
  EXPECT_EQ(progress_.lastDone, kSize);
  EXPECT_TRUE(server_.Stored(address) == content_) << "the stored upload differs";
  EXPECT_LT(proxy.Forwarded(), kSize * 13 / 10) << proxy.Forwarded() << " bytes sent";
  // Its record stays until the package that carries it is accepted.
  EXPECT_EQ(upload::ResumableUpload::Remembered(
                upload::ResumableUpload::Fingerprint(file_, server_.Endpoint(proxy.Port()))),
            address);
}

// An upload stopped part way (the window closed) resumes on the next send of the same file,
// found by its fingerprint; once forgotten, the next send starts a new one.
TEST_F(ResumableUploadTest, AStoppedUploadResumesOnTheNextSend) {
  upload::ResumableUpload first(Settings());
  progress_.onSent = [&](std::uint64_t done) {
    if (done >= kSize / 2) first.Abort();
  };
  EXPECT_THROW(first.Send(File(), progress_), Pixova::Exception);
  const std::uint64_t stopped_at = progress_.lastDone;
  ASSERT_GE(stopped_at, kSize / 2);
  ASSERT_LT(stopped_at, kSize);

  progress_ = Progress();
  upload::ResumableUpload second(Settings());
  const std::string address = second.Send(File(), progress_);
  // It goes on from what the server stored, which is what was sent less what was still on
  // its way when the upload stopped.
  EXPECT_GT(progress_.firstDone, 0u);
  EXPECT_LE(progress_.firstDone, stopped_at);
  EXPECT_TRUE(server_.Stored(address) == content_);

  upload::ResumableUpload::ForgetAddress(address);
  progress_ = Progress();
  upload::ResumableUpload third(Settings());
  const std::string again = third.Send(File(), progress_);
  EXPECT_NE(again, address);
  EXPECT_EQ(progress_.firstDone, 0u);
}

// A server that forgot an upload (expired, removed) is given the file again from the start.
TEST_F(ResumableUploadTest, AnUploadTheServerForgotStartsAgain) {
  upload::ResumableUpload first(Settings());
  const std::string address = first.Send(File(), progress_);
  server_.Forget(address);
  progress_ = Progress();
  upload::ResumableUpload second(Settings());
  const std::string again = second.Send(File(), progress_);
  EXPECT_NE(again, address);
  EXPECT_EQ(progress_.firstDone, 0u);
  EXPECT_TRUE(server_.Stored(again) == content_);
}

// The fingerprint follows the file's content and times, not its name or folder.
TEST_F(ResumableUploadTest, TheFingerprintFollowsTheFile) {
  const std::string endpoint = server_.Endpoint();
  const std::string print = upload::ResumableUpload::Fingerprint(file_, endpoint);
  ASSERT_FALSE(print.empty());
  EXPECT_EQ(upload::ResumableUpload::Fingerprint(file_, endpoint), print);
  EXPECT_NE(upload::ResumableUpload::Fingerprint(file_, endpoint + "/other"), print);
  // The last MiB changed, the size and times kept.
  const auto modified = std::filesystem::last_write_time(file_);
  std::string changed = content_;
  changed[changed.size() - 10] ^= 1;
  testsupport::WriteFile(file_, changed);
  std::filesystem::last_write_time(file_, modified);
  EXPECT_NE(upload::ResumableUpload::Fingerprint(file_, endpoint), print);
}

}  // namespace
