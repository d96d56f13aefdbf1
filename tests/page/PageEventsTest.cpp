// Events as a page receives them during uploads: each Progress event says something new, and
// BeforeUpload is asked of the page only when the control raises it.
#include <QJsonArray>
#include <QJsonDocument>

#include "tests/page/PageFixture.h"

namespace pagetest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A receiver slow enough to call the control while its upload runs.
class PageEventsTest : public PageFixture {
 protected:
  void Configure(upload::testing::ReceiverOptions& options) const override {
    options.delay = 1500ms;
  }

  QJsonArray Log() { return QJsonDocument::fromJson(Eval("log").toUtf8()).array(); }
  QString LastStatus() {
    const QJsonArray log = Log();
    return log.isEmpty() ? QString() : log.last()[0].toString();
  }
};

TEST_F(PageEventsTest, ProgressEventsChangeAndBeforeUploadComesOnlyWithAnUpload) {
  const fs::path sample = fs::path(SENDORA_TESTDATA_DIR) / "jpeg" / "app13.jpg";
  if (!fs::exists(sample)) GTEST_SKIP() << "no sample images";
  ASSERT_TRUE(Open("progress.html"));
  std::vector<fs::path> pictures;
  for (const char* name : {"first.jpg", "second.jpg"}) {
    pictures.push_back(folder_ / "pick" / name);
    fs::create_directories(pictures.back().parent_path());
    fs::copy_file(sample, pictures.back());
    PickWhenAsked(pictures.back());
    ASSERT_EQ(Eval("Uploader.AddFiles()"), "true");
  }
  ASSERT_EQ(Eval("Uploader.UploadFileCount"), "2");

  // No file at that index: the control refuses without raising BeforeUpload.
  Eval("Uploader.SendItem(5)");
  ASSERT_TRUE(WaitFor([&] { return LastStatus() == u"ERROR"; }));
  EXPECT_EQ(Log().last().toArray(), (QJsonArray{"ERROR", 0, 0, 1, "Index is out of bounds"}));
  EXPECT_EQ(Eval("beforeUploadCount"), "0");

  Eval("Uploader.Send()");
  EXPECT_EQ(Eval("beforeUploadCount"), "1");
  ASSERT_TRUE(WaitFor([&] { return LastStatus() == u"UPLOAD"; }));
  // While it runs, further sends do nothing and raise nothing.
  Eval("Uploader.Send(), Uploader.SendItem(1)");
  EXPECT_EQ(Eval("beforeUploadCount"), "1");
  ASSERT_TRUE(WaitFor([&] { return LastStatus() == u"COMPLETE"; }, 60000));
  EXPECT_EQ(Eval("beforeUploadCount"), "1");
  EXPECT_EQ(receiver_->Requests().size(), 1u);

  const QJsonArray log = Log();
  int prepares = 0;
  for (qsizetype i = 1; i < log.size(); ++i) {
    EXPECT_NE(log[i], log[i - 1]) << "event " << i << " repeats "
                                  << QJsonDocument(log[i].toArray()).toJson().toStdString();
    prepares += log[i][0].toString() == u"PREPARE";
  }
  EXPECT_GE(prepares, 2);
}

}  // namespace
}  // namespace pagetest
