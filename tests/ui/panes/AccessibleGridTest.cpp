// The thumbnail grid as assistive technology sees it through Qt's accessibility interfaces:
// one list item per tile with its name, description, marks and actions. (The events that tell
// a screen reader what changed need a bridge: tests/desktop/screen_reader_test.py hears them
// over AT-SPI.) The keys of the tile commands, which the tooltip and
// the menu show, belong here too: they are how a visitor without a mouse turns and describes.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "tests/ui/panes/PaneFixture.h"
#include "ui/panes/ThumbnailGrid.h"

namespace panes_test {
namespace {

using ui::PaneHolder;
using Kind = UploadList::PaneKind;

constexpr std::uint32_t kTwoPanesFolderFlags = ui::kCheckMarks | ui::kDragSource;
constexpr std::uint32_t kUploadFlags =
    ui::kDropTarget | ui::kLimitCheck | ui::kEditingKeys | ui::kUploadPane;

QStringList ActionsOf(QAccessibleInterface& tile) {
  return tile.actionInterface() ? tile.actionInterface()->actionNames() : QStringList();
}

class AccessibleGridTest : public PaneFixture {
 protected:
  AccessibleGridTest() {
    probe.Set(u"PreviewThumbnailSize", 100);
    probe.Set(u"ShowDescriptions", true);
  }
  QAccessibleInterface& Grid(PaneHolder& pane) {
    return *QAccessible::queryAccessibleInterface(pane.Grid());
  }
};

TEST_F(AccessibleGridTest, TilesReadAsListItemsWithNameDescriptionMarksAndTheirActions) {
  probe.Set(u"PaneLayout", 1);
  probe.Set(u"MaxImageWidth", 300);
  auto pane = MakePane(Kind::Folder, kTwoPanesFolderFlags, Sendora::ListView::Thumbnails);
  FillFolderPane(*pane, {Picture("harbour.jpg", 200, 150), Picture("wide.jpg", 400, 150)});
  ASSERT_TRUE(PreviewsLoaded(*pane));
  pane->GetPane().Items()[0]->SetDescription(u"Boats at dawn");
  QAccessibleInterface& grid = Grid(*pane);
  EXPECT_EQ(grid.role(), QAccessible::List);
  EXPECT_TRUE(grid.state().multiSelectable);
  ASSERT_EQ(grid.childCount(), 2);

  QAccessibleInterface* harbour = grid.child(0);
  QAccessibleInterface* wide = grid.child(1);
  ASSERT_TRUE(harbour && wide);
  EXPECT_EQ(harbour->role(), QAccessible::ListItem);
  EXPECT_EQ(grid.indexOfChild(wide), 1);
  EXPECT_EQ(harbour->parent(), &grid);
  // The same tile is the same interface each time it is asked for.
  EXPECT_EQ(grid.child(0), harbour);

  struct Expected {
    QAccessibleInterface* tile;
    const char* name;
    const char* description;
    bool checkable;
    QStringList actions;
  };
  const Expected expected[] = {
      {harbour,
       "harbour.jpg",
       "Boats at dawn",
       true,
       {QAccessibleActionInterface::setFocusAction(), QAccessibleActionInterface::toggleAction(),
        "Rotate clockwise", "Rotate counter-clockwise", "Edit description"}},
      // A file over a limit is described by the limit's text and can only be picked.
      {wide,
       "wide.jpg",
       "Image is too large",
       false,
       {QAccessibleActionInterface::setFocusAction()}},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(e.tile->text(QAccessible::Name), e.name);
    EXPECT_EQ(e.tile->text(QAccessible::Description), e.description);
    EXPECT_EQ(e.tile->state().checkable, e.checkable);
    EXPECT_EQ(ActionsOf(*e.tile), e.actions);
    // Where the tile lies on the screen, for readers that follow with a magnifier.
    const QRect onScreen = e.tile->rect();
    const int index = grid.indexOfChild(e.tile);
    EXPECT_EQ(onScreen.topLeft(), pane->Grid()->viewport()->mapToGlobal(
                                      pane->Grid()->TileViewportRect(index).topLeft()));
    EXPECT_EQ(grid.childAt(onScreen.center().x(), onScreen.center().y()), e.tile);
  }

  // Marks: a check, a selection, the focus once the grid has it.
  EXPECT_FALSE(harbour->state().checked);
  pane->ToggleCheck(0);
  EXPECT_TRUE(harbour->state().checked);
  pane->Grid()->setFocus();
  QTest::keyClick(pane->Grid(), Qt::Key_Right);  // no focus yet: the first tile takes it
  EXPECT_TRUE(harbour->state().selected && harbour->state().focused);
  EXPECT_FALSE(wide->state().selected || wide->state().focused);
  EXPECT_EQ(grid.focusChild(), harbour);

  probe.Set(u"DescriptionsReadOnly", true);
  EXPECT_FALSE(ActionsOf(*harbour).contains("Edit description"));
}

TEST_F(AccessibleGridTest, ActionsCheckTurnPickAndDescribeTheirTile) {
  probe.Set(u"PaneLayout", 1);
  auto pane = MakePane(Kind::Folder, kTwoPanesFolderFlags, Sendora::ListView::Thumbnails);
  FillFolderPane(*pane, {Picture("a.jpg", 200, 150), Picture("b.jpg", 200, 150)});
  ASSERT_TRUE(PreviewsLoaded(*pane));
  const auto& items = pane->GetPane().Items();
  QAccessibleInterface& grid = Grid(*pane);
  QAccessibleActionInterface& second = *grid.child(1)->actionInterface();

  second.doAction(QAccessibleActionInterface::setFocusAction());
  EXPECT_TRUE(pane->Grid()->hasFocus());
  EXPECT_EQ(pane->Selection().FocusedIndex(), 1);
  EXPECT_EQ(pane->Selection().Count(), 1u);

  second.doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_TRUE(items[1]->IsChecked());
  EXPECT_FALSE(items[0]->IsChecked());

  struct Turn {
    const char* action;
    int angle;
  };
  for (const Turn turn : {Turn{"Rotate clockwise", 90}, Turn{"Rotate clockwise", 180},
                          Turn{"Rotate counter-clockwise", 90}}) {
    second.doAction(turn.action);
    EXPECT_EQ(items[1]->GetAngle(), turn.angle) << turn.action;
  }

  // The editor opens after the client's call has returned, never inside it.
  second.doAction("Edit description");
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  QString editorName;
  QTimer::singleShot(50, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    auto* editor = dialog->findChild<QPlainTextEdit*>();
    editorName = editor->accessibleName();
    QTest::keyClicks(editor, "Quay");
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
      if (button->text() == "OK") button->click();
    }
  });
  ASSERT_TRUE(Pump([&] { return items[1]->GetDescription() == u"Quay"; }));
  EXPECT_EQ(editorName, "b.jpg");
}

TEST_F(AccessibleGridTest, TilesStandForTheirItemsAndGoWithTheGrid) {
  probe.Set(u"PaneLayout", 1);
  auto pane = MakePane(Kind::Folder, kTwoPanesFolderFlags, Sendora::ListView::Thumbnails);
  FillFolderPane(*pane, {Picture("b.jpg", 200, 150)});
  QAccessibleInterface& grid = Grid(*pane);
  QAccessibleInterface* old = grid.child(0);
  ASSERT_TRUE(old && old->isValid());
  // Another file sorts before it: the tile made for b.jpg is no longer the first tile's.
  FillFolderPane(*pane, {Picture("a.jpg", 200, 150)});
  pane->SortBy(selection::Pane::SortColumn::Name);
  EXPECT_FALSE(old->isValid());
  EXPECT_EQ(grid.indexOfChild(old), -1);
  EXPECT_EQ(grid.childCount(), 2);
  EXPECT_EQ(grid.child(0)->text(QAccessible::Name), "a.jpg");
  EXPECT_EQ(grid.child(1)->text(QAccessible::Name), "b.jpg");
  // A pane that goes takes its tiles with it.
  const QAccessible::Id lastId = QAccessible::uniqueId(grid.child(1));
  pane.reset();
  EXPECT_EQ(QAccessible::accessibleInterface(lastId), nullptr);
}

TEST_F(AccessibleGridTest, KeysTurnAndDescribeTheFocusedTileAndTheTooltipAndMenuShowThem) {
  probe.Set(u"PaneLayout", 2);
  auto pane = MakePane(Kind::Upload, kUploadFlags, Sendora::ListView::Thumbnails);
  pane->AddFiles({Picture("a.jpg", 200, 150), Picture("b.jpg", 200, 150)});
  ASSERT_TRUE(PreviewsLoaded(*pane));
  ui::ThumbnailGrid& grid = *pane->Grid();
  const auto& items = pane->GetPane().Items();
  grid.setFocus();
  QTest::keyClick(&grid, Qt::Key_Right);
  QTest::keyClick(&grid, Qt::Key_Right);
  ASSERT_EQ(pane->Selection().FocusedIndex(), 1);

  struct Key {
    Qt::Key key;
    int angle;
  };
  for (const Key k : {Key{Qt::Key_R, 90}, Key{Qt::Key_R, 180}, Key{Qt::Key_L, 90}}) {
    QTest::keyClick(&grid, k.key, Qt::ControlModifier);
    EXPECT_EQ(items[1]->GetAngle(), k.angle);
  }
  EXPECT_EQ(items[0]->GetAngle(), 0);

  QTimer::singleShot(50, [] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->findChild<QPlainTextEdit*>(), "Mooring");
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
      if (button->text() == "OK") button->click();
    }
  });
  QTest::keyClick(&grid, Qt::Key_F2);
  EXPECT_EQ(items[1]->GetDescription(), u"Mooring");

  // The rotate buttons name their keys; so does the menu, beside the same commands.
  const QPoint origin = grid.TileViewportRect(1).topLeft();
  QTest::mouseMove(grid.viewport(), origin + QPoint(50, 50));
  EXPECT_EQ(grid.ToolTipAt(origin + grid.Tile().rotateLeft.center()), "Rotate clockwise (Ctrl+R)");
  EXPECT_EQ(grid.ToolTipAt(origin + grid.Tile().rotateRight.center()),
            "Rotate counter-clockwise (Ctrl+L)");
  const std::unique_ptr<QMenu> menu(pane->MakeContextMenu());
  QStringList shortcuts;
  for (QAction* action : menu->actions()) {
    if (!action->shortcut().isEmpty()) {
      shortcuts << action->text() + " " + action->shortcut().toString();
    }
  }
  EXPECT_EQ(shortcuts, QStringList({"Paste Ctrl+V", "Rotate clockwise Ctrl+R",
                                    "Rotate counter-clockwise Ctrl+L", "Edit description F2"}));
}

}  // namespace
}  // namespace panes_test
