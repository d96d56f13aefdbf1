// The example pages a newcomer opens first load and make their controls.
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include "tests/page/PageFixture.h"

namespace pagetest {
namespace {

class ExamplePagesTest : public PageFixture {
 protected:
  std::filesystem::path PagesDir() const override {
    return std::filesystem::path(SENDORA_SOURCE_DIR) / "examples";
  }
};

TEST_F(ExamplePagesTest, EveryExampleMakesItsControlsWithTheirParameters) {
  struct Case {
    const char* page;
    std::size_t controls;
    const char* check;
    const char* expected;
  };
  const Case cases[] = {
      {"one-pane.html", 1, "[Uploader.Layout, Uploader.Action]", R"(["0","/upload"])"},
      {"three-panes.html", 3,
       "[Uploader.Layout, Folders.AdditionalFolderNavigator, First.Index, First.ParentControlName]",
       R"(["2","Pictures",1,"Uploader"])"},
      {"events.html", 1, "Uploader.Layout", R"("1")"},
      {"form.html", 1, "[Uploader.AdditionalFormName, Uploader.RedirectUrl]",
       R"(["Order","done.html"])"},
  };
  for (const Case& c : cases) {
    // Served, and opened as a file, as the README offers.
    const QUrl file = QUrl::fromLocalFile(QString::fromStdString((PagesDir() / c.page).string()));
    for (const QUrl& address : {QUrl(Address(c.page)), file}) {
      SCOPED_TRACE(address.toString().toStdString());
      ASSERT_TRUE(OpenAt(address, c.controls));
      EXPECT_EQ(Eval(c.check), c.expected);
    }
  }
}

// The panes have the sizes the pages ask for from the start: at InitComplete already, not
// only after script sets them again.
TEST_F(ExamplePagesTest, PanesHaveTheirParametersSizesAtInitComplete) {
  QWebEngineScript atInit;
  atInit.setInjectionPoint(QWebEngineScript::DocumentCreation);
  atInit.setWorldId(QWebEngineScript::MainWorld);
  atInit.setSourceCode(
      "window.Uploader_InitComplete = () => {"
      "  window.sizesAtInit = [Uploader.TreePaneWidth, Uploader.FolderPaneHeight]; };");
  host_->Page().scripts().insert(atInit);
  // Wide enough for the uploader and the thumbnail beside it at their own widths.
  host_->View().resize(1024, 768);
  ASSERT_TRUE(Open("three-panes.html", 3));
  ASSERT_TRUE(WaitFor([&] { return !Eval("window.sizesAtInit").isEmpty(); }));
  EXPECT_EQ(Eval("window.sizesAtInit"), "[234,250]");
  host_->Page().scripts().clear();

  ASSERT_TRUE(Open("events.html"));
  ASSERT_TRUE(WaitFor([&] { return Eval("log.textContent").contains("InitComplete"); }));
  EXPECT_TRUE(Eval("log.textContent").contains("InitComplete: the tree is 200 px wide"))
      << Eval("log.textContent").toStdString();
}

TEST_F(ExamplePagesTest, TheEventsPageLogsTheControlsStartAndItsEmptyList) {
  ASSERT_TRUE(Open("events.html"));
  ASSERT_TRUE(WaitFor([&] { return Eval("log.textContent").contains("InitComplete"); }));
  Eval("listItems()");
  EXPECT_TRUE(Eval("log.textContent").contains("0 file(s) to send"));
}

}  // namespace
}  // namespace pagetest
