// What a `sendora window --json` client reaches: the control, its upload list and each file
// of it, answered line by line.
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "apps/sendora/JsonScript.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/WindowFixture.h"

namespace uitest {
namespace {

namespace fs = std::filesystem;
using Sendora::EventId;

class JsonScriptTest : public WindowFixture {
 protected:
  // The upload list of a OnePane control holding a 30 x 20 picture and a text file, as the
  // visitor's pick in the add-files dialog leaves it.
  void OpenWithFiles() {
    Put(u"PaneLayout", com::Variant(u"OnePane"));
    Open(500, 300);
    picture_ = temp_ / "pier.png";
    notes_ = temp_ / "notes.txt";
    ASSERT_TRUE(QImage(30, 20, QImage::Format_RGB32).save(QString::fromStdString(picture_)));
    testsupport::WriteFile(notes_, "twelve bytes");
    ASSERT_EQ(control_->UploadList().AddFiles(std::vector<fs::path>{picture_, notes_}), 2);
  }

  QJsonValue Result(const std::string& line) {
    const std::string answer = script_.Execute(line);
    const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(answer)).object();
    EXPECT_TRUE(object.contains("result")) << line << " -> " << answer;
    return object.value("result");
  }
  std::string Error(const std::string& line) {
    const std::string answer = script_.Execute(line);
    EXPECT_TRUE(answer.starts_with("{\"error\":")) << line << " -> " << answer;
    return answer;
  }

  testsupport::TempFolder temp_;
  fs::path picture_;
  fs::path notes_;
  sendora_cli::JsonScript script_{*control_};
};

TEST_F(JsonScriptTest, TheUploadListAnswersWithEachFilesProperties) {
  OpenWithFiles();
  const QJsonArray items = Result(R"({"get":"UploadItems"})").toArray();
  ASSERT_EQ(items.size(), 2);
  const QJsonObject first = items[0].toObject();
  EXPECT_EQ(first.value("FileName").toString().toStdString(), picture_.string());
  EXPECT_EQ(first.value("Width"), 30);
  EXPECT_EQ(first.value("Height"), 20);
  EXPECT_EQ(first.value("FileFormat"), 3);
  EXPECT_EQ(first.value("Angle"), 0);
  EXPECT_FALSE(first.value("Guid").toString().isEmpty());
  const QJsonObject second = items[1].toObject();
  EXPECT_EQ(second.value("FileName").toString().toStdString(), notes_.string());
  EXPECT_EQ(second.value("FileSize"), 12);
  EXPECT_EQ(second.value("Width"), 0);
}

TEST_F(JsonScriptTest, EachItemsMembersAndTheListsOwnAreReachable) {
  OpenWithFiles();
  EXPECT_EQ(Result(R"({"get":"Count","of":"UploadItems"})"), 2);
  EXPECT_EQ(Result(R"({"set":"Description","item":2,"value":"Pier at dawn"})"), QJsonValue());
  EXPECT_EQ(Result(R"({"get":"Description","item":2})"), "Pier at dawn");
  EXPECT_EQ(Result(R"({"get":"Description","item":1})"), "");
  // An angle the item cannot take is refused without an error, as for a page.
  EXPECT_EQ(Result(R"({"set":"Angle","item":1,"value":45})"), QJsonValue());
  EXPECT_EQ(Result(R"({"get":"Angle","item":1})"), 0);
  EXPECT_EQ(
      Result(R"({"call":"Item","of":"UploadItems","args":[2]})").toObject().value("Description"),
      "Pier at dawn");

  const auto countChanges = Count(EventId::UploadFileCountChange);
  EXPECT_EQ(Result(R"({"call":"Remove","of":"UploadItems","args":[1]})"), QJsonValue());
  EXPECT_EQ(Count(EventId::UploadFileCountChange), countChanges + 1);
  EXPECT_EQ(Result(R"({"get":"UploadFileCount"})"), 1);
  EXPECT_EQ(Result(R"({"get":"FileName","item":1})").toString().toStdString(), notes_.string());

  // Entries that are not there, and objects that are not, are errors that change nothing.
  for (const char* bad : {R"({"get":"FileName","item":2})", R"({"get":"FileName","item":0})",
                          R"({"get":"FileName","item":"1"})", R"({"get":"FileName","item":1.5})",
                          R"({"get":"Count","of":"Padding"})", R"({"get":"Count","of":"Nothing"})",
                          R"({"call":"Remove","of":"UploadItems","args":[5]})",
                          R"({"set":"FileName","item":1,"value":"x"})"}) {
    Error(bad);
  }
  EXPECT_EQ(Result(R"({"get":"Count","of":"UploadItems"})"), 1);
}

}  // namespace
}  // namespace uitest
