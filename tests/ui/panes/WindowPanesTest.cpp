#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>

#include "control/Sendora3.h"
#include "platform/com/Unicode.h"
#include "platform/dispatch/QtDispatcher.h"
#include "platform/shell/ShellFolder.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/WindowFixture.h"
#include "ui/ControlWindow.h"
#include "ui/FolderTree.h"
#include "ui/ThumbnailWindow.h"
#include "ui/UploadProgressDialog.h"
#include "ui/panes/FilePanes.h"
#include "ui/panes/PaneHolder.h"
#include "ui/panes/PaneModel.h"
#include "ui/panes/ThumbnailGrid.h"
#include "upload/testing/Receiver.h"

namespace panes_test {
namespace {

namespace fs = std::filesystem;
using Kind = selection::UploadList::PaneKind;
using ui::Child;
using ui::PaneHolder;

// The control's window with the real panes on the window thread's dispatcher.
class WindowPanesTest : public uitest::WindowFixture {
 protected:
  WindowPanesTest() {
    Put(u"PaneLayout", u"ThreePanes");
    Put(u"ShowUploadListButtons", true);
    Open(900, 600, ui::FilePanes());
  }

  PaneHolder* Pane(Child child) { return qobject_cast<PaneHolder*>(window_->ChildWidget(child)); }
  fs::path File(const std::string& name) {
    testsupport::WriteFile(folder_ / name, name);
    return folder_ / name;
  }

  testsupport::TempFolder folder_;
};

TEST_F(WindowPanesTest, ThePanesShowWhatTheListsGetFromScriptAndButtons) {
  PaneHolder* folder = Pane(Child::FolderPane);
  PaneHolder* upload = Pane(Child::UploadPane);
  ASSERT_NE(folder, nullptr);
  ASSERT_NE(upload, nullptr);
  EXPECT_EQ(upload->PlaceholderText(), "Drop files here");
  // Files that script adds show at once.
  control_->UploadList().AddFiles(std::vector<fs::path>{File("a.txt"), File("b.txt")});
  EXPECT_EQ(upload->Model().rowCount(), 2);
  EXPECT_EQ(upload->PlaceholderText(), "");
  // The Add button takes the folder pane's selected files.
  for (const auto& name : {"c.txt", "d.txt"}) {
    control_->UploadList().InsertIntoPane(Kind::Folder,
                                          std::make_shared<selection::PaneItem>(File(name)), true);
  }
  folder->ItemsChanged();
  // The folder pane may hold the initial folder's entries too.
  for (const auto& item : folder->GetPane().Items()) {
    folder->Selection().Select(*item, item->GetPath() == folder_ / "d.txt");
  }
  auto* add = qobject_cast<QPushButton*>(window_->ChildWidget(Child::AddButton));
  ASSERT_NE(add, nullptr);
  ASSERT_TRUE(add->isEnabled());
  QTest::mouseClick(add, Qt::LeftButton);
  ASSERT_EQ(upload->Model().rowCount(), 3);
  EXPECT_EQ(upload->GetPane().Items()[2]->GetPath(), folder_ / "d.txt");
  // A view chosen from the menu replaces the grid in the same place.
  const QRect place = upload->ListWindow()->geometry();
  upload->SetView(Sendora::ListView::Details);
  ASSERT_NE(upload->ItemView(), nullptr);
  EXPECT_EQ(upload->Grid(), nullptr);
  EXPECT_EQ(upload->ListWindow()->geometry(), place);
  EXPECT_EQ(upload->ItemView()->model()->rowCount(), 3);
}

// The window as `sendora window` shows it: the real panes, events recorded, a home of its own.
class WindowWithPanesTest : public uitest::WindowFixture {
 protected:
  PaneHolder* Pane(Child child) { return qobject_cast<PaneHolder*>(window_->ChildWidget(child)); }
  // What the visitor sees: the window's last painted pixels, not a fresh rendering.
  QImage OnScreen() {
    QApplication::processEvents();
    return window_->screen()->grabWindow(window_->winId()).toImage();
  }
  fs::path Pictures(int count, const std::string& size = "60x40") {
    for (int i = 0; i < count; ++i) {
      int status = -1;
      testsupport::RunCommand(
          "convert -size " + size + " xc:'#3060c0' '" +
              (folder_.Path() / ("photo" + std::to_string(i) + ".png")).string() + "'",
          &status);
      EXPECT_EQ(status, 0);
    }
    return folder_.Path();
  }

  testsupport::TempFolder folder_;
};

TEST_F(WindowWithPanesTest, DefaultThreePanesHaveNoUploadListButtonsNorStatusPane) {
  Put(u"PaneLayout", com::Variant(u"ThreePanes"));
  Open(900, 600, ui::FilePanes());
  for (const Child child : {Child::FolderPane, Child::UploadPane, Child::SelectAllButton,
                            Child::DeselectAllButton, Child::StopButton, Child::SendButton}) {
    EXPECT_NE(window_->ChildWidget(child), nullptr) << static_cast<int>(child);
  }
  // ShowUploadListButtons and ShowStatusPane are off unless the page turns them on.
  for (const Child child : {Child::AddButton, Child::AddAllButton, Child::RemoveButton,
                            Child::RemoveAllButton, Child::PasteButton, Child::StatusPane}) {
    EXPECT_EQ(window_->ChildWidget(child), nullptr) << static_cast<int>(child);
  }
  Put(u"ShowUploadListButtons", com::Variant(true));
  Put(u"ShowStatusPane", com::Variant(true));
  for (const Child child : {Child::AddButton, Child::AddAllButton, Child::RemoveButton,
                            Child::RemoveAllButton, Child::StatusPane}) {
    ASSERT_NE(window_->ChildWidget(child), nullptr) << static_cast<int>(child);
    EXPECT_TRUE(window_->ChildWidget(child)->isVisible()) << static_cast<int>(child);
  }
}

TEST_F(WindowWithPanesTest, SelectAllButtonHighlightsTheFolderPaneOnScreen) {
  struct Case {
    const char16_t* layout;
    int selectionEvents;  // SelectionChange counts the active pane: the upload pane in ThreePanes
  };
  const Case cases[] = {{u"ThreePanes", 0}, {u"TwoPanes", 1}};
  const fs::path photos = Pictures(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(com::Utf16ToUtf8(c.layout));
    Put(u"PaneLayout", com::Variant(c.layout));
    if (!window_) Open(900, 600, ui::FilePanes());
    EXPECT_TRUE(
        Call(Sendora::MethodId::GoToFolder, {com::Variant(com::Bstr(photos.u16string()))}).Bool());
    PaneHolder* folder = Pane(Child::FolderPane);
    ASSERT_NE(folder, nullptr);
    ASSERT_TRUE(Pump([&] { return folder->GetPane().Size() == 3; }));
    ASSERT_NE(folder->Grid(), nullptr);
    const QPoint frame = folder->Grid()->viewport()->mapTo(
        window_.get(), folder->Grid()->TileViewportRect(2).topLeft() + QPoint(3, 3));
    EXPECT_EQ(OnScreen().pixelColor(frame), QColor(Qt::white));

    const int selections = Count(Sendora::EventId::SelectionChange);
    QTest::mouseClick(Button(Child::SelectAllButton), Qt::LeftButton);
    for (const auto& item : folder->GetPane().Items()) {
      EXPECT_TRUE(folder->Selection().IsSelected(*item));
    }
    // With the system colours (the default): highlight in a focused grid, else the border's.
    const QPalette& palette = folder->Grid()->palette();
    EXPECT_EQ(OnScreen().pixel(frame),
              (folder->Grid()->hasFocus() ? palette.color(QPalette::Active, QPalette::Highlight)
                                          : palette.color(QPalette::Inactive, QPalette::Mid))
                  .rgb());
    EXPECT_EQ(Count(Sendora::EventId::SelectionChange), selections + c.selectionEvents);

    QTest::mouseClick(Button(Child::DeselectAllButton), Qt::LeftButton);
    for (const auto& item : folder->GetPane().Items()) {
      EXPECT_FALSE(folder->Selection().IsSelected(*item));
    }
    EXPECT_EQ(OnScreen().pixelColor(frame), QColor(Qt::white));
    EXPECT_EQ(Count(Sendora::EventId::SelectionChange), selections + 2 * c.selectionEvents);
  }
  // The list views keep their own copy of the highlight; it follows too.
  Put(u"FolderView", com::Variant(u"Details"));
  PaneHolder* folder = Pane(Child::FolderPane);
  ASSERT_NE(folder->ItemView(), nullptr);
  QTest::mouseClick(Button(Child::SelectAllButton), Qt::LeftButton);
  EXPECT_EQ(folder->ItemView()->selectionModel()->selectedRows().size(), 3);
}

TEST_F(WindowWithPanesTest, WrittenViewsAndPreviewSizesReachThePanes) {
  Put(u"PaneLayout", com::Variant(u"ThreePanes"));
  Open(900, 600, ui::FilePanes());
  PaneHolder* upload = Pane(Child::UploadPane);
  ASSERT_NE(upload, nullptr);
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(Pictures(3, "400x300"))) {
    files.push_back(entry.path());
  }
  ASSERT_EQ(control_->UploadList().AddFiles(files), 3);
  const auto previewsAre = [&](int width, int height) {
    return Pump([&] {
      const auto& items = upload->GetPane().Items();
      return std::all_of(items.begin(), items.end(), [&](const auto& item) {
        return item->GetDetailState(selection::kPreview) == selection::DetailState::Done &&
               item->GetPreview()->size == thumbnails::ImageSize{width, height};
      });
    });
  };
  EXPECT_TRUE(previewsAre(96, 72));  // the size a page gets unless it asks for another

  Put(u"PreviewThumbnailSize", com::Variant(60));
  EXPECT_EQ(upload->Grid()->Tile().picture, QRect(5, 5, 60, 60));
  EXPECT_TRUE(previewsAre(60, 45));

  const auto viewChanges = EventsOf(Sendora::EventId::ViewChange).size();
  Put(u"UploadView", com::Variant(u"Details"));
  EXPECT_EQ(upload->Grid(), nullptr);
  ASSERT_NE(upload->ItemView(), nullptr);
  EXPECT_EQ(upload->ItemView()->model()->rowCount(), 3);
  const auto changes = EventsOf(Sendora::EventId::ViewChange);
  ASSERT_EQ(changes.size(), viewChanges + 1);
  EXPECT_EQ(changes.back().args, std::vector<std::string>{"1"});
  // Only thumbnails are made again: the details view keeps what it has.
  Put(u"PreviewThumbnailSize", com::Variant(80));
  QTest::qWait(50);
  for (const auto& item : upload->GetPane().Items()) {
    EXPECT_EQ(item->GetDetailState(selection::kPreview), selection::DetailState::Done);
    EXPECT_EQ(item->GetPreview()->size, (thumbnails::ImageSize{60, 45}));
  }
}

TEST_F(WindowWithPanesTest, ABackgroundWrittenAtRunTimeReachesEveryViewOfBothPanes) {
  Put(u"PaneLayout", com::Variant(u"ThreePanes"));
  Open(900, 600, ui::FilePanes());
  PaneHolder* folder = Pane(Child::FolderPane);
  PaneHolder* upload = Pane(Child::UploadPane);
  ASSERT_NE(folder, nullptr);
  ASSERT_NE(upload, nullptr);
  // A corner of what the pane shows, away from its items and texts.
  const auto corner = [&](PaneHolder& pane) {
    QWidget* shown = pane.PlaceholderText().isEmpty()
                         ? static_cast<QAbstractScrollArea*>(pane.ListWindow())->viewport()
                         : static_cast<QWidget*>(&pane);
    return OnScreen().pixelColor(
        shown->mapTo(window_.get(), QPoint(shown->width() - 4, shown->height() - 4)));
  };
  // The empty upload pane shows "Drop files here" on the background.
  Put(u"PaneBackgroundColor", com::Variant(u"#203040"));
  ASSERT_EQ(upload->PlaceholderText(), "Drop files here");
  EXPECT_EQ(corner(*upload), QColor(0x20, 0x30, 0x40));
  ASSERT_EQ(control_->UploadList().AddFiles(std::vector<fs::path>{Pictures(1) / "photo0.png"}), 1);
  struct Case {
    const char16_t* view;
    const char16_t* color;
    QColor shown;
  };
  const Case cases[] = {{u"Thumbnails", u"#102030", QColor(0x10, 0x20, 0x30)},
                        {u"Icons", u"#405060", QColor(0x40, 0x50, 0x60)},
                        {u"List", u"#708090", QColor(0x70, 0x80, 0x90)},
                        {u"Details", u"#a0b0c0", QColor(0xa0, 0xb0, 0xc0)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(com::Utf16ToUtf8(c.view));
    Put(u"FolderView", com::Variant(c.view));
    Put(u"UploadView", com::Variant(c.view));
    // Written while the view shows, not before it was made.
    Put(u"PaneBackgroundColor", com::Variant(c.color));
    EXPECT_EQ(corner(*folder), c.shown);
    EXPECT_EQ(corner(*upload), c.shown);
  }
}

TEST_F(WindowWithPanesTest, TheTreeKeepsTheChosenFolderInViewUntilTheVisitorScrolls) {
  // Deep enough that the names reach past the pane's right edge once its column fits them,
  // and far enough down that the chosen folder is scrolled to the bottom row.
  fs::path deep = folder_.Path();
  for (const char* level : {"first", "second", "third", "fourth", "fifth", "sixth"}) {
    deep /= level;
  }
  fs::create_directories(deep);
  Put(u"PaneLayout", com::Variant(u"ThreePanes"));
  Open(900, 600, ui::FilePanes(ui::PaneFactory::Standard()));
  auto* tree = dynamic_cast<ui::FolderTree*>(window_->ChildWidget(Child::Tree));
  ASSERT_NE(tree, nullptr);
  ASSERT_TRUE(GoTo(com::Utf8ToUtf16(deep.string())));
  ASSERT_EQ(tree->currentIndex().data().toString(), "sixth");
  const auto inView = [&] {
    const QRect row = tree->visualRect(tree->currentIndex());
    const QRect shown = tree->viewport()->rect();
    // The whole row up and down; sideways the tree stays at its left edge, where the names
    // of the upper levels show whole.
    return row.top() >= shown.top() && row.bottom() <= shown.bottom() &&
           tree->horizontalScrollBar()->value() == 0;
  };
  // The horizontal scroll bar comes when the column has been fitted to the rows shown,
  // which may be after the row was scrolled to; the bar then takes the bottom of the pane.
  ASSERT_TRUE(Pump([&] { return tree->horizontalScrollBar()->isVisible(); }));
  QTest::qWait(50);
  EXPECT_TRUE(inView());
  // Any later change of the viewport keeps it in view too.
  window_->resize(900, 450);
  ASSERT_TRUE(Pump([&] { return tree->height() < 450; }));
  EXPECT_TRUE(inView());
  // Until the visitor scrolls: then the tree stays where he put it.
  tree->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
  window_->resize(900, 500);
  ASSERT_TRUE(Pump([&] { return tree->height() > 400; }));
  EXPECT_EQ(tree->verticalScrollBar()->value(), 0);
}

TEST_F(WindowWithPanesTest, EveryWayOfAddingKeepsTheTurnAndDescriptionMadeInTheFolderPane) {
  enum class Route { AddButton, AddAllButton, Menu, DoubleClick };
  Put(u"PaneLayout", com::Variant(u"ThreePanes"));
  Put(u"ShowUploadListButtons", com::Variant(true));
  // Without the file viewer a double click adds the file.
  Put(u"EnableFileViewer", com::Variant(false));
  const fs::path photos = Pictures(1);
  Open(900, 600, ui::FilePanes());
  ASSERT_TRUE(GoTo(photos.u16string()));
  PaneHolder* folder = Pane(Child::FolderPane);
  PaneHolder* upload = Pane(Child::UploadPane);
  ASSERT_TRUE(Pump(
      [&] { return folder->GetPane().Size() == 1 && folder->GetPane().Items()[0]->GetPreview(); }));
  const auto& made = folder->GetPane().Items()[0];
  folder->Rotate(0, 90);
  ASSERT_EQ(made->GetAngle(), 90);
  made->SetDescription(u"harbour at dusk");
  for (const Route route :
       {Route::AddButton, Route::AddAllButton, Route::Menu, Route::DoubleClick}) {
    SCOPED_TRACE(static_cast<int>(route));
    folder->Selection().Select(0, true);
    switch (route) {
      case Route::AddButton:
        QTest::mouseClick(Button(Child::AddButton), Qt::LeftButton);
        break;
      case Route::AddAllButton:
        QTest::mouseClick(Button(Child::AddAllButton), Qt::LeftButton);
        break;
      case Route::Menu: {
        std::unique_ptr<QMenu> menu(folder->MakeContextMenu());
        for (QAction* action : menu->actions()) {
          if (action->text() == "Add to Upload List") action->trigger();
        }
        break;
      }
      case Route::DoubleClick:
        folder->Activate(0);
        break;
    }
    ASSERT_EQ(upload->GetPane().Size(), 1u);
    const auto& added = upload->GetPane().Items()[0];
    EXPECT_EQ(added->GetAngle(), 90);
    EXPECT_EQ(added->GetDescription(), u"harbour at dusk");
    // Shown at once with the preview the folder pane has loaded.
    EXPECT_EQ(upload->Model().rowCount(), 1);
    EXPECT_EQ(added->GetPreview(), made->GetPreview());
    QTest::mouseClick(Button(Child::RemoveAllButton), Qt::LeftButton);
    ASSERT_EQ(upload->GetPane().Size(), 0u);
    EXPECT_EQ(upload->PlaceholderText(), "Drop files here");
  }
}

TEST_F(WindowWithPanesTest, TheProgressDialogShowsThePictureOfTheFileBeingSent) {
  // The server waits before it reads, so the dialog stays while the file goes.
  upload::testing::ReceiverOptions options;
  options.dir = folder_.Path() / "received";
  options.delay = std::chrono::milliseconds(400);
  upload::testing::Receiver receiver(options);
  receiver.Start();
  Put(u"PaneLayout", com::Variant(u"OnePane"));
  Put(u"Action", com::Variant(com::Utf8ToUtf16(receiver.BaseUrl() + "/upload")));
  Open(700, 500, ui::FilePanes());
  AnswerMessageBoxes();
  const fs::path photos = Pictures(1, "90x90");
  ASSERT_EQ(control_->UploadList().AddFiles(std::vector<fs::path>{photos / "photo0.png"}), 1);
  PaneHolder* upload = Pane(Child::UploadPane);
  ASSERT_NE(upload, nullptr);
  const auto item = upload->GetPane().Items().at(0);
  ASSERT_TRUE(Pump([&] { return item->GetPreview() != nullptr; }));

  // What the dialog's picture shows at its middle, looked at while the upload runs.
  std::set<QRgb> seen;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (ui::UploadProgressDialog* dialog = window_->ProgressDialog()) {
      ui::ThumbnailWindow& picture = dialog->Picture();
      seen.insert(picture.grab().toImage().pixel(picture.rect().center()));
    }
  });
  look.start(5);
  Call(Sendora::MethodId::Send);
  ASSERT_TRUE(Pump([&] {
    const auto progress = EventsOf(Sendora::EventId::Progress);
    return !progress.empty() && progress.back().args[0] == "COMPLETE";
  }));
  // The photo's colour, as near as the preview's conversion keeps it.
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](QRgb pixel) {
    return std::abs(qRed(pixel) - 0x30) <= 2 && std::abs(qGreen(pixel) - 0x60) <= 2 &&
           std::abs(qBlue(pixel) - 0xc0) <= 2;
  }));
}

TEST_F(WindowWithPanesTest, TheDefaultTileTextsShowWholeAtTheDefaultPreviewSize) {
  struct Case {
    const char* name;
    const char* made;  // what ImageMagick makes, or empty for a text file of 300 kilobytes
    const char* text;  // what the tile's second line says
  };
  const Case cases[] = {
      {"big.txt", "", "File is too large"},
      {"wide.png", "200x100", "Image is too large"},
      {"small.png", "40x40", "Image is too small"},
      {"fine.png", "100x80", "Edit description..."},
  };
  for (const Case& c : cases) {
    const fs::path path = folder_.Path() / c.name;
    if (*c.made == '\0') {
      testsupport::WriteFile(path, std::string(300 << 10, 'x'));
      continue;
    }
    int status = -1;
    testsupport::RunCommand(
        std::string("convert -size ") + c.made + " xc:'#3060c0' '" + path.string() + "'", &status);
    ASSERT_EQ(status, 0);
  }
  Put(u"PaneLayout", com::Variant(u"ThreePanes"));
  Put(u"MaxFileSize", com::Variant(200 << 10));
  Put(u"MaxImageWidth", com::Variant(150));
  Put(u"MinImageWidth", com::Variant(50));
  Open(900, 600, ui::FilePanes());
  ASSERT_TRUE(GoTo(folder_.Path().u16string()));
  PaneHolder* pane = Pane(Child::FolderPane);
  ASSERT_NE(pane, nullptr);
  ASSERT_EQ(pane->GetPane().Size(), std::size(cases));
  // Every detail loaded, so every limit can be told.
  const auto loaded = [&] {
    for (const auto& item : pane->GetPane().Items()) {
      for (const auto stage :
           {selection::kTypeAndIcon, selection::kFileFacts, selection::kPreview}) {
        const auto state = item->GetDetailState(stage);
        if (state == selection::DetailState::Waiting || state == selection::DetailState::Running) {
          return false;
        }
      }
    }
    return true;
  };
  ASSERT_TRUE(Pump(loaded));
  // The whole text of what a tile cuts at `part`: empty while the tile shows it whole.
  const auto cutAt = [&](const fs::path& path, const QRect& part) {
    ui::ThumbnailGrid& grid = *pane->Grid();
    const auto& items = pane->GetPane().Items();
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
      if (items[i]->GetPath() == path) {
        return grid.ToolTipAt(grid.TileViewportRect(i).topLeft() + part.center());
      }
    }
    ADD_FAILURE() << path << " is not in the pane";
    return QString();
  };
  ASSERT_EQ(Integer(Sendora::PropertyId::PreviewThumbnailSize), 96);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ui::TileGeometry tile = pane->Grid()->Tile();
    EXPECT_EQ(cutAt(folder_.Path() / c.name, tile.nameLine).toStdString(), "");
    EXPECT_EQ(cutAt(folder_.Path() / c.name, tile.descriptionLine).toStdString(), "");
  }
  // At the smallest preview the same lines are cut, so they were the texts above.
  Put(u"PreviewThumbnailSize", com::Variant(50));
  ASSERT_TRUE(Pump(loaded));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cutAt(folder_.Path() / c.name, pane->Grid()->Tile().descriptionLine).toStdString(),
              c.text);
  }
}

TEST_F(WindowWithPanesTest, VirtualFoldersShowTheirNamesAndOpenByTheirItems) {
  Put(u"PaneLayout", com::Variant(u"ThreePanes"));
  Put(u"ShowSubfolders", com::Variant(true));
  Open(900, 600, ui::FilePanes());
  ASSERT_TRUE(GoTo(u"Desktop"));
  PaneHolder* folder = Pane(Child::FolderPane);
  ASSERT_NE(folder, nullptr);
  const auto names = [&] {
    std::vector<std::string> shown;
    for (int row = 0; row < folder->Model().rowCount(); ++row) {
      shown.push_back(folder->Model()
                          .data(folder->Model().index(row, 0), Qt::DisplayRole)
                          .toString()
                          .toStdString());
    }
    return shown;
  };
  const auto rowOf = [&](const std::string& name) {
    const auto shown = names();
    return static_cast<int>(std::find(shown.begin(), shown.end(), name) - shown.begin());
  };
  for (const std::string name : {"Home", "Computer", "Network", "Trash"}) {
    EXPECT_LT(rowOf(name), folder->Model().rowCount()) << name;
  }
  EXPECT_EQ(rowOf(""), folder->Model().rowCount());
  // Their type reads as that of Home, a folder on disk.
  const auto typeOf = [&](const std::string& name) {
    return folder->Model()
        .data(folder->Model().index(rowOf(name), ui::PaneModel::kType), Qt::DisplayRole)
        .toString();
  };
  ASSERT_TRUE(Pump([&] {
    return !typeOf("Home").isEmpty() && !typeOf("Computer").isEmpty() &&
           !typeOf("Network").isEmpty() && !typeOf("Trash").isEmpty();
  }));
  for (const std::string name : {"Computer", "Network", "Trash"}) {
    EXPECT_EQ(typeOf(name), typeOf("Home")) << name;
  }

  // Each opens by a double-click on its tile, though it has no path to go by.
  const auto open = [&](const std::string& name) {
    const int row = rowOf(name);
    ASSERT_LT(row, folder->Model().rowCount()) << name;
    ui::ThumbnailGrid* grid = folder->Grid();
    ASSERT_NE(grid, nullptr);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {},
                       grid->TileViewportRect(row).topLeft() + grid->Tile().picture.center());
  };
  open("Computer");
  const auto& current = control_->Navigator().Current();
  ASSERT_TRUE(current.has_value());
  EXPECT_EQ(current->GetPidl(), *shell::ShellFolder::GetSpecialFolderLocation(shell::CSIDL_DRIVES));
  open("File System");
  ASSERT_TRUE(control_->Navigator().Current().has_value());
  EXPECT_EQ(shell::ShellFolder::GetPath(control_->Navigator().Current()->GetPidl()), fs::path("/"));
}

TEST_F(WindowWithPanesTest, PasteButtonAndKeysPasteIntoAnEmptyUploadPane) {
  testsupport::ScopedTmpDir tmp(folder_.Path());
  Put(u"PaneLayout", com::Variant(u"ThreePanes"));
  Put(u"ShowUploadListButtons", com::Variant(true));
  Put(u"ShowPasteButton", com::Variant(true));
  Put(u"PasteFileTemplate", com::Variant(u"Shot"));
  Open(900, 600, ui::FilePanes());
  PaneHolder* upload = Pane(Child::UploadPane);
  ASSERT_NE(upload, nullptr);
  ASSERT_NE(Button(Child::PasteButton), nullptr);
  QImage picture(64, 48, QImage::Format_RGB32);
  picture.fill(QColor(0, 0, 255));
  QApplication::clipboard()->setImage(picture);
  const fs::path temporary = folder_.Path() / "Sendora_Temp";

  ASSERT_EQ(upload->PlaceholderText(), "Drop files here");
  QTest::mouseClick(Button(Child::PasteButton), Qt::LeftButton);
  ASSERT_EQ(upload->GetPane().Size(), 1u);
  EXPECT_EQ(upload->GetPane().Items()[0]->GetPath(), temporary / "Shot.jpg");
  int status = -1;
  EXPECT_EQ(testsupport::RunCommand(
                "identify -format '%m %wx%h' '" + (temporary / "Shot.jpg").string() + "'", &status),
            "JPEG 64x48");
  // The picture's own pixels, as near as JPEG keeps them.
  const QColor middle =
      QImage(QString::fromStdString((temporary / "Shot.jpg").string())).pixelColor(32, 24);
  EXPECT_TRUE(middle.red() <= 4 && middle.green() <= 4 && middle.blue() >= 250)
      << middle.name().toStdString();
  EXPECT_EQ(upload->Model().rowCount(), 1);

  // The empty pane takes the focus from a click and the paste keys from then on.
  QTest::mouseClick(Button(Child::RemoveAllButton), Qt::LeftButton);
  ASSERT_EQ(upload->PlaceholderText(), "Drop files here");
  window_->activateWindow();
  QTest::mouseClick(upload, Qt::LeftButton, {}, QPoint(20, 20));
  ASSERT_TRUE(upload->hasFocus());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(upload->GetPane().Size(), 1u);
  EXPECT_EQ(upload->GetPane().Items()[0]->GetPath(), temporary / "Shot_1.jpg");
  // The keys stay with the pane once its items show.
  EXPECT_EQ(upload->PlaceholderText(), "");
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(upload->GetPane().Size(), 2u);
  // And the pane's menu has it too, under the button's text, while there is something to paste.
  const auto pasteEntry = [&](QMenu& menu) -> QAction* {
    for (QAction* action : menu.actions()) {
      if (action->text() == "Paste") return action;
    }
    return nullptr;
  };
  std::unique_ptr<QMenu> menu(upload->MakeContextMenu());
  QAction* paste = pasteEntry(*menu);
  ASSERT_NE(paste, nullptr);
  ASSERT_TRUE(paste->isEnabled());
  paste->trigger();
  ASSERT_EQ(upload->GetPane().Size(), 3u);
  EXPECT_EQ(upload->GetPane().Items()[2]->GetPath(), temporary / "Shot_3.jpg");
  QApplication::clipboard()->clear();
  menu.reset(upload->MakeContextMenu());
  ASSERT_NE(pasteEntry(*menu), nullptr);
  EXPECT_FALSE(pasteEntry(*menu)->isEnabled());
}

TEST_F(WindowWithPanesTest, AFolderBeingReadShowsLoadingFilesInPlaceOfTheOldItems) {
  const QColor background(0xc0, 0xe0, 0xff);
  Put(u"PaneLayout", com::Variant(u"TwoPanes"));
  Put(u"PaneBackgroundColor", com::Variant(background.name().toStdU16String()));
  Open(900, 600, ui::FilePanes());
  for (const auto& name : {"a.txt", "b.txt", "c.txt"}) {
    testsupport::WriteFile(folder_.Path() / name, name);
  }
  testsupport::TempFolder next;
  testsupport::WriteFile(next.Path() / "d.txt", "d");
  ASSERT_TRUE(GoTo(com::Utf8ToUtf16(folder_.Path().string())));
  PaneHolder* folder = Pane(Child::FolderPane);
  ASSERT_NE(folder, nullptr);
  ASSERT_EQ(folder->GetPane().Size(), 3u);
  folder->Selection().Select(0, true);
  OnScreen();

  // Leaving the folder drops its selection while the next one is read: the pixels on screen
  // at that moment are what the visitor sees during a slow read.
  QImage during;
  QString textDuring;
  onEvent_ = [&](const testsupport::ReceivedEvent& event) {
    if (event.id != static_cast<com::DISPID>(Sendora::EventId::SelectionChange) ||
        control_->GetBusyState() != upload::BusyFillingPane) {
      return;
    }
    during = window_->screen()->grabWindow(window_->winId()).toImage();
    textDuring = folder->PlaceholderText();
  };
  ASSERT_TRUE(GoTo(com::Utf8ToUtf16(next.Path().string())));
  onEvent_ = nullptr;
  ASSERT_FALSE(during.isNull()) << "no selection change while the folder was read";
  EXPECT_EQ(textDuring, "Loading files...");
  const qreal scale = during.devicePixelRatio();
  const QRect pane(folder->mapTo(window_.get(), QPoint(0, 0)), folder->size());
  const int lineHeight = folder->fontMetrics().height();
  int textPixels = 0;
  int stray = 0;
  for (int y = pane.top(); y <= pane.bottom(); y += 2) {
    for (int x = pane.left(); x <= pane.right(); x += 2) {
      const bool other = during.pixelColor(QPoint(x, y) * scale) != background;
      const bool inTextLine = y - pane.top() >= 30 && y - pane.top() < 30 + lineHeight &&
                              std::abs(x - pane.center().x()) < pane.width() / 4;
      (inTextLine ? textPixels : stray) += other ? 1 : 0;
    }
  }
  EXPECT_GT(textPixels, 10);
  EXPECT_EQ(stray, 0);
  // Once read, the new folder's items show.
  EXPECT_EQ(folder->PlaceholderText(), "");
  ASSERT_EQ(folder->Model().rowCount(), 1);
  EXPECT_EQ(folder->Model().data(folder->Model().index(0, 0), Qt::DisplayRole).toString(), "d.txt");
}

}  // namespace
}  // namespace panes_test
