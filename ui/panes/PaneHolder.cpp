/*
 * Holds one pane of the upload list and shows its items in one of four views: a thumbnail grid, a
 * details tree, or a list view in list or icon mode. It swaps the view window when the kind of
 * view changes. It serves as the PaneActions of its PaneController, which turns each view's input
 * into the commands here. Commands that change the list run through Run, so ListChanged decides
 * whether to redraw or to rebuild. A loader fetches item details, favouring the visible items once
 * scrolling or resizing settles, and each loaded item is redrawn. A placeholder covers the view
 * while filling is bracketed by BeginUpdate and EndUpdate, or while an empty drop-target pane
 * waits for files.
 */
#include "ui/panes/PaneHolder.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <algorithm>
#include <system_error>

#include "control/Sendora3.h"
#include "platform/shell/ShellIcon.h"
#include "selection/SelectionHost.h"
#include "ui/Accessibility.h"
#include "ui/ColorConversion.h"
#include "ui/FileTransfer.h"
#include "ui/ModalDialog.h"
#include "ui/PaneSettings.h"
#include "ui/panes/DescriptionEditor.h"
#include "ui/panes/ItemMarks.h"
#include "ui/panes/ItemViews.h"
#include "ui/panes/PaneModel.h"
#include "ui/panes/PanePlaceholder.h"
#include "ui/panes/ThumbnailGrid.h"
#include "ui/panes/TileCommands.h"
#include "ui/panes/TilePainter.h"

namespace ui {
namespace {

using selection::PaneItem;
using ItemRef = std::shared_ptr<PaneItem>;

using shell::kLargeIconSize;
using shell::kSmallIconSize;
// The degrees each rotate tile command passes to Rotate; the counter-clockwise command negates it.
constexpr int kQuarterTurn = 90;
// The keyboard opens the context menu this far into the pane.
constexpr int kKeyboardMenuOffset = 5;

// Copies the UTF-16 text by its explicit length, without relying on a terminator.
QString FromUtf16(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// The opener given at construction: it hands the file, as a local-file URL, to the desktop's
// default handler.
void DefaultOpen(const std::filesystem::path& file) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
}

}  // namespace

// The initializers depend on member order: the loader's callback, the model and the controller all
// use list_, settings_ and kind_, which are set first. The controller receives this holder as its
// PaneActions.
PaneHolder::PaneHolder(Sendora::Sendora3& control, PaneStyle& style,
                       selection::UploadList::PaneKind kind, QWidget* parent)
    : QWidget(parent),
      host_(control),
      list_(control.UploadList()),
      commands_(control.Commands()),
      style_(style),
      settings_(style.Current()),
      kind_(kind),
      loader_(&control.GetWindowDispatcher(),
              [this] {
                // The callback runs each time the loader asks, so it reports the current settings
                // and pixel ratio rather than those at construction.
                return selection::PaneLoader::PreviewSettings{
                    settings_->previewSize, FromQColor(settings_->paneBackground), preview_ratio_};
              }),
      model_(std::make_unique<PaneModel>(list_.Limits(), list_.GetPane(kind), settings_)),
      controller_(*this, list_.GetPane(kind).Selection()),
      placeholder_(new PanePlaceholder(this)),
      opener_(DefaultOpen) {
  // This is the ratio that FollowDevicePixelRatio compares against on show and on screen change.
  preview_ratio_ = devicePixelRatio();
  // The style and selection registrations are undone in the destructor in reverse order.
  style_.AddListener(*this);
  Selection().AddObserver(*this);
  // Screen readers name the pane and whichever view shows its items by what it holds.
  setAccessibleName(QString::fromLatin1(
      kind == selection::UploadList::PaneKind::Folder ? kFolderPaneName : kUploadPaneName));
  // The keys reach the view while it shows, the pane itself while the placeholder does.
  setFocusPolicy(Qt::StrongFocus);
  // UpdatePlaceholder alone decides when the placeholder shows.
  placeholder_->hide();
  // Every detail stage ends the same way: the item that gained details is redrawn.
  loader_.SetObserver([this](PaneItem& item, selection::DetailStage) { OnDetailLoaded(item); });
  // Check boxes clicked in the model go through ToggleCheck, so the busy and flag checks apply to
  // them too.
  connect(model_.get(), &PaneModel::checkToggled, this, &PaneHolder::ToggleCheck);
  // Scrolling fires many times in a row; the queues follow once it rests for an instant.
  visible_items_.setSingleShot(true);
  // A single-shot timer with zero delay restarts on each start(), so a burst of signals yields one
  // LoadVisibleFirst once pending events have run.
  visible_items_.setInterval(0);
  connect(&visible_items_, &QTimer::timeout, this, &PaneHolder::LoadVisibleFirst);
  // The first window needs model_, controller_ and placeholder_, which all exist by now.
  CreateListWindow();
}

// The observer and listener registrations are removed first, so no notification arrives while the
// holder comes apart.
PaneHolder::~PaneHolder() {
  Selection().RemoveObserver(*this);
  style_.RemoveListener(*this);
  // The views ask the loader while they go; stop loading first, then let them go.
  loader_.StopAll();
  // The controller drops its view pointer before the view is deleted.
  controller_.SetView(nullptr);
  DestroyListWindow();
}

bool PaneHolder::Busy() const {
  return host_.IsBusy();
}

// This is the grid in Thumbnails view, otherwise the item view; it is null between
// DestroyListWindow and CreateListWindow.
QWidget* PaneHolder::ListWindow() const {
  return grid_ ? static_cast<QWidget*>(grid_) : static_cast<QWidget*>(item_view_);
}

// The text is empty whenever the placeholder is hidden.
QString PaneHolder::PlaceholderText() const {
  return placeholder_->isHidden() ? QString() : placeholder_->Text();
}

// The flags decide whether drops are accepted, whether check marks show in the model and grid, and
// whether an empty pane shows the drop placeholder, so each of those is refreshed here.
void PaneHolder::SetFlags(std::uint32_t flags) {
  flags_ = flags;
  setAcceptDrops(Has(kDropTarget));
  model_->SetCheckMarks(Has(kCheckMarks));
  if (grid_) grid_->SetCheckMarks(Has(kCheckMarks));
  UpdatePlaceholder();
  Redraw();
}

void PaneHolder::SetView(View view) {
  // Values outside the Thumbnails to Details range are ignored.
  if (view < View::Thumbnails || view > View::Details) return;
  // Asking for the current view is a no-op only while a window exists; otherwise the window is
  // built.
  if (view == view_ && ListWindow()) return;
  const bool hadFocus = ListWindow() && ListWindow()->hasFocus();
  auto* listView = qobject_cast<QListView*>(item_view_);
  // Switching between Icons and List keeps the existing QListView. This needs the current item
  // view to really be a QListView, which the cast checks.
  const bool sameKind = (view == View::Icons || view == View::List) &&
                        (view_ == View::Icons || view_ == View::List) && listView;
  view_ = view;
  if (sameKind) {
    listView->setViewMode(view == View::Icons ? QListView::IconMode : QListView::ListMode);
    const int size = view == View::Icons ? kLargeIconSize : kSmallIconSize;
    model_->SetIconSize(size);
    listView->setIconSize(QSize(size, size));
    listView->setFlow(view == View::Icons ? QListView::LeftToRight : QListView::TopToBottom);
    listView->setWrapping(true);
    emit viewChanged(view_);
    return;
  }
  DestroyListWindow();
  CreateListWindow();
  // The focus state was captured before the old window went away, because the new window cannot
  // inherit it.
  if (hadFocus) ListWindow()->setFocus();
}

// Builds the widget for view_. Each kind sets pane_view_ for the controller, and item views also
// set item_view_. The common tail then installs filters, sizes the widget, and shows the items.
void PaneHolder::CreateListWindow() {
  QWidget* window = nullptr;
  if (view_ == View::Thumbnails) {
    grid_ = new ThumbnailGrid(list_.Limits(), GetPane(), settings_, this);
    grid_->SetCheckMarks(Has(kCheckMarks));
    grid_->SetController(&controller_);
    // Grid scrolling restarts the debounce timer, much as the scroll bars do for item views.
    connect(grid_, &ThumbnailGrid::visibleItemsChanged, &visible_items_,
            qOverload<>(&QTimer::start));
    pane_view_ = grid_;
    window = grid_;
  } else {
    ItemViewLink* link = nullptr;
    if (view_ == View::Details) {
      auto* tree = new ItemDetailsView(Selection(), this);
      connect(tree->header(), &QHeaderView::sectionClicked, this, [this](int section) {
        // Header sections are one lower than SortColumn values: section 0 sorts by column 1, and
        // SortBy subtracts the 1 again for the indicator.
        SortBy(static_cast<selection::Pane::SortColumn>(section + 1));
      });
      model_->SetIconSize(kSmallIconSize);
      link = &tree->Link();
      pane_view_ = tree;
      item_view_ = tree;
    } else {
      auto* listView = new ItemListView(Selection(), this);
      listView->setViewMode(view_ == View::Icons ? QListView::IconMode : QListView::ListMode);
      listView->setFlow(view_ == View::Icons ? QListView::LeftToRight : QListView::TopToBottom);
      listView->setWrapping(true);
      listView->setResizeMode(QListView::Adjust);
      listView->setMovement(QListView::Static);
      listView->setUniformItemSizes(true);
      const int size = view_ == View::Icons ? kLargeIconSize : kSmallIconSize;
      listView->setIconSize(QSize(size, size));
      model_->SetIconSize(size);
      link = &listView->Link();
      pane_view_ = listView;
      item_view_ = listView;
    }
    // The model is set before the link starts watching, so the link sees a populated view.
    item_view_->setModel(model_.get());
    link->SetController(&controller_);
    link->Watch();
    ApplyBackground();
    for (QScrollBar* bar : {item_view_->verticalScrollBar(), item_view_->horizontalScrollBar()}) {
      connect(bar, &QScrollBar::valueChanged, &visible_items_, qOverload<>(&QTimer::start));
    }
    // Context menus are raised on the viewport, not the view, so eventFilter must watch it too.
    item_view_->viewport()->installEventFilter(this);
    window = item_view_;
  }
  // The controller follows the new view's input from here on.
  controller_.SetView(pane_view_);
  window->setAccessibleName(accessibleName());
  window->installEventFilter(this);
  window->setGeometry(rect());
  // ShowItems resets the model and calls UpdatePlaceholder, which shows either this window or the
  // placeholder.
  ShowItems();
  emit viewChanged(view_);
}

void PaneHolder::DestroyListWindow() {
  QWidget* window = ListWindow();
  if (!window) return;
  controller_.SetView(nullptr);
  // The viewport outlives the view's own destructor and still sends events while it goes:
  // they must not reach eventFilter, which would call into a view that is half destroyed.
  if (item_view_) item_view_->viewport()->removeEventFilter(this);
  window->removeEventFilter(this);
  // The holder must not keep forwarding focus to a widget about to be deleted.
  if (focusProxy() == window) setFocusProxy(nullptr);
  // The pointers are cleared before deletion, so anything reached while the widget dies finds no
  // view.
  grid_ = nullptr;
  item_view_ = nullptr;
  pane_view_ = nullptr;
  window->hide();
  delete window;
}

void PaneHolder::resizeEvent(QResizeEvent*) {
  if (QWidget* window = ListWindow()) window->setGeometry(rect());
  placeholder_->setGeometry(rect());
  // A resize can bring new items into sight, so the visible items are queued again.
  visible_items_.start();
}

// The count and the first and last item are recorded for ListChanged to compare against later.
void PaneHolder::ShowItems() {
  const auto& items = GetPane().Items();
  shown_count_ = items.size();
  shown_first_ = items.empty() ? nullptr : items.front().get();
  shown_last_ = items.empty() ? nullptr : items.back().get();
  model_->Reset();
  if (grid_) grid_->Rebuild();
  UpdatePlaceholder();
  visible_items_.start();
}

void PaneHolder::LoadVisibleFirst() {
  if (!pane_view_) return;
  const auto [first, last] = pane_view_->VisibleItems();
  const auto& items = GetPane().Items();
  // VisibleItems is half-open: first 10 and last 25 mean the 15 items from 10 to 24. An empty or
  // out-of-range pair is ignored.
  if (first >= last || last > static_cast<int>(items.size())) return;
  const std::span<const std::shared_ptr<PaneItem>> shown(items.data() + first, last - first);
  // The pictures first where tiles show them, the types and icons everywhere.
  if (grid_) loader_.Prioritize(shown, selection::kPreview);
  loader_.Prioritize(shown, selection::kTypeAndIcon);
  if (!grid_) loader_.Prioritize(shown, selection::kFileFacts);
}

// There are three outcomes. During a fill the placeholder says files are loading. An empty
// drop-target pane asks for files. Otherwise the view shows and receives focus through the focus
// proxy.
void PaneHolder::UpdatePlaceholder() {
  const PaneSettings& settings = *settings_;
  QWidget* window = ListWindow();
  // Focus is captured now so it can move between the view and the holder without being lost.
  const bool focused = hasFocus() || (window && window->hasFocus());
  if (update_nesting_ > 0) {
    placeholder_->SetText(settings.loadingFiles, settings.paneBackground);
  } else if (Has(kDropTarget) && GetPane().Size() == 0) {
    placeholder_->SetText(settings.dropFilesHere, settings.paneBackground);
  } else {
    placeholder_->hide();
    if (window) {
      window->show();
      // As proxy, the view receives any focus given to the holder.
      setFocusProxy(window);
      if (focused) window->setFocus();
    }
    return;
  }
  // With the view hidden, the holder keeps focus itself so its keyPressEvent still reaches the
  // controller.
  setFocusProxy(nullptr);
  if (window) window->hide();
  if (focused) setFocus();
  placeholder_->setGeometry(rect());
  placeholder_->show();
  // The placeholder is raised so it covers the hidden view's area.
  placeholder_->raise();
}

// Nested brackets count; only the outermost one changes the placeholder.
void PaneHolder::BeginUpdate() {
  if (++update_nesting_ > 1) return;
  UpdatePlaceholder();
  // Filling runs on this thread and gives the event loop no turn until it ends.
  if (placeholder_->isVisible()) placeholder_->repaint();
}

// An unmatched EndUpdate at zero is ignored, and only the outermost one refreshes the items.
void PaneHolder::EndUpdate() {
  if (update_nesting_ == 0 || --update_nesting_ > 0) return;
  ItemsChanged();
}

// Sorting comes first, because the loader queues and the shown order both follow the sorted items.
void PaneHolder::ItemsChanged() {
  GetPane().Sort();
  // Items that left the pane stop loading; new ones queue up.
  loader_.KeepOnly(GetPane().Items());
  loader_.Add(GetPane().Items());
  ShowItems();
}

void PaneHolder::ListChanged() {
  const auto& items = GetPane().Items();
  if (update_nesting_ > 0) {
    // The items show once the bracket ends; what left the pane stops loading now.
    loader_.KeepOnly(items);
    return;
  }
  // Only the size and the two end items are compared. Removing a middle item changes the size and
  // forces a rebuild, while a change that keeps all three only redraws.
  const bool same =
      items.size() == shown_count_ &&
      (items.empty() || (items.front().get() == shown_first_ && items.back().get() == shown_last_));
  if (same) {
    Redraw();
  } else {
    ItemsChanged();
  }
}

void PaneHolder::SelectionChanged(selection::PaneSelection&) {
  // The list and details views mirror the selection themselves.
  if (grid_) grid_->MarksChanged();
}

void PaneHolder::SettingsChanged(const std::shared_ptr<const PaneSettings>& settings) {
  // The old size is compared before settings_ is replaced, since the replacement loses it.
  const bool previewSize = settings->previewSize != settings_->previewSize;
  settings_ = settings;
  model_->SetSettings(settings_);
  if (grid_) grid_->SetSettings(settings_);
  ApplyBackground();
  UpdatePlaceholder();
  Redraw();
  // In the Thumbnails view every preview is made again at the new size, what shows first;
  // the old previews stand in until then.
  if (previewSize && grid_) loader_.Reload(GetPane().Items(), selection::kPreview);
}

// Only item views take their colours from a palette; the grid is handed the settings directly.
void PaneHolder::ApplyBackground() {
  if (!item_view_) return;
  QPalette palette = item_view_->palette();
  palette.setColor(QPalette::Base, settings_->paneBackground);
  // The desktop's text on the pane's own background: readable, whatever the desktop's colours.
  palette.setColor(QPalette::Text,
                   ReadableOn(QWidget::palette().color(QPalette::Text), settings_->paneBackground));
  item_view_->setPalette(palette);
}

bool PaneHolder::event(QEvent* event) {
  if (event->type() == QEvent::Show || event->type() == QEvent::ScreenChangeInternal) {
    FollowDevicePixelRatio();
  }
  return QWidget::event(event);
}

// Only the Thumbnails view shows previews, so other views just record the new ratio.
void PaneHolder::FollowDevicePixelRatio() {
  const double ratio = devicePixelRatio();
  if (ratio == preview_ratio_) return;
  preview_ratio_ = ratio;
  if (grid_) loader_.Reload(GetPane().Items(), selection::kPreview);
}

void PaneHolder::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) ApplyBackground();
  QWidget::changeEvent(event);
}

// Runs a command and then ListChanged, passing back the command's result when it has one.
template <typename Command>
auto PaneHolder::Run(Command&& command) {
  if constexpr (std::is_void_v<decltype(command())>) {
    command();
    ListChanged();
  } else {
    auto result = command();
    ListChanged();
    return result;
  }
}

int PaneHolder::AddFiles(const std::vector<std::filesystem::path>& paths) {
  return Run([&] { return commands_.AddFiles(paths); });
}

bool PaneHolder::RemoveSelected() {
  // False tells the caller that this pane has no remove command.
  if (!Has(kEditingKeys) || !Has(kUploadPane)) return false;
  Run([this] { commands_.Remove(Sendora::PaneCommands::Scope::Selected); });
  return true;
}

void PaneHolder::SelectAll(bool select) {
  Selection().SelectAll(select);
}

void PaneHolder::InvertSelection() {
  Selection().Invert();
}

void PaneHolder::CheckAll(bool check) {
  // Panes without check marks ignore the request.
  if (!Has(kCheckMarks)) return;
  commands_.CheckAll(check);
  Redraw();
}

// Folders take no part. If any selected file is checked, all selected files become unchecked: with
// three selected and one checked, all three end unchecked. Otherwise all become checked, unless
// none is checked and multiple selection is off, in which case nothing changes.
void PaneHolder::ToggleSelectedChecks() {
  const std::vector<ItemRef> selected = Selection().Items();
  const bool anyChecked = std::any_of(selected.begin(), selected.end(), [](const auto& item) {
    return !item->IsFolder() && item->IsChecked();
  });
  if (!anyChecked && !settings_->allowMultipleSelection) return;
  for (const auto& item : selected) {
    if (!item->IsFolder()) list_.SetChecked(*item, !anyChecked, false);
  }
  Redraw();
}

void PaneHolder::SortBy(selection::Pane::SortColumn column) {
  GetPane().SortBy(column);
  if (auto* tree = qobject_cast<QTreeView*>(item_view_)) {
    // The mark goes on the sorted column only.
    tree->header()->setSortIndicatorShown(true);
    // The column goes back to its header section by subtracting one.
    tree->header()->setSortIndicator(static_cast<int>(column) - 1, GetPane().IsSortDescending()
                                                                       ? Qt::DescendingOrder
                                                                       : Qt::AscendingOrder);
  }
  ShowItems();
}

bool PaneHolder::PressChecks(int index) const {
  // The pane is reached through a const_cast because this method is const.
  const auto& items = const_cast<PaneHolder*>(this)->GetPane().Items();
  return Has(kCheckMarks) && !settings_->enableFileViewer && index >= 0 &&
         index < static_cast<int>(items.size()) && !items[index]->IsFolder();
}

// The new state is the opposite of the clicked item's own. If that item is selected, every
// selected file takes the state, so clicking an unchecked selected file checks all selected files.
void PaneHolder::ToggleCheck(int index) {
  if (Busy() || !Has(kCheckMarks) || index < 0 || index >= static_cast<int>(GetPane().Size())) {
    return;
  }
  const ItemRef item = GetPane().Items()[index];
  const bool on = !item->IsChecked();
  if (Selection().IsSelected(*item)) {
    // Every selected file follows the one the visitor clicked.
    for (const auto& other : Selection().Items()) {
      if (!other->IsFolder()) list_.SetChecked(*other, on, false);
    }
  } else {
    list_.SetChecked(*item, on, false);
  }
  Redraw();
}

void PaneHolder::Rotate(int index, int degrees) {
  if (Busy() || index < 0 || index >= static_cast<int>(GetPane().Size())) return;
  PaneItem& item = *GetPane().Items()[index];
  // Rotation is refused when the settings or a broken limit rule it out for this item.
  if (!CanRotate(*settings_, BrokenLimit(list_.Limits(), settings_->limits, item), item)) return;
  item.Rotate(degrees);
  RedrawItem(item);
}

// There are three outcomes. A folder is reported through folderActivated. In a folder pane with
// three panes and no file viewer, a file is added to the upload list. Otherwise the opener runs.
void PaneHolder::Activate(int index) {
  if (Busy() || index < 0 || index >= static_cast<int>(GetPane().Size())) return;
  const ItemRef item = GetPane().Items()[index];
  if (item->IsFolder()) {
    emit folderActivated(item);
    return;
  }
  if (kind_ == selection::UploadList::PaneKind::Folder &&
      settings_->paneLayout == selection::PaneLayout::ThreePanes && !settings_->enableFileViewer) {
    // The item is selected first, because Add works on the selected scope.
    Selection().Select(*item, true);
    commands_.Add(Sendora::PaneCommands::Scope::Selected);
    return;
  }
  // After the current event, as a posted open would run.
  QTimer::singleShot(0, this, [this, path = item->GetPath()] { opener_(path); });
}

void PaneHolder::EditDescription(int index) {
  const PaneSettings& settings = *settings_;
  if (Busy() || settings.descriptionsReadOnly || index < 0 ||
      index >= static_cast<int>(GetPane().Size())) {
    return;
  }
  const ItemRef item = GetPane().Items()[index];
  // Only what a tile shows a description line for has one to edit.
  if (!settings.showDescriptions || item->IsFolder() ||
      BrokenLimit(list_.Limits(), settings.limits, *item) != LimitBreak::None) {
    return;
  }
  DescriptionEditor editor(FromUtf16(item->GetDescription()), settings.maxDescriptionLength,
                           settings.descriptionOk, settings.descriptionCancel, window());
  editor.setAccessibleName(NameOf(TileCommand::EditDescription));
  editor.Editor()->setAccessibleName(FromUtf16(item->GetShownName()));
  const QPoint corner =
      pane_view_ ? pane_view_->Surface().mapToGlobal(pane_view_->ItemRect(index).topLeft())
                 : mapToGlobal(QPoint(0, 0));
  editor.PlaceAt(corner);
  // A cancelled editor leaves the description unchanged.
  if (ExecKeepingFocus(editor) != QDialog::Accepted) return;
  const QString text = editor.Text();
  // The QString's UTF-16 units are copied one for one into the item's string.
  item->SetDescription(std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                                      static_cast<std::size_t>(text.size())));
  Redraw();
}

// Every pane can copy, so this always claims the key.
bool PaneHolder::Copy() {
  DesktopClipboard clipboard;
  commands_.Copy(kind_, clipboard);
  return true;
}

bool PaneHolder::Cut() {
  if (!Has(kEditingKeys) || !Has(kUploadPane)) return false;
  DesktopClipboard clipboard;
  Run([&] { commands_.Cut(clipboard); });
  return true;
}

bool PaneHolder::Paste() {
  if (!Has(kEditingKeys) || !Has(kUploadPane)) return false;
  DesktopClipboard clipboard;
  Run([&] { commands_.Paste(clipboard); });
  return true;
}

void PaneHolder::OnDetailLoaded(PaneItem& item) {
  RedrawItem(item);
}

// The grid and the model each cache the item's look, so both must be told.
void PaneHolder::RedrawItem(const PaneItem& item) {
  if (grid_) grid_->UpdateItem(item);
  model_->ItemChanged(item);
}

void PaneHolder::Redraw() {
  if (grid_) grid_->MarksChanged();
  if (item_view_) item_view_->viewport()->update();
}

void PaneHolder::keyPressEvent(QKeyEvent* event) {
  // Keys the controller does not take go to QWidget's default handling.
  if (!controller_.KeyPress(*event)) QWidget::keyPressEvent(event);
}

void PaneHolder::contextMenuEvent(QContextMenuEvent* event) {
  // A menu opened from the keyboard appears a little inside the pane rather than at the pointer.
  ShowContextMenu(event->reason() == QContextMenuEvent::Keyboard
                      ? mapToGlobal(QPoint(kKeyboardMenuOffset, kKeyboardMenuOffset))
                      : event->globalPos());
}

// The holder receives context-menu events from both the view and its viewport. Focus leaving the
// view cancels any band or press in progress.
bool PaneHolder::eventFilter(QObject* watched, QEvent* event) {
  const bool onView = watched == ListWindow();
  if (event->type() == QEvent::ContextMenu &&
      (onView || (item_view_ && watched == item_view_->viewport()))) {
    auto* menuEvent = static_cast<QContextMenuEvent*>(event);
    ShowContextMenu(menuEvent->reason() == QContextMenuEvent::Keyboard
                        ? mapToGlobal(QPoint(kKeyboardMenuOffset, kKeyboardMenuOffset))
                        : menuEvent->globalPos());
    return true;
  }
  if (onView && event->type() == QEvent::FocusOut) controller_.Cancel();
  return QWidget::eventFilter(watched, event);
}

QMenu* PaneHolder::MakeContextMenu() {
  auto* menu = new QMenu(this);
  const PaneSettings& settings = *settings_;
  // Returns null for an empty caption, so callers must check before touching the action.
  const auto add = [&](const QString& caption, bool enabled, auto&& command) {
    // An item without a text is left out.
    if (caption.isEmpty()) return static_cast<QAction*>(nullptr);
    QAction* action = menu->addAction(caption);
    action->setEnabled(enabled);
    connect(action, &QAction::triggered, this, command);
    return action;
  };
  // The pairs hold references into the settings, which the local reference keeps alive for the
  // whole build.
  const std::pair<const QString&, View> views[] = {{settings.menuThumbnails, View::Thumbnails},
                                                   {settings.menuDetails, View::Details},
                                                   {settings.menuList, View::List},
                                                   {settings.menuIcons, View::Icons}};
  for (const auto& [name, view] : views) {
    if (QAction* action = add(name, true, [this, view = view] { SetView(view); })) {
      action->setCheckable(true);
      action->setChecked(view == view_);
    }
  }
  menu->addSeparator();
  const bool empty = GetPane().Size() == 0;
  const bool noneSelected = Selection().Count() == 0;
  add(settings.menuSelectAll, !empty, [this] { SelectAll(true); });
  add(settings.menuDeselectAll, !empty, [this] { SelectAll(false); });
  add(settings.menuInvertSelection, !empty, [this] { InvertSelection(); });
  const selection::PaneLayout layout = settings.paneLayout;
  // Add commands appear for folder panes, remove commands for the upload pane, and neither in the
  // two-pane layout.
  if (kind_ == selection::UploadList::PaneKind::Folder) {
    if (layout != selection::PaneLayout::TwoPanes) {
      add(settings.menuAddToUploadList, !noneSelected,
          [this] { commands_.Add(Sendora::PaneCommands::Scope::Selected); });
      add(settings.menuAddAllToUploadList, !empty,
          [this] { commands_.Add(Sendora::PaneCommands::Scope::All); });
    }
    menu->addSeparator();
    add(settings.menuRefresh, true, [this] { emit refreshRequested(); });
  } else if (layout != selection::PaneLayout::TwoPanes) {
    add(settings.menuRemoveFromUploadList, !noneSelected,
        [this] { Run([this] { commands_.Remove(Sendora::PaneCommands::Scope::Selected); }); });
    add(settings.menuRemoveAllFromUploadList, !empty,
        [this] { Run([this] { commands_.Remove(Sendora::PaneCommands::Scope::All); }); });
  }
  if (Has(kEditingKeys) && Has(kUploadPane)) {
    // What the keys paste, for those who look for it here.
    const QMimeData* offered = QApplication::clipboard()->mimeData();
    // Paste is enabled for files on the clipboard, or for an image when the paste button is shown.
    const bool pastable = offered && (!FilesOf(*offered).empty() ||
                                      (settings.showPasteButton && offered->hasImage()));
    menu->addSeparator();
    if (QAction* paste = add(settings.menuPaste, pastable, [this] { Paste(); })) {
      // The shortcut is only displayed here; the controller handles the key itself.
      paste->setShortcut(QKeySequence::Paste);
    }
  }
  AddTileCommands(*menu);
  return menu;
}

void PaneHolder::AddTileCommands(QMenu& menu) {
  // The focused tile's commands with their keys, for those who find them here first.
  const int focused = Selection().FocusedIndex();
  if (focused < 0 || focused >= static_cast<int>(GetPane().Size())) return;
  PaneItem& item = *GetPane().Items()[focused];
  const PaneSettings& settings = *settings_;
  const LimitBreak broken = BrokenLimit(list_.Limits(), settings.limits, item);
  std::vector<TileCommand> offered;
  if (CanRotate(settings, broken, item)) {
    offered = {TileCommand::RotateClockwise, TileCommand::RotateCounterClockwise};
  }
  if (settings.showDescriptions && !settings.descriptionsReadOnly && !item.IsFolder() &&
      broken == LimitBreak::None) {
    offered.push_back(TileCommand::EditDescription);
  }
  if (offered.empty()) return;
  menu.addSeparator();
  for (const TileCommand command : offered) {
    QAction* action = menu.addAction(NameOf(command));
    action->setShortcut(KeyOf(command));
    connect(action, &QAction::triggered, this, [this, command, focused] {
      switch (command) {
        case TileCommand::RotateClockwise:
          Rotate(focused, kQuarterTurn);
          break;
        case TileCommand::RotateCounterClockwise:
          Rotate(focused, -kQuarterTurn);
          break;
        case TileCommand::EditDescription:
          EditDescription(focused);
          break;
      }
    });
  }
}

void PaneHolder::ShowContextMenu(QPoint global) {
  if (Busy() || !settings_->showContextMenu) return;
  QMenu* menu = MakeContextMenu();
  // The popup is not modal, so the menu deletes itself once it closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(global);
}

void PaneHolder::StartDrag() {
  // Only files are dragged: folders are skipped, and a selection of folders alone starts no drag.
  if (!Has(kDragSource)) return;
  std::vector<std::filesystem::path> files;
  for (const auto& item : Selection().Items()) {
    if (!item->IsFolder()) files.push_back(item->GetPath());
  }
  if (files.empty()) return;
  auto* drag = new QDrag(this);
  drag->setMimeData(MakeFileMimeData(files, false).release());
  // The drag offers copying only, so the source files stay where they are.
  drag->exec(Qt::CopyAction);
}

// The holder point is mapped onto the view's surface; without a view the result is -1.
int PaneHolder::IndexAt(QPoint holderPoint) const {
  if (!pane_view_) return -1;
  QWidget& surface = pane_view_->Surface();
  return pane_view_->HitTest(surface.mapFrom(this, holderPoint)).index;
}

// Repeated indexes are skipped; only the grid shows the highlight.
void PaneHolder::SetDropHighlight(int index) {
  if (index == drop_highlight_) return;
  drop_highlight_ = index;
  if (grid_) grid_->SetDropIndex(index);
}

void PaneHolder::dragEnterEvent(QDragEnterEvent* event) {
  if (Has(kDropTarget) && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void PaneHolder::dragMoveEvent(QDragMoveEvent* event) {
  // Drags this pane does not accept leave the highlight where it was.
  if (!Has(kDropTarget) || !event->mimeData()->hasUrls()) return;
  event->acceptProposedAction();
  SetDropHighlight(IndexAt(event->position().toPoint()));
}

void PaneHolder::dragLeaveEvent(QDragLeaveEvent*) {
  SetDropHighlight(-1);
}

void PaneHolder::dropEvent(QDropEvent* event) {
  SetDropHighlight(-1);
  // The highlight is cleared even when the drop is refused.
  if (!Has(kDropTarget) || Busy()) return;
  const auto files = FilesOf(*event->mimeData());
  if (files.empty()) return;
  event->acceptProposedAction();
  // AddFiles runs through Run, so the added files appear once it returns.
  AddFiles(files);
}

}  // namespace ui
