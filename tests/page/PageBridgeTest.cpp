// Page script drives the control through the host's bridge, in the real browser engine.
#include "tests/page/PageFixture.h"

namespace pagetest {
namespace {

using PageBridgeTest = PageFixture;

TEST_F(PageBridgeTest, ParametersApplyInTheControlsOrderAndReadBackUnchanged) {
  ASSERT_TRUE(Open("bridge.html"));
  // UploadMode "Separate" comes after FilesPerOnePackageCount in the control's order, whatever
  // the tag's order; the value with quotes, a closing script tag and CR/LF comes back as it
  // was and runs nothing.
  EXPECT_EQ(Eval("[Uploader.FilesPerOnePackageCount, Uploader.PreviewThumbnailSize, "
                 "sizeAtParse, Uploader.RedirectUrl, typeof window.injected]"),
            Json({1, 400, 400, "x\"y'z</script><script>window.injected = 1</script>\r\nend",
                  "undefined"}));
}

TEST_F(PageBridgeTest, PutsFromScriptAreCoercedAndReadBackAsScriptValues) {
  ASSERT_TRUE(Open("bridge.html"));
  struct Case {
    const char* write;
    const char* read;
    QJsonValue expected;
  };
  const Case cases[] = {
      {"Uploader.PreviewThumbnailSize = 45", "Uploader.PreviewThumbnailSize", 50},
      {"Uploader.PreviewThumbnailSize = '300'", "Uploader.PreviewThumbnailSize", 300},
      {"Uploader.Padding = 501", "Uploader.Padding", 5},
      {"Uploader.FolderView = 'Details'", "Uploader.FolderView", "3"},
      {"Uploader.PaneLayout = 'OneTime'", "Uploader.Layout", "1"},
      {"Uploader.PaneBackgroundColor = '#FFFFFF'", "Uploader.PaneBackgroundColor", "White"},
      {"Uploader.ShowDebugWindow = 1", "Uploader.ShowDebugWindow", true},
      {"Uploader.ShowDebugWindow = false", "Uploader.ShowDebugWindow", false},
      {"Uploader.Version = 1", "Uploader.Version", "3, 5, 204, 0"},
      {"Uploader.FileMask = ''", "Uploader.FileMask", "*.*"},
      // Null stores each property's own null value: black, the initial colour, the layout's
      // and the view's null words, a text's null text.
      {"Uploader.BackgroundColor = null", "Uploader.BackgroundColor", "Black"},
      {"Uploader.IncorrectFileActiveUnselectedTextColor = null",
       "Uploader.IncorrectFileActiveUnselectedTextColor", "Red"},
      {"Uploader.PaneLayout = 'OnePane', Uploader.PaneLayout = null", "Uploader.Layout", "2"},
      {"Uploader.UploadView = 'List', Uploader.UploadView = null", "Uploader.UploadView", "0"},
      {"Uploader.Action = '/a', Uploader.Action = null", "Uploader.Action", "."},
      {"Uploader.FileMask = '*.png', Uploader.FileMask = null", "Uploader.FileMask", "*.*"},
      {"Uploader.ButtonSendText = null", "Uploader.ButtonSendText", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.write);
    EXPECT_EQ(Eval(QStringLiteral("(%1, %2)").arg(c.write, c.read)), Js(c.expected));
  }
}

TEST_F(PageBridgeTest, ItemObjectsAndFailedCallsReachScript) {
  ASSERT_TRUE(Open("bridge.html"));
  EXPECT_EQ(Eval("Uploader.UploadItems.Count"), "0");
  // A failing member raises a script error carrying its HRESULT (E_FAIL), as for any
  // automation object; the page can catch it.
  EXPECT_EQ(Eval("(() => { try { Uploader.UploadItems.Item(1); return 'no error'; }"
                 " catch (e) { return e.number; } })()"),
            QString::number(static_cast<std::int32_t>(0x80004005)));
  // An item the page made itself has its members, each failing with the item error.
  EXPECT_EQ(Eval("Object.keys(Lone).includes('FileName')"), "true");
  for (const char* use :
       {"Lone.FileName", "Lone.Width", "Lone.Description = 'x'", "Lone.Selected = true"}) {
    SCOPED_TRACE(use);
    EXPECT_EQ(Eval(QStringLiteral("(() => { try { %1; return 'no error'; }"
                                  " catch (e) { return [e.number, e.message]; } })()")
                       .arg(use)),
              Json({static_cast<std::int32_t>(0x80004005), "The item is not initialized."}));
  }
  EXPECT_EQ(Eval("typeof Uploader.Send"), "\"function\"");
  EXPECT_EQ(Eval("Uploader.AddField('name', 'value')"), QString());
}

TEST_F(PageBridgeTest, EventsReachForScriptsAndNamedFunctionsInOrder) {
  ASSERT_TRUE(Open("bridge.html"));
  ASSERT_TRUE(WaitFor([&] { return Eval("log.length") == "1"; }));
  Eval("Uploader.Send()");
  ASSERT_TRUE(WaitFor([&] { return Eval("log.length") == "4"; }));
  EXPECT_EQ(Eval("log"), Json({QJsonArray{"init"}, QJsonArray{"before"},
                               QJsonArray{"for", "ERROR", 0, 0, 1, "No files to send"},
                               QJsonArray{"function", "ERROR", 0, 0, 1, "No files to send"}}));
}

TEST_F(PageBridgeTest, BeforeUploadHandlerReturningFalseVetoesTheUpload) {
  ASSERT_TRUE(Open("bridge.html"));
  ASSERT_TRUE(WaitFor([&] { return Eval("log.length") == "1"; }));
  Eval("veto = true, Uploader.Send()");
  ASSERT_TRUE(WaitFor([&] { return Eval("log.length") == "4"; }));
  EXPECT_EQ(Eval("[beforeUploadCount, log.slice(1)]"),
            Json({1, QJsonArray{QJsonArray{"before"}, QJsonArray{"for", "ERROR", 0, 0, 12, ""},
                                QJsonArray{"function", "ERROR", 0, 0, 12, ""}}}));
}

TEST_F(PageBridgeTest, AFrameFromAnotherOriginCannotDriveTheControl) {
  ASSERT_TRUE(Open("frame.html"));
  const QString token = host_->Document()->Token();
  QString other = Address("intruder.html");
  other.replace("127.0.0.1", "localhost");
  host_->RunAndWait(QStringLiteral("document.getElementById('other').src = %1 + '#' + %2")
                        .arg(Js(other), Js(token)));
  ASSERT_TRUE(WaitFor(
      [&] { return Eval("window.intruder") != "null" && !Eval("window.intruder").isEmpty(); }));
  EXPECT_EQ(Eval("window.intruder"), "\"refused\"");
  EXPECT_EQ(Eval("Uploader.Action"), "\".\"");
  // The very same request from the page itself is answered.
  EXPECT_EQ(
      Eval(
          QStringLiteral("putDirectly(%1, 'Action', 'http://127.0.0.1/elsewhere')").arg(Js(token))),
      "true");
  EXPECT_EQ(Eval("Uploader.Action"), "\"http://127.0.0.1/elsewhere\"");
}

// Only the top-level document makes controls: a frame of the same origin that asks the bridge
// to open a document of its own changes nothing, and the page keeps its controls. A reload
// is a new document and opens anew.
TEST_F(PageBridgeTest, AFrameCannotReplaceThePagesControls) {
  ASSERT_TRUE(Open("frame.html"));
  const QString token = host_->Document()->Token();
  host_->RunAndWait(QStringLiteral("document.getElementById('other').src = 'done.html'"));
  ASSERT_TRUE(WaitFor([&] {
    return Eval(
               "other.contentDocument.readyState === 'complete' && "
               "other.contentWindow.location.pathname") == "\"/done.html\"";
  }));
  const QString openFromFrame =
      "(() => { const request = new other.contentWindow.XMLHttpRequest();"
      "  request.open('GET', 'sendora:bridge?q=' +"
      "    encodeURIComponent(JSON.stringify({ op: 'open', doc: 'frame' })), false);"
      "  request.send(); return JSON.parse(request.responseText).ok; })()";
  EXPECT_EQ(Eval(openFromFrame), "false");
  EXPECT_EQ(host_->Document()->Token(), token);
  EXPECT_EQ(Eval("Uploader.Action"), "\".\"");

  QSignalSpy loaded(&host_->Page(), &QWebEnginePage::loadFinished);
  host_->Page().triggerAction(QWebEnginePage::Reload);
  ASSERT_TRUE(loaded.wait(30000));
  ASSERT_TRUE(WaitFor([&] {
    return host_->Document()->Token() != token && host_->Document()->Controls().size() == 1;
  }));
  EXPECT_EQ(Eval("Uploader.Action = 'again', Uploader.Action"), "\"again\"");
}

}  // namespace
}  // namespace pagetest
