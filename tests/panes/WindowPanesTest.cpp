/*
 * Builds a real control window in the three-pane layout on a Qt dispatcher. It checks that the
 * panes show files added by script and by the Add button, and that switching the upload pane's
 * view keeps its place and its rows.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "control/Sendora3.h"
#include "platform/dispatch/QtDispatcher.h"
#include "tests/support/TestSupport.h"
#include "ui/ControlWindow.h"
#include "ui/panes/FilePanes.h"
#include "ui/panes/PaneHolder.h"
#include "ui/panes/PaneModel.h"

namespace panes_test {
namespace {

namespace fs = std::filesystem;
using Kind = selection::UploadList::PaneKind;
using ui::Child;
using ui::PaneHolder;

// The control's window with the real panes on the window thread's dispatcher.
class WindowPanesTest : public ::testing::Test {
 protected:
  // Both settings are written before the window is made, so it is built with three panes and the
  // list buttons. The short wait lets it show and lay out.
  WindowPanesTest() : control_(com::MakeObject<Sendora::Sendora3>(nullptr, &dispatcher_)) {
    Put(u"PaneLayout", u"ThreePanes");
    Put(u"ShowUploadListButtons", true);
    window_ = std::make_unique<ui::ControlWindow>(*control_, ui::FilePanes());
    window_->resize(900, 600);
    window_->show();
    QTest::qWait(50);
  }
  ~WindowPanesTest() override { window_.reset(); }

  // Looks the property up by name and writes it with one argument, as a script's assignment would.
  void Put(std::u16string_view name, com::Variant value) {
    com::DISPID id = 0;
    const std::u16string_view names[] = {name};
    control_->GetIDsOfNames(names, {&id, 1});
    com::Variant args[] = {std::move(value)};
    control_->Invoke(id, com::DISPATCH_PROPERTYPUT, args, nullptr, nullptr);
  }
  // qobject_cast gives null when the child is not a PaneHolder.
  PaneHolder* Pane(Child child) { return qobject_cast<PaneHolder*>(window_->ChildWidget(child)); }
  // Each file holds its own name as its text.
  fs::path File(const std::string& name) {
    testsupport::WriteFile(folder_ / name, name);
    return folder_ / name;
  }

  testsupport::TempFolder folder_;
  // Members are built in declaration order. The dispatcher exists and is made current before the
  // control is built on it, and destruction runs in reverse order.
  dispatch::QtDispatcher dispatcher_;
  dispatch::ScopedCurrent current_{dispatcher_};
  com::ComPtr<Sendora::Sendora3> control_;
  std::unique_ptr<ui::ControlWindow> window_;
};

TEST_F(WindowPanesTest, ThePanesShowWhatTheListsGetFromScriptAndButtons) {
  PaneHolder* folder = Pane(Child::FolderPane);
  PaneHolder* upload = Pane(Child::UploadPane);
  ASSERT_NE(folder, nullptr);
  ASSERT_NE(upload, nullptr);
  EXPECT_EQ(upload->PlaceholderText(), "Drop files here");
  // Files that script adds show at once.
  control_->UploadList().AddFiles(std::vector<fs::path>{File("a.txt"), File("b.txt")});
  // No pumping is needed: the rows are there as soon as the list has changed.
  EXPECT_EQ(upload->Model().rowCount(), 2);
  EXPECT_EQ(upload->PlaceholderText(), "");
  // The Add button takes the folder pane's selected files.
  for (const auto& name : {"c.txt", "d.txt"}) {
    control_->UploadList().InsertIntoPane(Kind::Folder,
                                          std::make_shared<selection::PaneItem>(File(name)), true);
  }
  folder->ItemsChanged();
  // Selects d.txt. OnPaneSelectionChanged is called directly, so the Add button reflects the
  // selection before it is clicked.
  folder->GetPane().Items()[1]->SetSelected(true);
  window_->OnPaneSelectionChanged();
  auto* add = qobject_cast<QPushButton*>(window_->ChildWidget(Child::AddButton));
  ASSERT_NE(add, nullptr);
  ASSERT_TRUE(add->isEnabled());
  QTest::mouseClick(add, Qt::LeftButton);
  ASSERT_EQ(upload->Model().rowCount(), 3);
  EXPECT_EQ(upload->GetPane().Items()[2]->GetPath(), folder_ / "d.txt");
  // A view chosen from the menu replaces the grid in the same place.
  const QRect place = upload->ListWindow()->geometry();
  upload->SetView(PaneHolder::kDetails);
  ASSERT_NE(upload->ItemView(), nullptr);
  EXPECT_EQ(upload->Grid(), nullptr);
  // The item view keeps the grid's geometry and shows the same three rows.
  EXPECT_EQ(upload->ListWindow()->geometry(), place);
  EXPECT_EQ(upload->ItemView()->model()->rowCount(), 3);
}

}  // namespace
}  // namespace panes_test
