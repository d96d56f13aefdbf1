// The thumbnail control beside the main control on the three-pane example page: it shows the
// picture of the file it is attached to and lets it go when the file leaves the list.
#include <QAbstractButton>
#include <QImage>
#include <filesystem>

#include "tests/page/PageFixture.h"

namespace pagetest {
namespace {

namespace fs = std::filesystem;

class ThumbnailControlTest : public PageFixture {
 protected:
  fs::path PagesDir() const override { return fs::path(SENDORA_SOURCE_DIR) / "examples"; }

  QWidget* Thumbnail() {
    const page::PageControl* control = host_->Document()->FindControl(QStringLiteral("First"));
    return control ? control->Window() : nullptr;
  }
  // How many pixels of the thumbnail's window differ from its white background.
  int PaintedPixels() {
    const QImage image = Thumbnail()->grab().toImage();
    int painted = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) painted += image.pixelColor(x, y) != Qt::white;
    }
    return painted;
  }
  bool ShowsPicture() {
    return WaitFor([&] { return PaintedPixels() > kPictureArea; });
  }
  bool ShowsNothing() {
    return WaitFor([&] { return PaintedPixels() == 0; });
  }
  // The visitor presses "Add All": every file of the folder pane goes into the upload pane.
  bool AddAll() {
    const page::PageControl* control = host_->Document()->FindControl(QStringLiteral("Uploader"));
    QAbstractButton* button = nullptr;
    for (auto* candidate : control->Window()->findChildren<QAbstractButton*>()) {
      if (candidate->text() == u"Add All") button = candidate;
    }
    if (!button || !WaitFor([&] { return button->isEnabled(); })) return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
  }

  // More than an icon covers: the preview of a photograph.
  static constexpr int kPictureArea = 48 * 48;
};

TEST_F(ThumbnailControlTest, ShowsItsFilesPreviewUntilTheFileLeavesTheList) {
  const fs::path sample = fs::path(SENDORA_TESTDATA_DIR) / "jpeg" / "hopper.jpg";
  if (!fs::exists(sample)) GTEST_SKIP() << "no sample images";
  const fs::path picture = folder_ / "pick" / "photo.jpg";
  fs::create_directories(picture.parent_path());
  fs::copy_file(sample, picture);

  ASSERT_TRUE(Open("three-panes.html", 3));
  ASSERT_TRUE(WaitFor([&] { return Thumbnail() && Thumbnail()->isVisible(); }));
  // Index 1 of an empty list: nothing to show.
  EXPECT_TRUE(ShowsNothing());

  ASSERT_EQ(Eval(QStringLiteral("Uploader.GoToFolder(%1)")
                     .arg(Js(QString::fromStdString(picture.parent_path().string())))),
            "true");
  // The page's handler attaches the thumbnail to the first file by its guid.
  ASSERT_TRUE(AddAll());
  ASSERT_EQ(Eval("Uploader.UploadItems.Count"), "1");

  ASSERT_TRUE(ShowsPicture());
  EXPECT_EQ(Eval("First.Guid === Uploader.UploadItems.Item(1).Guid"), "true");

  // Without the handler, removing the file clears the thumbnail by itself, and the same file
  // added again is another item: the thumbnail stays empty until it is told to attach.
  Eval("Uploader_UploadFileCountChange = function () {}");
  Eval("Uploader.UploadItems.Remove(1)");
  ASSERT_TRUE(ShowsNothing());
  ASSERT_TRUE(AddAll());
  ASSERT_EQ(Eval("Uploader.UploadItems.Count"), "1");
  QTest::qWait(300);
  EXPECT_EQ(PaintedPixels(), 0);
  // Clearing Guid detaches and Index, written anew, attaches by position.
  Eval("First.Guid = '', First.Index = 2, First.Index = 1");
  EXPECT_TRUE(ShowsPicture());
  Eval("First.Guid = 'no such file'");
  EXPECT_TRUE(ShowsNothing());
}

}  // namespace
}  // namespace pagetest
