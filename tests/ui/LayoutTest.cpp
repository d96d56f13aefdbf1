/*
 * Parameterized layout tests: each LayoutCase applies its settings through Put, opens the control
 * window at the case's size, then runs its check lambda against child rectangles read with RectOf.
 * LayoutTest rebuilds the expected row widths from the buttons as actually sized, so the checks
 * hold whatever the font. Separate tests cover the button font and size rule, the Tab order, focus
 * handoff with a host page, and extreme property values at tiny window sizes. Settings must be Put
 * before Open so the first layout already uses them.
 */
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <cmath>

#include "tests/ui/WindowFixture.h"
#include "ui/ButtonMetrics.h"
#include "ui/InterfaceFont.h"
#include "ui/StatusPane.h"

namespace uitest {
namespace {

using Sendora::PropertyId;

// One property assignment; name is a view, so it must point at storage outliving the test, and
// every name here is a string literal.
struct Setting {
  std::u16string_view name;
  com::Variant value;
};

// Declared ahead so LayoutCase's check can take a LayoutTest&, while LayoutTest in turn takes
// LayoutCase as its parameter type.
class LayoutTest;

// name becomes the test's name suffix, settings are Put in order, width and height size the
// window, and check makes the assertions.
struct LayoutCase {
  const char* name;
  std::vector<Setting> settings;
  int width;
  int height;
  std::function<void(LayoutTest&)> check;
};

class LayoutTest : public WindowFixture, public ::testing::WithParamInterface<LayoutCase> {
 public:
  // A button is its font height plus 10 high, and 5 pixels separate the row from what lies below;
  // with a font height of 17 this gives 32.
  int RowTop() { return QFontMetrics(window_->ButtonFont()).height() + 10 + 5; }
  int Width(Child child) { return RectOf(child).width(); }
  // What the top row and the middle row need, from the buttons as they were made.
  int TopRowWidth(int padding) {
    // Each top-row button present adds its width and a 5-pixel gap; Send, if present, adds padding
    // plus its width. With widths 30, 35, 25, 38, 40 and padding 2: 148 + 2 + 40 = 190, and
    // max(190, 52) gives 190.
    int width = 0;
    for (Child c : {Child::DeleteButton, Child::StopButton, Child::SelectAllButton,
                    Child::DeselectAllButton}) {
      if (window_->ChildWidget(c)) width += Width(c) + 5;
    }
    if (window_->ChildWidget(Child::SendButton)) width += padding + Width(Child::SendButton);
    return std::max(width, padding + 50);
  }
  int MiddleRowWidth(int padding) {
    // Paste is optional with its own gap; the four upload-list buttons are always counted, with 15
    // for the three 5-pixel gaps between them.
    const int paste = window_->ChildWidget(Child::PasteButton) ? Width(Child::PasteButton) + 5 : 0;
    return paste + padding + Width(Child::RemoveAllButton) + Width(Child::RemoveButton) +
           Width(Child::AddAllButton) + Width(Child::AddButton) + 15;
  }
};

// Short captions keep both rows narrow enough for the first case to fit a 200-pixel tree into a
// 600-pixel window.
const std::vector<Setting> kShortCaptions = {
    {u"ButtonDeleteFilesText", com::Variant(u"Del")},
    {u"ButtonStopText", com::Variant(u"Stop")},
    {u"ButtonSelectAllText", com::Variant(u"All")},
    {u"ButtonDeselectAllText", com::Variant(u"None")},
    {u"ButtonSendText", com::Variant(u"Send")},
    {u"ButtonPasteText", com::Variant(u"Paste")},
    {u"ButtonAddToUploadListText", com::Variant(u"+")},
    {u"ButtonAddAllToUploadListText", com::Variant(u"++")},
    {u"ButtonRemoveFromUploadListText", com::Variant(u"-")},
    {u"ButtonRemoveAllFromUploadListText", com::Variant(u"--")},
};

// base is taken by value and more is appended after it, so later entries are Put after earlier
// ones of the same name.
std::vector<Setting> With(std::vector<Setting> base, std::vector<Setting> more) {
  for (auto& setting : more) base.push_back(std::move(setting));
  return base;
}

// The three-pane layout with every optional button shown.
const std::vector<Setting> kEveryButton = {
    {u"PaneLayout", com::Variant(u"ThreePanes")},
    {u"ShowDeleteButton", com::Variant(true)},
    {u"ShowUploadListButtons", com::Variant(true)},
    {u"ShowPasteButton", com::Variant(true)},
};

const LayoutCase kCases[] = {
    {"ThreePanes600x400",
     With(With(kEveryButton, kShortCaptions), {{u"Padding", com::Variant(2)},
                                               {u"TreePaneWidth", com::Variant(200)},
                                               {u"FolderPaneHeight", com::Variant(150)}}),
     600, 400,
     [](LayoutTest& t) {
       // Guards the premise: right of a 200-pixel tree with padding 2 there are 391 pixels, and
       // rows wider than that would narrow the tree, as the next case shows, breaking the exact
       // rectangles below.
       ASSERT_LT(std::max(t.TopRowWidth(2), t.MiddleRowWidth(2)), 390);
       // The tree sits at the padding and spans the height less both paddings: 400 - 2 - 2 = 396.
       EXPECT_EQ(t.RectOf(Child::Tree), QRect(2, 2, 200, 396));
       const QRect folder = t.RectOf(Child::FolderPane);
       // Folder pane x = padding 2 + tree 200 + 5-pixel gap = 207; it starts under the top row and
       // reaches the right padding: 600 - 2 - 207 = 391 wide.
       EXPECT_EQ(folder, QRect(207, 2 + t.RowTop(), 600 - 2 - 207, 150));
       // The middle row 5 pixels under the folder pane, right-aligned, 5 pixels apart.
       const QRect removeAll = t.RectOf(Child::RemoveAllButton);
       EXPECT_EQ(removeAll.y(), folder.bottom() + 1 + 5);
       EXPECT_EQ(removeAll.right() + 1, 598);
       EXPECT_EQ(t.RectOf(Child::RemoveButton).right() + 1 + 5, removeAll.x());
       EXPECT_EQ(t.RectOf(Child::PasteButton).right() + 1 + 5, t.RectOf(Child::AddButton).x());
       const QRect add = t.RectOf(Child::AddButton);
       // The upload pane starts 5 pixels under the middle row and reaches the bottom padding at
       // 398.
       EXPECT_EQ(t.RectOf(Child::UploadPane),
                 QRect(207, add.bottom() + 1 + 5, 391, 398 - (add.bottom() + 1 + 5)));
       // Delete stands at the folder pane's left edge; Send at the right padding.
       EXPECT_EQ(t.RectOf(Child::DeleteButton).topLeft(), QPoint(207, 2));
       EXPECT_EQ(t.RectOf(Child::SendButton).right() + 1, 598);
       // Values that fit are read back unchanged.
       EXPECT_EQ(t.Integer(PropertyId::TreePaneWidth), 200);
       EXPECT_EQ(t.Integer(PropertyId::FolderPaneHeight), 150);
     }},
    {"TreeWidth5000IsLimitedByTheWiderRow",
     With(kEveryButton, {{u"Padding", com::Variant(5)}, {u"TreePaneWidth", com::Variant(5000)}}),
     600, 400,
     [](LayoutTest& t) {
       // Rows measured from the real buttons, so the expectation follows whatever font is in use.
       const int rows = std::max(t.TopRowWidth(5), t.MiddleRowWidth(5));
       // The right column is exactly as wide as the wider row.
       EXPECT_EQ(t.RectOf(Child::FolderPane).x(), 600 - rows);
       // The tree ends at the folder pane's x less the 5-pixel gap and less the padding 5; rows of
       // 300 give a tree width of 290, stored back into the property.
       EXPECT_EQ(t.Integer(PropertyId::TreePaneWidth), 600 - rows - 5 - 5);
       EXPECT_EQ(t.RectOf(Child::Tree).width(), t.Integer(PropertyId::TreePaneWidth));
       // Every button of both rows lies right of the tree.
       for (Child c :
            {Child::DeleteButton, Child::StopButton, Child::PasteButton, Child::AddButton}) {
         EXPECT_GE(t.RectOf(c).x(), t.RectOf(Child::FolderPane).x());
       }
     }},
    {"FolderPaneFillsInThreePanes",
     With(kEveryButton,
          {{u"FolderPaneHeight", com::Variant(-1)}, {u"ShowStatusPane", com::Variant(true)}}),
     600, 400,
     [](LayoutTest& t) {
       // FolderPaneHeight -1 lets the folder pane fill, leaving the upload pane an empty
       // rectangle.
       EXPECT_TRUE(t.RectOf(Child::UploadPane).isEmpty());
       const QRect status = t.RectOf(Child::StatusPane);
       const QRect add = t.RectOf(Child::AddButton);
       // The status pane spans the full width at the bottom: y = 400 - 5 - 22 = 373, width 600 -
       // 10 = 590.
       EXPECT_EQ(status, QRect(5, 400 - 5 - 22, 590, 22));
       EXPECT_EQ(add.bottom() + 1 + 5, status.y());
       EXPECT_EQ(t.RectOf(Child::FolderPane).bottom() + 1 + 5, add.y());
       // The fill value -1 is kept as set rather than replaced by the height in use.
       EXPECT_EQ(t.Integer(PropertyId::FolderPaneHeight), -1);
     }},
    {"NoTreeInTwoPanes",
     {{u"PaneLayout", com::Variant(u"TwoPanes")}, {u"TreePaneWidth", com::Variant(-1)}},
     600,
     400,
     [](LayoutTest& t) {
       // Without a tree the folder pane spans from padding to padding, 5 to 595.
       EXPECT_EQ(t.window_->ChildWidget(Child::Tree), nullptr);
       EXPECT_EQ(t.RectOf(Child::FolderPane).x(), 5);
       EXPECT_EQ(t.RectOf(Child::FolderPane).right() + 1, 595);
       EXPECT_EQ(t.window_->ChildWidget(Child::UploadPane), nullptr);
       EXPECT_EQ(t.Integer(PropertyId::TreePaneWidth), -1);
     }},
    {"EmptyTopRowTakesNoHeight",
     {{u"PaneLayout", com::Variant(u"TwoPanes")},
      {u"ButtonStopText", com::Variant(u"")},
      {u"ButtonSelectAllText", com::Variant(u"")},
      {u"ButtonDeselectAllText", com::Variant(u"")},
      {u"ButtonSendText", com::Variant(u"")}},
     600,
     400,
     [](LayoutTest& t) {
       // With every top-row caption empty those buttons are not made, and the row takes no height,
       // so the folder pane starts at the padding.
       EXPECT_EQ(t.RectOf(Child::FolderPane).y(), 5);
       for (Child c : {Child::StopButton, Child::SendButton, Child::SelectAllButton}) {
         EXPECT_EQ(t.window_->ChildWidget(c), nullptr);
       }
     }},
    {"IconOnlyAddButton", With(kEveryButton, {{u"ButtonAddToUploadListText", com::Variant(u"")}}),
     600, 400,
     [](LayoutTest& t) {
       // An empty caption on an upload-list button gives the 10 by 10 size of the ButtonSize rule.
       EXPECT_EQ(t.RectOf(Child::AddButton).size(), QSize(10, 10));
       // The row is as high as its tallest button, so the captioned ones stay clear of the
       // upload pane.
       const QRect addAll = t.RectOf(Child::AddAllButton);
       EXPECT_GT(addAll.width(), 10);
       // The row's height comes from the captioned AddAll button, not the 10-pixel one.
       EXPECT_EQ(t.RectOf(Child::UploadPane).y(), addAll.bottom() + 1 + 5);
     }},
    {"OnePaneHasAddButtonsAndNoTree",
     {{u"PaneLayout", com::Variant(u"OnePane")}, {u"ShowDeleteButton", com::Variant(true)}},
     600,
     400,
     [](LayoutTest& t) {
       EXPECT_EQ(t.window_->ChildWidget(Child::Tree), nullptr);
       EXPECT_EQ(t.window_->ChildWidget(Child::FolderPane), nullptr);
       EXPECT_EQ(t.window_->ChildWidget(Child::DeleteButton), nullptr);
       // In one-pane layout the add buttons take the top row at the padding corner.
       EXPECT_EQ(t.RectOf(Child::AddFilesButton).topLeft(), QPoint(5, 5));
       EXPECT_EQ(t.RectOf(Child::AddFoldersButton).x(),
                 t.RectOf(Child::AddFilesButton).right() + 1 + 5);
       // The upload pane fills below the top row: 400 less both paddings less RowTop.
       EXPECT_EQ(t.RectOf(Child::UploadPane),
                 QRect(5, 5 + t.RowTop(), 590, 400 - 5 - 5 - t.RowTop()));
     }},
};

TEST_P(LayoutTest, ChildrenSitAtTheirRectangles) {
  // Settings go in before Open so the first layout is computed with them.
  for (const Setting& setting : GetParam().settings) Put(setting.name, setting.value);
  Open(GetParam().width, GetParam().height);
  GetParam().check(*this);
  // On failure, every child's computed rectangle and placed flag are printed to help find which
  // child moved.
  if (HasFailure()) {
    for (std::size_t i = 0; i < ui::kChildCount; ++i) {
      const QRect r = window_->Layout().rects[i];
      std::printf("child %zu placed %d: %d,%d %dx%d\n", i, window_->Layout().placed[i], r.x(),
                  r.y(), r.width(), r.height());
    }
  }
}

// Each case's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(Cases, LayoutTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ButtonMetricsTest, FontSizeZeroKeepsTheDefaultFontAndPointsFollowTheScreen) {
  const QFont font = ui::MakeButtonFont(QString(), 0);
  EXPECT_EQ(font.pixelSize(), ui::InterfaceFont().pixelSize());
  EXPECT_EQ(QFontInfo(font).family(), QFontInfo(ui::InterfaceFont()).family());
  const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
  // Points become pixels through the screen's logical DPI: 12 pt at 96 DPI gives 16 px.
  EXPECT_EQ(ui::MakeButtonFont(QString(), 12).pixelSize(), std::lround(12 * dpi / 72));
  // The size rule: text + 14 by text height + 10; icons and the upload-list extra on top.
  const QFontMetrics metrics(font);
  const int text = metrics.horizontalAdvance(QStringLiteral("Send"));
  EXPECT_EQ(ui::ButtonSize(font, QStringLiteral("Send"), ui::ButtonKind::Plain),
            QSize(text + 14, metrics.height() + 10));
  EXPECT_EQ(ui::ButtonSize(font, QStringLiteral("Send"), ui::ButtonKind::UploadList).width(),
            text + 14 + std::max(metrics.height() - 5, 16) + 8);
  // Without a caption an upload-list button shrinks to 10 by 10.
  EXPECT_EQ(ui::ButtonSize(font, QString(), ui::ButtonKind::UploadList), QSize(10, 10));
  EXPECT_EQ(QFontInfo(ui::MakeButtonFont(QStringLiteral("DejaVu Serif"), 0)).family(),
            QStringLiteral("DejaVu Serif"));
  // A face the desktop lacks gives way to the interface font's, not to the desktop's own.
  EXPECT_EQ(QFontInfo(ui::MakeButtonFont(QStringLiteral("No Such Face"), 0)).family(),
            QFontInfo(ui::InterfaceFont()).family());
}

class WindowLayoutTest : public WindowFixture {};

TEST_F(WindowLayoutTest, ButtonFontSizeChangesTheButtonsAndTheRow) {
  Open(600, 400);
  const int before = RectOf(Child::SendButton).height();
  EXPECT_EQ(window_->ButtonFont().pixelSize(), ui::InterfaceFont().pixelSize());
  Put(u"ButtonFontSize", com::Variant(30));
  // Button height follows the new font: its height plus 10.
  EXPECT_EQ(RectOf(Child::SendButton).height(), QFontMetrics(window_->ButtonFont()).height() + 10);
  EXPECT_GT(RectOf(Child::SendButton).height(), before);
  // The folder pane moves down with the row: padding 5 plus font height plus 10 for the button and
  // 5 for the gap.
  EXPECT_EQ(RectOf(Child::FolderPane).y(), 5 + QFontMetrics(window_->ButtonFont()).height() + 15);
  Put(u"ButtonFontSize", com::Variant(0));
  // Size 0 returns to the interface font and the first height.
  EXPECT_EQ(RectOf(Child::SendButton).height(), before);
}

TEST_F(WindowLayoutTest, TabVisitsTheChildrenInLayoutOrder) {
  for (const auto& setting : kEveryButton) Put(setting.name, setting.value);
  Open(800, 500);
  const std::vector<Child> order = {Child::Tree,
                                    Child::DeleteButton,
                                    Child::StopButton,
                                    Child::SelectAllButton,
                                    Child::DeselectAllButton,
                                    Child::SendButton,
                                    Child::FolderPane,
                                    Child::PasteButton,
                                    Child::AddButton,
                                    Child::AddAllButton,
                                    Child::RemoveButton,
                                    Child::RemoveAllButton,
                                    Child::UploadPane};
  // The window must be active for focus and key events to reach its children.
  QApplication::setActiveWindow(window_.get());
  // The control passes its focus to the first child of the order.
  window_->setFocus(Qt::OtherFocusReason);
  // Waits until the focus handed over by the control has landed on a child.
  ASSERT_TRUE(Pump([&] { return QApplication::focusWidget() != nullptr; }));
  // Buttons that have nothing to act on yet are disabled and skipped by Tab.
  std::vector<Child> expected;
  for (Child c : order) {
    if (window_->ChildWidget(c)->isEnabled()) expected.push_back(c);
  }
  // At least six enabled children keep the walk from passing with nearly everything skipped.
  ASSERT_GE(expected.size(), 6u);
  std::vector<Child> visited;
  // One Tab per expected child, recording which child held focus before each press.
  for (std::size_t i = 0; i < expected.size(); ++i) {
    QWidget* focus = QApplication::focusWidget();
    for (Child c : order) {
      if (window_->ChildWidget(c) == focus) visited.push_back(c);
    }
    QTest::keyClick(focus, Qt::Key_Tab);
  }
  EXPECT_EQ(visited, expected);
  // Shift+Tab from the first child leaves the children (here: round to the last one).
  window_->ChildWidget(Child::Tree)->setFocus(Qt::TabFocusReason);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  // Backtab from the first child wraps to the last enabled one, the window being the whole focus
  // chain here.
  EXPECT_EQ(QApplication::focusWidget(), window_->ChildWidget(expected.back()));
}

// In a page the control sits between other focusable things: Tab from its last child and
// Shift+Tab from its first one leave it; focus given to the control goes to its first child,
// or to its last when tabbing backwards.
TEST_F(WindowLayoutTest, FocusLeavesTheControlAtBothEndsOfItsTabOrder) {
  QWidget page;
  auto* before = new QLineEdit(&page);
  // Made between the two line edits so that Qt's default tab chain, which follows creation order,
  // puts the control between them.
  window_ = std::make_unique<ui::ControlWindow>(*control_, ui::PaneFactory::Placeholders(), &page);
  auto* after = new QLineEdit(&page);
  before->setGeometry(0, 0, 100, 20);
  window_->setGeometry(0, 30, 700, 400);
  after->setGeometry(0, 440, 100, 20);
  page.resize(700, 470);
  page.show();
  QApplication::setActiveWindow(&page);
  // Waits for the control to report its initialisation before focus is moved.
  ASSERT_TRUE(Pump([this] { return Count(Sendora::EventId::InitComplete) > 0; }));

  QWidget* first = window_->ChildWidget(Child::Tree);
  QWidget* last = window_->ChildWidget(Child::UploadPane);
  before->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(before, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), first);
  QTest::keyClick(first, Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget(), before);

  last->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(last, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), after);
  QTest::keyClick(after, Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget(), last);

  // The host gives the control the focus: its first child takes it, or its last backwards.
  window_->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(QApplication::focusWidget(), first);
  window_->setFocus(Qt::BacktabFocusReason);
  EXPECT_EQ(QApplication::focusWidget(), last);
  // The window is a child of page, which is destroyed at the end of this scope; deleting it first
  // keeps page from deleting it while window_ still holds it.
  window_.reset();
}

TEST_F(WindowLayoutTest, ExtremeValuesNeverGiveNegativeOrOverlappingRectangles) {
  for (const auto& setting : kEveryButton) Put(setting.name, setting.value);
  Put(u"ShowStatusPane", com::Variant(true));
  Open(600, 400);
  // For each visible child: no negative size, inside the window unless empty, and no overlap with
  // any child checked before it.
  const auto check = [this](const std::string& when) {
    std::vector<QRect> shown;
    for (std::size_t i = 0; i < ui::kChildCount; ++i) {
      QWidget* child = window_->ChildWidget(static_cast<Child>(i));
      // Children not made or hidden by the current settings are skipped.
      if (!child || !child->isVisible()) continue;
      const QRect rect = child->geometry();
      EXPECT_GE(rect.width(), 0) << when;
      EXPECT_GE(rect.height(), 0) << when;
      // An empty rectangle may sit anywhere, as it covers no pixel.
      EXPECT_TRUE(QRect(QPoint(0, 0), window_->size()).contains(rect) || rect.isEmpty()) << when;
      for (const QRect& other : shown) EXPECT_FALSE(rect.intersects(other)) << when;
      shown.push_back(rect);
    }
  };
  // Each value is applied on top of the previous ones, so combinations such as Padding 500 with a
  // 5000-wide tree are checked too.
  const struct {
    const char16_t* name;
    int value;
  } extremes[] = {{u"Padding", 500},
                  {u"Padding", 0},
                  {u"TreePaneWidth", 5000},
                  {u"TreePaneWidth", 50},
                  {u"TreePaneWidth", INT32_MIN},
                  {u"FolderPaneHeight", 5000},
                  {u"FolderPaneHeight", 50},
                  {u"FolderPaneHeight", INT32_MAX},
                  {u"ButtonFontSize", 36},
                  {u"Padding", 499}};
  // Each window size, 0 by 0 included, runs the whole list of extremes.
  for (QSize size : {QSize(1, 1), QSize(0, 0), QSize(40, 30), QSize(600, 400)}) {
    window_->resize(size);
    check("size");
    for (const auto& extreme : extremes) {
      Put(extreme.name, com::Variant(extreme.value));
      check(com::Utf16ToUtf8(extreme.name) + "=" + std::to_string(extreme.value) + " at " +
            std::to_string(size.width()) + "x" + std::to_string(size.height()));
    }
  }
  // Back at a sensible size everything is there again.
  window_->resize(800, 600);
  // Every property is reset so the last checks compare against known values.
  Put(u"Padding", com::Variant(5));
  Put(u"ButtonFontSize", com::Variant(0));
  Put(u"TreePaneWidth", com::Variant(200));
  Put(u"FolderPaneHeight", com::Variant(150));
  EXPECT_EQ(RectOf(Child::Tree).width(), 200);
  EXPECT_EQ(RectOf(Child::FolderPane).height(), 150);
  EXPECT_FALSE(RectOf(Child::UploadPane).isEmpty());
  EXPECT_FALSE(RectOf(Child::SendButton).isEmpty());
}

}  // namespace
}  // namespace uitest
