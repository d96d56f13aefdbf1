/*
 * Runs the built sendora binary's upload command against a local test Receiver and checks which of
 * the named files reach it under selection limits and a file mask, and what is printed. Before
 * each test the fixture starts the receiver and writes three 2000-byte files. Upload builds one
 * shell command with every path quoted and TMPDIR pointed into the temporary folder, then returns
 * the combined output and fills in the exit status.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/support/TestSupport.h"
#include "upload/testing/Receiver.h"

namespace selection {
namespace {

const std::string kSendora = SENDORA_BINARY_DIR "/apps/sendora/sendora";

class UploadCommandLimitsTest : public ::testing::Test {
 protected:
  // The receiver stores into a folder of its own under temp_; it is started here so that BaseUrl
  // is ready before any command uses it.
  UploadCommandLimitsTest() {
    upload::testing::ReceiverOptions options;
    options.dir = temp_ / "received";
    receiver_ = std::make_unique<upload::testing::Receiver>(options);
    receiver_->Start();
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
      testsupport::WriteFile(temp_ / name, std::string(2000, 'x'));
    }
  }

  // Standard output and error together.
  std::string Upload(const std::string& options, int* status) {
    // Each path is wrapped in single quotes so that the shell passes it as one argument.
    const std::string files = "'" + (temp_ / "a.jpg").string() + "' '" +
                              (temp_ / "b.jpg").string() + "' '" + (temp_ / "c.jpg").string() + "'";
    return testsupport::RunCommand("TMPDIR='" + temp_.Path().string() + "' '" + kSendora +
                                       "' upload --set Action=" + receiver_->BaseUrl() +
                                       "/upload " + options + " " + files + " 2>&1",
                                   status);
  }

  testsupport::TempFolder temp_;
  std::unique_ptr<upload::testing::Receiver> receiver_;
};

// Files are taken in command-line order, so with MaxFileCount=2 the third one, c.jpg, is refused.
// The command still exits with 0 and sends the other two in a single request.
TEST_F(UploadCommandLimitsTest, ARefusedFileIsReportedAndTheOthersAreSent) {
  int status = -1;
  const std::string out = Upload("--set MaxFileCount=2", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("sendora upload: The file " + (temp_ / "c.jpg").string() +
                     " cannot be selected. Amount of files exceeds the limit (2 files)."),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("uploaded 2 files"), std::string::npos) << out;
  const auto requests = receiver_->Requests();
  ASSERT_EQ(requests.size(), 1u);
  // FileCount counts only the files sent. Source parts are numbered from 1, so SourceFile_2
  // carries b.jpg.
  EXPECT_EQ(requests[0].Part("FileCount")->value, "2");
  EXPECT_EQ(requests[0].Part("SourceFile_2")->fileName, "b.jpg");
}

// Under a 2500-byte total limit, a.jpg (2000) fits, but b.jpg and c.jpg would each raise the total
// to 4000, so both are refused. With --json each refusal prints a Progress line whose
// progressValue is that would-be total and whose valueMax is the limit.
TEST_F(UploadCommandLimitsTest, EachRefusedFileGivesItsErrorEventAndSilentModeKeepsStderrQuiet) {
  int status = -1;
  const std::string out =
      Upload("--json --set SilentMode=true --set MaxTotalFileSize=2500", &status);
  EXPECT_EQ(status, 0) << out;
  for (const char* name : {"b.jpg", "c.jpg"}) {
    EXPECT_NE(out.find("{\"event\":\"Progress\",\"status\":\"ERROR\",\"progressValue\":4000,"
                       "\"valueMax\":2500,\"value\":8,\"statusText\":\"" +
                       (temp_ / name).string() + "\"}"),
              std::string::npos)
        << name << "\n"
        << out;
  }
  // SilentMode keeps the text message out of the output while the JSON events still appear.
  EXPECT_EQ(out.find("cannot be selected"), std::string::npos) << out;
  ASSERT_EQ(receiver_->Requests().size(), 1u);
  EXPECT_EQ(receiver_->Requests()[0].Part("FileCount")->value, "1");
}

// Only b.png matches *.png, so a.bin is left out without failing the command.
TEST_F(UploadCommandLimitsTest, FilesOutsideTheMasksAreNeverSent) {
  testsupport::WriteFile(temp_ / "a.bin", std::string(100, 'a'));
  testsupport::WriteFile(temp_ / "b.png", std::string(100, 'b'));
  int status = -1;
  const std::string out = testsupport::RunCommand(
      "TMPDIR='" + temp_.Path().string() + "' '" + kSendora +
          "' upload --set Action=" + receiver_->BaseUrl() + "/upload --set FileMask=*.png '" +
          (temp_ / "a.bin").string() + "' '" + (temp_ / "b.png").string() + "' 2>&1",
      &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("uploaded 1 file:"), std::string::npos) << out;
  ASSERT_EQ(receiver_->Requests().size(), 1u);
  EXPECT_EQ(receiver_->Requests()[0].Part("FileCount")->value, "1");
  EXPECT_EQ(receiver_->Requests()[0].Part("SourceFile_1")->fileName, "b.png");
}

}  // namespace
}  // namespace selection
