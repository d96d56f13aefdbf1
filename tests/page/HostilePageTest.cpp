// What a page that the visitor merely opened can get from the control: nothing the visitor
// did not give it.
#include <filesystem>

#include "tests/page/PageFixture.h"

namespace pagetest {
namespace {

namespace fs = std::filesystem;

using HostilePageTest = PageFixture;

TEST_F(HostilePageTest, ScriptAloneSendsNoFile) {
  const fs::path secrets = folder_ / "secrets";
  fs::create_directory(secrets);
  for (const char* name : {"id_rsa", "shadow", "photo.jpg"}) {
    testsupport::WriteFile(secrets / name, "private");
  }
  ASSERT_TRUE(Open("snoop.html"));
  EXPECT_EQ(Eval("Uploader.GoToFolder(" + Js(QString::fromStdString(secrets.string())) + ")"),
            "true");
  for (const char* layout : {"TwoPanes", "OnePane", "TwoPanes"}) {
    Eval(QStringLiteral("Uploader.PaneLayout = '%1'").arg(layout));
    EXPECT_EQ(Eval("Uploader.UploadFileCount"), "0") << layout;
    EXPECT_EQ(Eval("Uploader.UploadItems.Count"), "0") << layout;
  }
  Eval("Uploader.Refresh(), Uploader.Send()");
  ASSERT_TRUE(WaitFor([&] { return Eval("log.length") != "0"; }));
  EXPECT_EQ(Eval("log"), R"([["ERROR","No files to send"]])");
  EXPECT_TRUE(receiver_->Requests().empty());
}

}  // namespace
}  // namespace pagetest
