/*
 * Hosts the control as a Qt widget. It makes, removes and places the tree, the list panes, the
 * status strip and the buttons according to the control's properties, and sends button clicks,
 * keys and splitter drags back into the control. Each child widget sits in its own slot of
 * children_, one per Child. SyncPanes, SyncButtons and SyncStatusPane fill the slots, and Relayout
 * then places them through ComputeLayout. ApplyPropertyChange and ApplyPaneSize rerun those same
 * steps when properties change. The window also watches both panes' selections to enable the
 * command buttons, and it owns the upload progress dialog and the boxes raised over it.
 */
#include "ui/ControlWindow.h"

#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <filesystem>
#include <optional>
#include <vector>

#include "control/Sendora3.h"
#include "ui/ButtonMetrics.h"
#include "ui/ColorConversion.h"
#include "ui/DeleteCommand.h"
#include "ui/FilePickers.h"
#include "ui/FileTransfer.h"
#include "ui/InterfaceFont.h"
#include "ui/ListPane.h"
#include "ui/LoginDialog.h"
#include "ui/ModalDialog.h"
#include "ui/PaintedIcon.h"
#include "ui/PaneFlags.h"
#include "ui/SplitterBar.h"
#include "ui/StatusPane.h"
#include "ui/UploadProgressDialog.h"

namespace ui {
namespace {

using Sendora::PropertyId;
using Sendora::SideEffect;

// One row per button: the slot it fills, the property holding its caption, how it is measured and
// the arrow it shows, if any.
struct ButtonInfo {
  Child child;
  PropertyId text;
  ButtonKind kind;
  std::optional<ArrowIcon> icon;
  // What names the button for screen readers and in its tooltip while it shows its icon
  // alone: the menu's text for the same command.
  PropertyId spokenText = text;
};

// Each button Child appears once. SyncButtons and ReadLayoutInput walk this table in order, so it
// also decides the order in which buttons are made.
constexpr ButtonInfo kButtons[] = {
    {Child::DeleteButton, PropertyId::ButtonDeleteFilesText, ButtonKind::Plain, std::nullopt},
    {Child::AddFilesButton, PropertyId::ButtonAddFilesText, ButtonKind::Plain, std::nullopt},
    {Child::AddFoldersButton, PropertyId::ButtonAddFoldersText, ButtonKind::Plain, std::nullopt},
    {Child::StopButton, PropertyId::ButtonStopText, ButtonKind::Plain, std::nullopt},
    {Child::SelectAllButton, PropertyId::ButtonSelectAllText, ButtonKind::Plain, std::nullopt},
    {Child::DeselectAllButton, PropertyId::ButtonDeselectAllText, ButtonKind::Plain, std::nullopt},
    {Child::SendButton, PropertyId::ButtonSendText, ButtonKind::Plain, std::nullopt},
    {Child::PasteButton, PropertyId::ButtonPasteText, ButtonKind::Plain, std::nullopt},
    {Child::AddButton, PropertyId::ButtonAddToUploadListText, ButtonKind::UploadList,
     ArrowIcon::Add, PropertyId::MenuAddToUploadListText},
    {Child::AddAllButton, PropertyId::ButtonAddAllToUploadListText, ButtonKind::UploadList,
     ArrowIcon::AddAll, PropertyId::MenuAddAllToUploadListText},
    {Child::RemoveButton, PropertyId::ButtonRemoveFromUploadListText, ButtonKind::UploadList,
     ArrowIcon::Remove, PropertyId::MenuRemoveFromUploadListText},
    {Child::RemoveAllButton, PropertyId::ButtonRemoveAllFromUploadListText, ButtonKind::UploadList,
     ArrowIcon::RemoveAll, PropertyId::MenuRemoveAllFromUploadListText},
};

// Returns nullptr for a Child that is not a button. MakeButton dereferences the result, so only
// button children may reach it.
const ButtonInfo* FindButton(Child child) {
  for (const auto& button : kButtons) {
    if (button.child == child) return &button;
  }
  return nullptr;
}

// The icon side for a button that also shows its caption.
constexpr int kIconSide = 16;
// An icon-only upload-list button is 10 pixels square; its picture shrinks to fit.
constexpr int kSmallIconSide = 8;

}  // namespace

// The control's own property record serves as style_. The syncs must run before Relayout so that
// it has children to place. Relayout returns early while the window is still zero-sized, so the
// first real placement comes from resizeEvent.
ControlWindow::ControlWindow(Sendora::Sendora3& control, PaneFactory panes, QWidget* parent)
    : QWidget(parent),
      control_(control),
      style_(control.Properties()),
      panes_(std::move(panes)),
      splitter_bar_(new SplitterBar(this)) {
  // The control hands the focus to its children; it never keeps it.
  setFocusPolicy(Qt::NoFocus);
  // Without a pressed button, moves still reach mouseMoveEvent, which switches to a sizing cursor
  // over the gaps between panes.
  setMouseTracking(true);
  // paintEvent fills the whole rectangle, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The children take it: the panes, the tree, the status strip.
  setFont(InterfaceFont());
  const auto& properties = control_.Properties();
  button_font_ =
      MakeButtonFont(QString::fromStdU16String(properties.Text(PropertyId::ButtonFontName)),
                     properties.Integer(PropertyId::ButtonFontSize));
  // Paired with AttachWindow(nullptr) in the destructor, as the observer registrations below are
  // paired with their removal.
  control_.AttachWindow(this);
  for (const auto kind :
       {selection::UploadList::PaneKind::Folder, selection::UploadList::PaneKind::Upload}) {
    control_.UploadList().GetPane(kind).Selection().AddObserver(*this);
  }
  SyncPanes();
  SyncButtons();
  SyncStatusPane();
  Relayout();
  // Opening the first folder and InitComplete wait until the window has been shown.
  QMetaObject::invokeMethod(
      this, [this] { DeferredInitialization(); }, Qt::QueuedConnection);
}

// The teardown order matters. The window stops observing the panes and detaches from the control
// before any child goes. The slots are then cleared so no slot points at a deleted widget. After
// that, every direct child, including any still waiting on deleteLater, is deleted here.
ControlWindow::~ControlWindow() {
  for (const auto kind :
       {selection::UploadList::PaneKind::Folder, selection::UploadList::PaneKind::Upload}) {
    control_.UploadList().GetPane(kind).Selection().RemoveObserver(*this);
  }
  control_.AttachWindow(nullptr);
  // dialog_ is a guarded pointer, so this is a no-op when no dialog is open.
  delete dialog_.data();
  // The panes listen to style_, a member of this window: they must go while it is still
  // here, not after it in QWidget's destructor.
  children_.fill(nullptr);
  qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
}

// Only SyncStatusPane fills this slot, always with a StatusPane. The result is null while the
// strip is switched off.
StatusPane* ControlWindow::Status() const {
  return static_cast<StatusPane*>(children_[Index(Child::StatusPane)]);
}

UploadProgressDialog* ControlWindow::ProgressDialog() const {
  return dialog_.data();
}

const QWidget& ControlWindow::SplitterTrackingBar() const {
  return *splitter_bar_;
}

PaneLayout ControlWindow::Arrangement() const {
  return control_.Properties().Enumeration<PaneLayout>(PropertyId::PaneLayout);
}

// Replaces the widget in one slot. Setting the same widget again does nothing, and a null widget
// just empties the slot. A new widget is shown here, but Relayout later hides it unless it gets a
// place.
void ControlWindow::SetChild(Child child, QWidget* widget) {
  QWidget*& slot = children_[Index(child)];
  if (slot == widget) return;
  if (slot) {
    // Later, not now: the child may be the button whose click led here.
    slot->hide();
    slot->deleteLater();
  }
  slot = widget;
  if (!widget) return;
  // Children keep their own cursor; they would take the window's sizing cursor otherwise.
  if (!widget->testAttribute(Qt::WA_SetCursor)) widget->setCursor(Qt::ArrowCursor);
  widget->show();
}

// Makes or removes the three panes for the current arrangement. The tree appears in every layout
// except one pane, unless TreePaneWidth is -1. The folder pane appears in every layout except one
// pane. The upload pane appears only in the one-pane and three-pane layouts. Flags are chosen only
// when a pane is made, so an existing pane keeps the flags it was made with.
void ControlWindow::SyncPanes() {
  const auto& properties = control_.Properties();
  const PaneLayout arrangement = Arrangement();
  const bool onePane = arrangement == PaneLayout::OnePane;
  const bool threePanes = arrangement == PaneLayout::ThreePanes;
  const bool descriptions = properties.Boolean(PropertyId::ShowDescriptions);

  const bool wantTree = !onePane && properties.RequestedPaneSize(PropertyId::TreePaneWidth) != -1;
  if (!wantTree) {
    SetChild(Child::Tree, nullptr);
  } else if (!ChildWidget(Child::Tree) && panes_.makeTree) {
    SetChild(Child::Tree, panes_.makeTree(*this));
  }

  if (onePane) {
    SetChild(Child::FolderPane, nullptr);
  } else if (!ChildWidget(Child::FolderPane) && panes_.makeFolderPane) {
    std::uint32_t flags = kFolderPaneFlags;
    // Check marks go on the folder pane in any layout other than three panes, because then there
    // is no upload pane to move files into.
    if (!threePanes) flags |= kCheckMarks;
    if (descriptions) flags |= kDescriptions;
    SetChild(Child::FolderPane, panes_.makeFolderPane(*this, flags));
    // View 0 is the folder pane and view 1 the upload pane. The event fires only when the factory
    // actually returned a widget.
    if (ChildWidget(Child::FolderPane)) control_.Events().FireViewChange(0);
  }

  if (!onePane && !threePanes) {
    SetChild(Child::UploadPane, nullptr);
  } else if (!ChildWidget(Child::UploadPane) && panes_.makeUploadPane) {
    std::uint32_t flags = kUploadPaneFlags;
    if (descriptions) flags |= kDescriptions;
    SetChild(Child::UploadPane, panes_.makeUploadPane(*this, flags));
    if (ChildWidget(Child::UploadPane)) control_.Events().FireViewChange(1);
  }
}

// autoDefault is off, so a focused button does not become the default button. The lambda captures
// the Child rather than the button, so OnButton acts on the slot.
QPushButton* ControlWindow::MakeButton(Child child) {
  const ButtonInfo& info = *FindButton(child);
  auto* button = new QPushButton(this);
  button->setAutoDefault(false);
  if (info.icon) button->setIcon(IconOf(*info.icon));
  connect(button, &QPushButton::clicked, this, [this, child] { OnButton(child); });
  return button;
}

// Makes, removes and updates the buttons. Example: in two panes with ShowButtons on, Stop, Send,
// Select all and Deselect all appear if they have captions, while Add files and Add folders appear
// only in one pane. The upload-list buttons need three panes and ShowUploadListButtons, and they
// appear even without a caption.
void ControlWindow::SyncButtons() {
  const auto& properties = control_.Properties();
  const PaneLayout arrangement = Arrangement();
  const bool onePane = arrangement == PaneLayout::OnePane;
  const bool threePanes = arrangement == PaneLayout::ThreePanes;
  const auto text = [&](PropertyId id) { return QString::fromStdU16String(properties.Text(id)); };
  const bool showButtons = properties.Boolean(PropertyId::ShowButtons);
  const bool uploadListButtons =
      threePanes && properties.Boolean(PropertyId::ShowUploadListButtons);

  for (const ButtonInfo& info : kButtons) {
    const QString caption = text(info.text);
    bool wanted = !caption.isEmpty();
    switch (info.child) {
      case Child::DeleteButton:
        wanted = wanted && properties.Boolean(PropertyId::ShowDeleteButton) && !onePane;
        break;
      case Child::AddFilesButton:
      case Child::AddFoldersButton:
        wanted = wanted && showButtons && onePane;
        break;
      case Child::SelectAllButton:
      case Child::DeselectAllButton:
        wanted = wanted && showButtons && !onePane;
        break;
      case Child::StopButton:
      case Child::SendButton:
        wanted = wanted && showButtons;
        break;
      case Child::PasteButton:
        wanted = wanted && uploadListButtons && properties.Boolean(PropertyId::ShowPasteButton);
        break;
      default:
        // The upload-list buttons exist with an empty caption too, as icons alone.
        wanted = uploadListButtons;
        break;
    }
    if (!wanted) {
      SetChild(info.child, nullptr);
      continue;
    }
    auto* button = static_cast<QPushButton*>(ChildWidget(info.child));
    if (!button) {
      button = MakeButton(info.child);
      SetChild(info.child, button);
    }
    button->setFont(button_font_);
    button->setText(caption);
    // A button with a caption gets an empty accessible name and tooltip, so its visible text names
    // it. An icon-only button is named by the menu's text for the same command.
    const QString spoken = caption.isEmpty() ? text(info.spokenText) : QString();
    button->setAccessibleName(spoken);
    button->setToolTip(spoken);
    // An icon-only button is 10 × 10 pixels, so its picture drops to 8.
    const int side = caption.isEmpty() ? kSmallIconSide : kIconSide;
    button->setIconSize(QSize(side, side));
  }
  // A button made just now starts enabled; this sets the state its command allows.
  UpdateCommandButtons();
}

// Makes or removes the status strip. The background and the progress bar's name are set on every
// call, not only when the strip is new.
void ControlWindow::SyncStatusPane() {
  const bool wanted = control_.Properties().Boolean(PropertyId::ShowStatusPane);
  if (!wanted) {
    SetChild(Child::StatusPane, nullptr);
    return;
  }
  if (!Status()) {
    auto* status = new StatusPane(this);
    SetChild(Child::StatusPane, status);
    // An upload already running shows on the new strip from its next step.
  }
  Status()->SetBackground(ToQColor(control_.Properties().Color(PropertyId::BackgroundColor)));
  Status()->ProgressBar().setAccessibleName(
      QString::fromStdU16String(control_.Properties().Text(PropertyId::ProgressDialogTitleText)));
  // Fills the right-hand text of a newly made strip and sets the Send button's state.
  UpdateSelectedFiles();
}

// Gathers everything ComputeLayout needs. Button sizes are measured only for buttons that exist,
// from their current captions. Absent buttons keep the default size in the input.
LayoutInput ControlWindow::ReadLayoutInput() const {
  const auto& properties = control_.Properties();
  LayoutInput in;
  in.width = width();
  in.height = height();
  in.padding = properties.Integer(PropertyId::Padding);
  in.arrangement = Arrangement();
  in.treePaneWidth = properties.RequestedPaneSize(PropertyId::TreePaneWidth);
  in.folderPaneHeight = properties.RequestedPaneSize(PropertyId::FolderPaneHeight);
  const auto empty = [&](PropertyId id) { return properties.Text(id).empty(); };
  // Without any of its four captions the button row counts as switched off.
  in.showButtons = properties.Boolean(PropertyId::ShowButtons) &&
                   !(empty(PropertyId::ButtonStopText) && empty(PropertyId::ButtonSelectAllText) &&
                     empty(PropertyId::ButtonDeselectAllText) && empty(PropertyId::ButtonSendText));
  in.showDeleteButton = properties.Boolean(PropertyId::ShowDeleteButton);
  in.showUploadListButtons = properties.Boolean(PropertyId::ShowUploadListButtons);
  in.showStatusPane = properties.Boolean(PropertyId::ShowStatusPane);
  in.allowMultipleSelection = properties.Boolean(PropertyId::AllowMultipleSelection);
  // The button row is measured by the button font, not the interface font.
  in.textHeight = RowTextHeight(button_font_);
  for (const ButtonInfo& info : kButtons) {
    auto* button = static_cast<QPushButton*>(ChildWidget(info.child));
    if (button) in.Size(info.child) = ButtonSize(button_font_, button->text(), info.kind);
  }
  return in;
}

// Lays the children out and writes the sizes actually obtained back into the properties. The
// tree's width is written only when a width was requested and the tree exists. Then stacking, tab
// order and painting are brought up to date, and FirePaneResize is raised.
void ControlWindow::Relayout() {
  if (width() <= 0 || height() <= 0) return;
  const LayoutInput in = ReadLayoutInput();
  layout_ = ComputeLayout(in);
  auto& properties = control_.Properties();
  if (in.treePaneWidth != -1 && ChildWidget(Child::Tree)) {
    properties.StoreObtainedSize(PropertyId::TreePaneWidth, layout_.treePaneWidth);
  }
  properties.StoreObtainedSize(PropertyId::FolderPaneHeight, layout_.folderPaneHeight);
  for (std::size_t i = 0; i < kChildCount; ++i) {
    QWidget* child = children_[i];
    if (!child) continue;
    // A child with an empty rectangle is hidden rather than given zero geometry.
    const bool placed = layout_.placed[i] && !layout_.rects[i].isEmpty();
    if (placed) child->setGeometry(layout_.rects[i]);
    child->setVisible(placed);
  }
  FixStackingAndTabOrder();
  update();
  control_.Events().FirePaneResize();
}

// Both the stacking and the tab chain follow the order of children_, that is, the Child order. The
// splitter bar goes above everything so it shows over the panes during a drag.
void ControlWindow::FixStackingAndTabOrder() {
  QWidget* previous = nullptr;
  for (QWidget* child : children_) {
    if (!child) continue;
    // Each in turn to the bottom: the first of the order ends on top.
    child->lower();
    if (previous) QWidget::setTabOrder(previous, child);
    previous = child;
  }
  splitter_bar_->raise();
}

// Runs what a changed property needs and nothing more. A layout change rebuilds the panes before
// the buttons, because which buttons are wanted depends on the arrangement. A font change rebuilds
// the font before SyncButtons applies it and before the new sizes are measured.
void ControlWindow::ApplyPropertyChange(PropertyId id, SideEffect effect) {
  switch (effect) {
    case SideEffect::Chrome:
      if (Status()) {
        Status()->SetBackground(ToQColor(control_.Properties().Color(PropertyId::BackgroundColor)));
      }
      update();
      break;
    case SideEffect::PaneBackground:
    case SideEffect::Repaint:
      update();
      for (QWidget* child : children_) {
        if (child) child->update();
      }
      break;
    case SideEffect::Layout:
      SyncPanes();
      SyncButtons();
      Relayout();
      UpdateSelectedFiles();
      // Another pane may now hold the upload list, with another number of selected files.
      control_.UploadList().SelectionChanged();
      break;
    case SideEffect::ButtonFont: {
      const auto& properties = control_.Properties();
      button_font_ =
          MakeButtonFont(QString::fromStdU16String(properties.Text(PropertyId::ButtonFontName)),
                         properties.Integer(PropertyId::ButtonFontSize));
      SyncButtons();
      Relayout();
      break;
    }
    case SideEffect::Buttons:
    case SideEffect::DeleteButton:
    case SideEffect::ButtonCaption:
      SyncButtons();
      Relayout();
      UpdateSelectedFiles();
      break;
    case SideEffect::StatusPane:
      SyncStatusPane();
      Relayout();
      break;
    case SideEffect::Padding:
      Relayout();
      break;
    case SideEffect::ListView: {
      // FolderView goes to the folder pane; every other id sent with ListView goes to the upload
      // pane.
      const Child child = id == PropertyId::FolderView ? Child::FolderPane : Child::UploadPane;
      if (auto* pane = dynamic_cast<ListPane*>(ChildWidget(child))) {
        pane->ShowView(control_.Properties().Enumeration<Sendora::ListView>(id));
      }
      break;
    }
    default:
      break;
  }
}

// The requested value is not used here. The record already holds the coerced request. A -1 tree
// width can add or remove the tree, hence the SyncPanes call. The returned value is the property
// as it stands after Relayout.
std::int32_t ControlWindow::ApplyPaneSize(PropertyId id, std::int32_t) {
  // The record holds the coerced request; the layout stores what it obtained.
  if (id == PropertyId::TreePaneWidth) SyncPanes();
  Relayout();
  return control_.Properties().Integer(id);
}

void ControlWindow::resizeEvent(QResizeEvent*) {
  Relayout();
}

void ControlWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ToQColor(control_.Properties().Color(PropertyId::BackgroundColor)));
}

// Runs from the queued call made in the constructor, once the event loop is going. The navigator
// is linked, the first folder opened and initialization finished, in that order, and then the
// status text is filled.
void ControlWindow::DeferredInitialization() {
  // The page's folder combo follows from the first folder on, which (remembered or the
  // desktop) comes before InitComplete.
  control_.LinkAdditionalNavigator();
  control_.Navigator().OpenInitialFolder();
  control_.FinishInitialization();
  UpdateSelectedFiles();
}

// Both panes redraw from the changed list before the counts and button states are updated.
void ControlWindow::OnUploadListChanged() {
  for (const Child child : {Child::FolderPane, Child::UploadPane}) {
    if (auto* pane = dynamic_cast<ListPane*>(ChildWidget(child))) pane->ListChanged();
  }
  UpdateSelectedFiles();
}

// Every true call must be matched by a false one on the same pane. Nothing happens when no folder
// pane exists.
void ControlWindow::OnFolderPaneFilling(bool filling) {
  auto* pane = dynamic_cast<ListPane*>(ChildWidget(Child::FolderPane));
  if (!pane) return;
  if (filling) {
    pane->BeginUpdate();
  } else {
    pane->EndUpdate();
  }
}

// Send is enabled only when at least one file is to be uploaded. Example: with the text "[Current]
// of [Total]", 3 upload files and 10 items in the active pane, the strip shows "3 of 10". With no
// upload files, the right-hand text is hidden.
void ControlWindow::UpdateSelectedFiles() {
  auto& list = control_.UploadList();
  const std::int32_t current = list.UploadFileCount();
  const auto total = static_cast<std::int64_t>(list.ActivePane().Size());
  if (auto* send = ChildWidget(Child::SendButton)) send->setEnabled(current >= 1);
  if (StatusPane* status = Status()) {
    if (current < 1) {
      status->HideRightText();
    } else {
      QString text = QString::fromStdU16String(
          control_.Properties().Text(PropertyId::StatusSelectedFilesText));
      text.replace(QStringLiteral("[Current]"), QString::number(current));
      text.replace(QStringLiteral("[Total]"), QString::number(total));
      status->SetRightText(text);
    }
  }
  UpdateCommandButtons();
}

void ControlWindow::SelectionChanged(selection::PaneSelection&) {
  UpdateCommandButtons();
}

// Enables each command button from what its command would act on. "Selected" counts the
// selection's files, and "all" counts a pane's items that are not folders. So a folder pane
// holding only folders disables Add all. The four upload-list buttons are checked only in three
// panes.
void ControlWindow::UpdateCommandButtons() {
  auto& list = control_.UploadList();
  const auto count = [](const selection::Pane& pane, bool selectedOnly) {
    if (selectedOnly) return pane.Selection().FileCount();
    return static_cast<std::size_t>(
        std::count_if(pane.Items().begin(), pane.Items().end(),
                      [](const auto& item) { return !item->IsFolder(); }));
  };
  const selection::Pane& folder = list.GetPane(selection::UploadList::PaneKind::Folder);
  const selection::Pane& upload = list.GetPane(selection::UploadList::PaneKind::Upload);
  const auto enable = [this](Child child, bool on) {
    if (QWidget* button = ChildWidget(child)) button->setEnabled(on);
  };
  enable(Child::DeleteButton, control_.Commands().CanDelete());
  if (Arrangement() == PaneLayout::ThreePanes) {
    enable(Child::AddAllButton, count(folder, false) > 0);
    enable(Child::AddButton, count(folder, true) > 0);
    enable(Child::RemoveAllButton, count(upload, false) > 0);
    enable(Child::RemoveButton, count(upload, true) > 0);
  }
}

std::optional<std::vector<std::filesystem::path>> ControlWindow::PickFiles(
    const Sendora::FilePickRequest& request) {
  return FilePickers::PickFiles(this, request);
}

std::optional<Sendora::FolderPick> ControlWindow::PickFolder(
    const Sendora::FolderPickRequest& request) {
  return FilePickers::PickFolder(this, request);
}

// Button and key commands go through the control's own dispatch, the same path as a scripted call.
// Any result is discarded.
void ControlWindow::CallMethod(Sendora::MethodId method) {
  com::Variant result;
  control_.Invoke(static_cast<com::DISPID>(method), com::DISPATCH_METHOD, {}, &result, nullptr);
}

// The select and deselect buttons act in one of three ways. When CheckFilesBySelectAllButton is
// off, they call the method. When it is on, they check everything in two panes, or move everything
// to or from the upload list in three panes. In one pane with the setting on, they do nothing. Add
// and Add all need a folder pane.
void ControlWindow::OnButton(Child child) {
  const auto& properties = control_.Properties();
  const bool byChecks = properties.Boolean(PropertyId::CheckFilesBySelectAllButton);
  const PaneLayout arrangement = Arrangement();
  Sendora::PaneCommands& commands = control_.Commands();
  using Scope = Sendora::PaneCommands::Scope;
  switch (child) {
    case Child::SendButton:
      CallMethod(Sendora::MethodId::Send);
      break;
    case Child::StopButton:
      CallMethod(Sendora::MethodId::Stop);
      break;
    case Child::AddFilesButton:
      CallMethod(Sendora::MethodId::AddFiles);
      break;
    case Child::AddFoldersButton:
      CallMethod(Sendora::MethodId::AddFolders);
      break;
    case Child::SelectAllButton:
    case Child::DeselectAllButton: {
      const bool select = child == Child::SelectAllButton;
      if (!byChecks) {
        CallMethod(select ? Sendora::MethodId::SelectAll : Sendora::MethodId::DeselectAll);
      } else if (arrangement == PaneLayout::TwoPanes) {
        commands.CheckAll(select);
      } else if (arrangement == PaneLayout::ThreePanes) {
        if (select) {
          commands.Add(Scope::All);
        } else {
          commands.Remove(Scope::All);
        }
      }
      break;
    }
    case Child::AddButton:
    case Child::AddAllButton:
      if (ChildWidget(Child::FolderPane)) {
        commands.Add(child == Child::AddButton ? Scope::Selected : Scope::All);
      }
      break;
    case Child::RemoveButton:
    case Child::RemoveAllButton:
      commands.Remove(child == Child::RemoveButton ? Scope::Selected : Scope::All);
      break;
    case Child::PasteButton: {
      DesktopClipboard clipboard;
      commands.Paste(clipboard);
      break;
    }
    case Child::DeleteButton: {
      DeleteCommand trash(this);
      commands.Delete(trash);
      // Deleting changes what the panes hold, so the button states are worked out again.
      UpdateCommandButtons();
      break;
    }
    default:
      break;
  }
}

// The vertical zone lies between the tree's right edge and the folder pane's left edge, from the
// folder pane's top to the tree's bottom. The horizontal zone exists only in three panes when the
// folder pane does not fill the space. It is a band of kGap rows under the folder pane or above
// the upload pane, within the folder pane's width.
ControlWindow::Drag ControlWindow::HitTest(QPoint point) const {
  const QRect tree = layout_.Rect(Child::Tree);
  const QRect folder = layout_.Rect(Child::FolderPane);
  const QRect upload = layout_.Rect(Child::UploadPane);
  if (ChildWidget(Child::Tree) && ChildWidget(Child::FolderPane) && layout_.IsPlaced(Child::Tree)) {
    const QRect zone(QPoint(tree.x() + tree.width(), folder.y()),
                     QPoint(folder.x() - 1, tree.y() + tree.height() - 1));
    if (zone.contains(point)) return Drag::Vertical;
  }
  if (Arrangement() == PaneLayout::ThreePanes && !layout_.folderPaneFills &&
      ChildWidget(Child::UploadPane) && layout_.IsPlaced(Child::UploadPane)) {
    const int left = folder.x();
    const int right = folder.x() + folder.width();
    const int below = folder.y() + folder.height();
    const bool inX = point.x() >= left && point.x() < right;
    const bool belowFolder = point.y() >= below && point.y() < below + kGap;
    const bool aboveUpload = point.y() >= upload.y() - kGap && point.y() < upload.y();
    if (inX && (belowFolder || aboveUpload)) return Drag::Horizontal;
  }
  return Drag::None;
}

// A second press during a drag is ignored. The start point and the starting size are recorded, and
// the move handler is called at once so the bar appears without waiting for the mouse to move.
void ControlWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || drag_ != Drag::None) return;
  const Drag drag = HitTest(event->position().toPoint());
  if (drag == Drag::None) return;
  drag_ = drag;
  drag_start_ = event->position().toPoint();
  drag_start_size_ = drag == Drag::Vertical ? layout_.Rect(Child::Tree).width()
                                            : layout_.Rect(Child::FolderPane).height();
  drag_size_ = drag_start_size_;
  // Escape cancels; the keys come here until the drag ends.
  grabKeyboard();
  mouseMoveEvent(event);
}

// Without a drag, this only picks the cursor. During a drag the pane's new size is tested in a
// trial layout, and only the splitter bar moves; layout_ itself is left alone. Example: a tree 200
// pixels wide dragged 30 pixels left gives a candidate of 170, which is then clamped by the
// layout's rules.
void ControlWindow::mouseMoveEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (drag_ == Drag::None) {
    switch (HitTest(point)) {
      case Drag::Vertical:
        setCursor(Qt::SizeHorCursor);
        break;
      case Drag::Horizontal:
        setCursor(Qt::SizeVerCursor);
        break;
      case Drag::None:
        setCursor(Qt::ArrowCursor);
        break;
    }
    return;
  }
  // The candidate size, clamped by the same rules as a put of the property.
  LayoutInput in = ReadLayoutInput();
  const bool vertical = drag_ == Drag::Vertical;
  const int candidate =
      drag_start_size_ + (vertical ? point.x() - drag_start_.x() : point.y() - drag_start_.y());
  if (vertical) {
    in.treePaneWidth = std::max(candidate, kMinimumPaneSize);
  } else {
    in.folderPaneHeight = std::max(candidate, kMinimumPaneSize);
  }
  const LayoutResult trial = ComputeLayout(in);
  drag_size_ = vertical ? trial.treePaneWidth : trial.folderPaneHeight;
  const QRect tree = layout_.Rect(Child::Tree);
  const QRect folder = layout_.Rect(Child::FolderPane);
  if (vertical) {
    // The bar sits centred in the gap after the trial size: half of what is left of kGap once the
    // bar's thickness is taken out.
    splitter_bar_->setGeometry(tree.x() + drag_size_ + (kGap - SplitterBar::kThickness) / 2,
                               folder.y(), SplitterBar::kThickness, tree.bottom() - folder.y() + 1);
  } else {
    splitter_bar_->setGeometry(folder.x(),
                               folder.y() + drag_size_ + (kGap - SplitterBar::kThickness) / 2,
                               folder.width(), SplitterBar::kThickness);
  }
  splitter_bar_->show();
  splitter_bar_->raise();
}

void ControlWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && drag_ != Drag::None) EndDrag(true);
}

// drag_ is cleared first, so a call that comes back in during PutInteger returns at once. The size
// goes through PutInteger, so it is coerced and applied just like a scripted put. A cancelled drag
// leaves the layout as it was.
void ControlWindow::EndDrag(bool apply) {
  if (drag_ == Drag::None) return;
  const Drag drag = drag_;
  drag_ = Drag::None;
  releaseKeyboard();
  splitter_bar_->hide();
  setCursor(Qt::ArrowCursor);
  if (!apply) return;
  control_.Properties().PutInteger(
      drag == Drag::Vertical ? PropertyId::TreePaneWidth : PropertyId::FolderPaneHeight,
      drag_size_);
}

// Escape matters only during a drag. Backspace always goes up a folder, and other keys take Qt's
// default path.
void ControlWindow::keyPressEvent(QKeyEvent* event) {
  if (drag_ != Drag::None && event->key() == Qt::Key_Escape) {
    EndDrag(false);
    return;
  }
  if (event->key() == Qt::Key_Backspace) {
    CallMethod(Sendora::MethodId::GoToParentFolder);
    return;
  }
  QWidget::keyPressEvent(event);
}

// The loop keeps the first eligible child, or overwrites the target each time when tabbing back so
// the last one wins. Hidden children and those that take no focus are skipped.
void ControlWindow::focusInEvent(QFocusEvent* event) {
  // The first child of the tab order takes the focus, or the last one when tabbing back.
  const bool backwards = event->reason() == Qt::BacktabFocusReason;
  QWidget* target = nullptr;
  for (QWidget* child : children_) {
    if (!child || !child->isVisible() || child->focusPolicy() == Qt::NoFocus) continue;
    if (!target || backwards) target = child;
  }
  if (target) target->setFocus(event->reason());
}

void ControlWindow::changeEvent(QEvent* event) {
  // Losing the active window ends a drag without applying it.
  if (event->type() == QEvent::ActivationChange && !isActiveWindow()) EndDrag(false);
  QWidget::changeEvent(event);
}

// The box opens over the progress dialog when one is shown, otherwise over the control.
void ControlWindow::ShowMessageBox(std::u16string_view text, std::u16string_view caption) {
  QWidget* owner = dialog_ ? static_cast<QWidget*>(dialog_.data()) : this;
  QPointer<QMessageBox> box = new QMessageBox(owner);
  box->setIcon(QMessageBox::NoIcon);
  box->setWindowTitle(QString::fromStdU16String(std::u16string(caption)));
  box->setText(QString::fromStdU16String(std::u16string(text)));
  box->setStandardButtons(QMessageBox::Ok);
  ExecKeepingFocus(*box);
  // The owner may have gone while the box was open, and taken the box with it.
  delete box.data();
}

// The login prompt is owned the same way as the message box.
std::optional<net::Credentials> ControlWindow::AskLogin(const net::LoginPrompt& prompt) {
  return LoginDialog::Ask(prompt, dialog_ ? static_cast<QWidget*>(dialog_.data()) : this);
}

// Any earlier dialog is closed first. The dialog's button closes it once the upload has completed,
// and otherwise stops the upload.
void ControlWindow::OpenProgressDialog() {
  CloseProgressDialog(false);
  dialog_ = new UploadProgressDialog(this, control_.Properties(), [this] {
    if (dialog_ && dialog_->IsCompleted()) {
      CloseProgressDialog(false);
    } else {
      CallMethod(Sendora::MethodId::Stop);
    }
  });
  dialog_->show();
}

void ControlWindow::UpdateProgressDialog(std::int32_t maximum, std::int32_t position,
                                         const std::u16string& line1, const std::u16string& line2,
                                         const std::u16string& line3,
                                         std::shared_ptr<selection::PaneItem> item) {
  if (!dialog_) return;
  dialog_->Update(maximum, position, QString::fromStdU16String(line1),
                  QString::fromStdU16String(line2), QString::fromStdU16String(line3),
                  std::move(item));
}

// On success, a dialog that does not close when complete stays open with a close button instead.
// Otherwise it goes, and the focus returns to the control.
void ControlWindow::CloseProgressDialog(bool success) {
  if (!dialog_) return;
  if (success && !dialog_->ClosesWhenComplete()) {
    dialog_->TurnIntoCloseButton(QString::fromStdU16String(
        control_.Properties().Text(PropertyId::ProgressDialogCloseButtonText)));
    return;
  }
  // The keyboard comes back to the control, its window made active again when the dialog (or
  // a message it owned) had it, or nothing had: the window system may leave the focus nowhere
  // once the dialog goes. Another program's window keeps it.
  bool dialogActive = !QApplication::activeWindow();
  // Walks up from the active window, so a message box owned by the dialog also counts as the
  // dialog.
  for (QWidget* active = QApplication::activeWindow(); active; active = active->parentWidget()) {
    dialogActive = dialogActive || active == dialog_;
  }
  // Not deleted at once: the dialog's own button may be what asked for this.
  dialog_->hide();
  dialog_->deleteLater();
  dialog_ = nullptr;
  if (dialogActive) activateWindow();
  setFocus(Qt::OtherFocusReason);
}

// Does nothing while the status strip is switched off, as HideStatusProgress does.
void ControlWindow::ShowStatusProgress(std::int32_t value, std::int32_t maximum) {
  if (StatusPane* status = Status()) status->SetProgress(value, maximum);
}

void ControlWindow::HideStatusProgress() {
  if (StatusPane* status = Status()) status->ResetProgress();
}

}  // namespace ui
