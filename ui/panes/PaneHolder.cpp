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
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <algorithm>
#include <ctime>
#include <system_error>
#include <unordered_set>

#include "control/Sendora3.h"
#include "pixova/ErrorHandling/Raise.h"
#include "platform/shell/ShellIcon.h"
#include "selection/PastedFileName.h"
#include "selection/SelectionHost.h"
#include "thumbnails/Thumbnailer.h"
#include "ui/ColorConversion.h"
#include "ui/PaneSettings.h"
#include "ui/panes/DescriptionEditor.h"
#include "ui/panes/ItemMarks.h"
#include "ui/panes/PaneModel.h"
#include "ui/panes/PanePlaceholder.h"
#include "ui/panes/PaneTransfer.h"
#include "ui/panes/ThumbnailGrid.h"
#include "ui/panes/TilePainter.h"
#include "upload/UploadTempFolder.h"

namespace ui {
namespace {

using selection::PaneItem;
using ItemRef = std::shared_ptr<PaneItem>;

using shell::kLargeIconSize;
using shell::kSmallIconSize;
constexpr int kPastedPictureQuality = 100;
// The keyboard opens the context menu this far into the pane.
constexpr int kKeyboardMenuOffset = 5;

QString FromUtf16(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

void DefaultOpen(const std::filesystem::path& file) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
}

}  // namespace

PaneHolder::PaneHolder(Sendora::Sendora3& control, PaneStyle& style,
                       selection::UploadList::PaneKind kind, QWidget* parent)
    : QWidget(parent),
      host_(control),
      list_(control.UploadList()),
      style_(style),
      settings_(style.Current()),
      kind_(kind),
      loader_(&control.GetWindowDispatcher(),
              [this] {
                return selection::PaneLoader::PreviewSettings{
                    settings_->previewSize, FromQColor(settings_->paneBackground)};
              }),
      model_(std::make_unique<PaneModel>(list_.Limits(), list_.GetPane(kind), &loader_, settings_)),
      placeholder_(new PanePlaceholder(this)),
      opener_(DefaultOpen) {
  style_.AddListener(*this);
  placeholder_->hide();
  loader_.SetObserver([this](PaneItem& item, selection::DetailStage) { OnDetailLoaded(item); });
  connect(model_.get(), &PaneModel::checkToggled, this, &PaneHolder::ToggleCheck);
  CreateListWindow();
}

PaneHolder::~PaneHolder() {
  style_.RemoveListener(*this);
  // The views ask the loader while they go; stop loading first, then let them go.
  loader_.StopAll();
  DestroyListWindow();
}

bool PaneHolder::Busy() const {
  return host_.GetBusyState() != upload::BusyIdle;
}

QWidget* PaneHolder::ListWindow() const {
  return grid_ ? static_cast<QWidget*>(grid_) : static_cast<QWidget*>(item_view_);
}

QString PaneHolder::PlaceholderText() const {
  return placeholder_->isHidden() ? QString() : placeholder_->Text();
}

void PaneHolder::SetFlags(std::uint32_t flags) {
  flags_ = flags;
  setAcceptDrops(Has(kDropTarget));
  model_->SetCheckMarks(Has(kCheckMarks));
  if (grid_) {
    grid_->SetCheckMarks(Has(kCheckMarks));
    grid_->SetDragSource(Has(kDragSource));
  }
  UpdatePlaceholder();
  Redraw();
}

void PaneHolder::SetView(View view) {
  if (view < View::Thumbnails || view > View::Details) return;
  if (view == view_ && ListWindow()) return;
  const bool hadFocus = ListWindow() && ListWindow()->hasFocus();
  const bool sameKind = (view == View::Icons || view == View::List) &&
                        (view_ == View::Icons || view_ == View::List) &&
                        qobject_cast<QListView*>(item_view_);
  view_ = view;
  if (sameKind) {
    auto* listView = static_cast<QListView*>(item_view_);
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
  if (hadFocus) ListWindow()->setFocus();
}

void PaneHolder::CreateListWindow() {
  QWidget* window = nullptr;
  if (view_ == View::Thumbnails) {
    grid_ = new ThumbnailGrid(host_, list_.Limits(), GetPane(), &loader_, settings_, this);
    grid_->SetCheckMarks(Has(kCheckMarks));
    grid_->SetDragSource(Has(kDragSource));
    connect(grid_, &ThumbnailGrid::checkToggled, this, &PaneHolder::ToggleCheck);
    connect(grid_, &ThumbnailGrid::rotateRequested, this, &PaneHolder::Rotate);
    connect(grid_, &ThumbnailGrid::itemActivated, this, &PaneHolder::Activate);
    connect(grid_, &ThumbnailGrid::descriptionRequested, this, &PaneHolder::EditDescription);
    connect(grid_, &ThumbnailGrid::selectionChanged, this, &PaneHolder::selectionChanged);
    connect(grid_, &ThumbnailGrid::dragRequested, this, &PaneHolder::StartDrag);
    window = grid_;
  } else {
    if (view_ == View::Details) {
      auto* tree = new QTreeView(this);
      tree->setRootIsDecorated(false);
      tree->setItemsExpandable(false);
      tree->setUniformRowHeights(true);
      tree->setAllColumnsShowFocus(true);
      tree->header()->setSectionsClickable(true);
      tree->header()->setSortIndicatorShown(false);
      connect(tree->header(), &QHeaderView::sectionClicked, this, [this](int section) {
        SortBy(static_cast<selection::Pane::SortColumn>(section + 1));
      });
      item_view_ = tree;
      model_->SetIconSize(kSmallIconSize);
    } else {
      auto* listView = new QListView(this);
      listView->setViewMode(view_ == View::Icons ? QListView::IconMode : QListView::ListMode);
      listView->setFlow(view_ == View::Icons ? QListView::LeftToRight : QListView::TopToBottom);
      listView->setWrapping(true);
      listView->setResizeMode(QListView::Adjust);
      listView->setMovement(QListView::Static);
      listView->setUniformItemSizes(true);
      const int size = view_ == View::Icons ? kLargeIconSize : kSmallIconSize;
      listView->setIconSize(QSize(size, size));
      model_->SetIconSize(size);
      item_view_ = listView;
    }
    item_view_->setModel(model_.get());
    item_view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    item_view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    item_view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    item_view_->setContextMenuPolicy(Qt::NoContextMenu);
    ApplyBackground();
    connect(item_view_, &QAbstractItemView::activated, this,
            [this](const QModelIndex& index) { Activate(index.row()); });
    connect(item_view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { SyncSelectionFromView(); });
    connect(item_view_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { SyncSelectionFromView(); });
    item_view_->viewport()->installEventFilter(this);
    window = item_view_;
  }
  window->installEventFilter(this);
  window->setGeometry(rect());
  ShowItems();
  emit viewChanged(view_);
}

void PaneHolder::DestroyListWindow() {
  QWidget* window = ListWindow();
  if (!window) return;
  // The viewport outlives the view's own destructor and still sends events while it goes:
  // they must not reach eventFilter, which would call into a view that is half destroyed.
  if (item_view_) item_view_->viewport()->removeEventFilter(this);
  window->removeEventFilter(this);
  grid_ = nullptr;
  item_view_ = nullptr;
  window->hide();
  delete window;
}

void PaneHolder::resizeEvent(QResizeEvent*) {
  if (QWidget* window = ListWindow()) window->setGeometry(rect());
  placeholder_->setGeometry(rect());
}

void PaneHolder::ShowItems() {
  const auto& items = GetPane().Items();
  shown_count_ = items.size();
  shown_first_ = items.empty() ? nullptr : items.front().get();
  shown_last_ = items.empty() ? nullptr : items.back().get();
  model_->Reset();
  if (grid_) grid_->Rebuild();
  SyncSelectionToView();
  UpdatePlaceholder();
}

void PaneHolder::UpdatePlaceholder() {
  const PaneSettings& settings = *settings_;
  QWidget* window = ListWindow();
  if (update_nesting_ > 0) {
    placeholder_->SetText(settings.loadingFiles, settings.paneBackground);
    if (window) window->hide();
  } else if (Has(kDropTarget) && GetPane().Size() == 0) {
    placeholder_->SetText(settings.dropFilesHere, settings.paneBackground);
    if (window) window->hide();
  } else {
    placeholder_->hide();
    if (window) window->show();
    return;
  }
  placeholder_->setGeometry(rect());
  placeholder_->show();
  placeholder_->raise();
}

void PaneHolder::BeginUpdate() {
  if (++update_nesting_ == 1) UpdatePlaceholder();
}

void PaneHolder::EndUpdate() {
  if (update_nesting_ == 0 || --update_nesting_ > 0) return;
  ItemsChanged();
}

void PaneHolder::ItemsChanged() {
  GetPane().Sort();
  // Items that left the pane stop loading; new ones queue up.
  loader_.KeepOnly(GetPane().Items());
  loader_.Add(GetPane().Items());
  ShowItems();
}

void PaneHolder::ListChanged() {
  const auto& items = GetPane().Items();
  const bool same =
      items.size() == shown_count_ &&
      (items.empty() || (items.front().get() == shown_first_ && items.back().get() == shown_last_));
  if (same) {
    // Script may have changed the highlight: the list views keep their own copy of it.
    SyncSelectionToView();
    Redraw();
  } else {
    ItemsChanged();
  }
}

void PaneHolder::SettingsChanged(const std::shared_ptr<const PaneSettings>& settings) {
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

void PaneHolder::ApplyBackground() {
  if (!item_view_) return;
  QPalette palette = item_view_->palette();
  palette.setColor(QPalette::Base, settings_->paneBackground);
  item_view_->setPalette(palette);
}

void PaneHolder::CopyLoadedDetails(PaneItem& to) {
  if (kind_ != selection::UploadList::PaneKind::Upload || !list_.HasFolderPane()) return;
  for (const auto& from : list_.GetPane(selection::UploadList::PaneKind::Folder).Items()) {
    if (from->GetPath() != to.GetPath()) continue;
    // The folder pane has read this file already; the copy starts with what it knows.
    for (const auto stage : {selection::kTypeAndIcon, selection::kFileFacts, selection::kPreview}) {
      if (from->GetDetailState(stage) == selection::DetailState::Done) {
        to.SetDetailState(stage, selection::DetailState::Done);
      }
    }
    to.SetIconFile(from->GetIconFile());
    to.SetPreview(from->GetPreview());
    to.SetAngle(from->GetAngle());
    to.SetDescription(from->GetDescription());
    return;
  }
}

int PaneHolder::AddFiles(const std::vector<std::filesystem::path>& paths) {
  std::vector<std::filesystem::path> files;
  for (const auto& path : paths) {
    std::error_code error;
    // Folders are not uploaded; a drop of one adds nothing.
    if (std::filesystem::is_regular_file(path, error)) files.push_back(path);
  }
  if (files.empty()) return 0;
  std::unordered_set<const PaneItem*> before;
  for (const auto& item : GetPane().Items()) before.insert(item.get());
  const int added = list_.AddFiles(files);
  for (const auto& item : GetPane().Items()) {
    if (!before.count(item.get())) CopyLoadedDetails(*item);
  }
  ItemsChanged();
  return added;
}

void PaneHolder::Clear() {
  loader_.StopAll();
  list_.ClearPane(kind_);
  ItemsChanged();
}

void PaneHolder::RemoveSelected() {
  std::vector<ItemRef> doomed;
  for (const auto& item : GetPane().Items()) {
    if (item->IsSelected()) doomed.push_back(item);
  }
  for (const auto& item : doomed) {
    loader_.Cancel(*item);
    list_.RemoveItem(kind_, *item);
  }
  if (!doomed.empty()) {
    ShowItems();
    emit selectionChanged();
  }
}

void PaneHolder::SelectAll(bool select) {
  for (const auto& item : GetPane().Items()) item->SetSelected(select);
  SyncSelectionToView();
  Redraw();
  emit selectionChanged();
}

void PaneHolder::InvertSelection() {
  for (const auto& item : GetPane().Items()) item->SetSelected(!item->IsSelected());
  SyncSelectionToView();
  Redraw();
  emit selectionChanged();
}

void PaneHolder::CheckAll(bool check) {
  if (!Has(kCheckMarks)) return;
  if (check && !settings_->allowMultipleSelection) return;
  // A copy: each check tells the window, which may show the items again.
  for (const auto& item : std::vector<ItemRef>(GetPane().Items())) {
    if (!item->IsFolder()) list_.SetChecked(*item, check, false);
  }
  Redraw();
}

void PaneHolder::SortBy(selection::Pane::SortColumn column) {
  GetPane().SortBy(column);
  if (auto* tree = qobject_cast<QTreeView*>(item_view_)) {
    // The mark goes on the sorted column only.
    tree->header()->setSortIndicatorShown(true);
    tree->header()->setSortIndicator(static_cast<int>(column) - 1, GetPane().IsSortDescending()
                                                                       ? Qt::DescendingOrder
                                                                       : Qt::AscendingOrder);
  }
  ShowItems();
}

void PaneHolder::ToggleCheck(int index) {
  if (Busy() || !Has(kCheckMarks) || index < 0 || index >= static_cast<int>(GetPane().Size())) {
    return;
  }
  const ItemRef item = GetPane().Items()[index];
  const bool on = !item->IsChecked();
  if (item->IsSelected()) {
    // Every selected file follows the one the visitor clicked.
    std::vector<ItemRef> selected;
    for (const auto& other : GetPane().Items()) {
      if (other->IsSelected() && !other->IsFolder()) selected.push_back(other);
    }
    for (const auto& other : selected) list_.SetChecked(*other, on, false);
  } else {
    list_.SetChecked(*item, on, false);
  }
  Redraw();
}

void PaneHolder::Rotate(int index, int degrees) {
  if (Busy() || index < 0 || index >= static_cast<int>(GetPane().Size())) return;
  PaneItem& item = *GetPane().Items()[index];
  if (!CanRotate(*settings_, BrokenLimit(list_.Limits(), settings_->limits, item), item)) return;
  item.Rotate(degrees);
  RedrawItem(item);
}

void PaneHolder::Activate(int index) {
  if (Busy() || index < 0 || index >= static_cast<int>(GetPane().Size())) return;
  const ItemRef item = GetPane().Items()[index];
  if (item->IsFolder()) {
    emit folderActivated(item);
    return;
  }
  if (kind_ == selection::UploadList::PaneKind::Folder &&
      settings_->paneLayout == selection::PaneLayout::ThreePanes && !settings_->enableFileViewer) {
    item->SetSelected(true);
    Redraw();
    emit addToUploadListRequested(SelectedFiles());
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
  DescriptionEditor editor(FromUtf16(item->GetDescription()), settings.maxDescriptionLength,
                           settings.descriptionOk, settings.descriptionCancel, window());
  const QPoint corner =
      grid_ ? grid_->viewport()->mapToGlobal(grid_->TileViewportRect(index).topLeft())
            : mapToGlobal(QPoint(0, 0));
  editor.PlaceAt(corner);
  if (editor.exec() != QDialog::Accepted) return;
  const QString text = editor.Text();
  item->SetDescription(std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                                      static_cast<std::size_t>(text.size())));
  Redraw();
}

std::vector<std::filesystem::path> PaneHolder::SelectedFiles() const {
  std::vector<std::filesystem::path> files;
  for (const auto& item : const_cast<PaneHolder*>(this)->GetPane().Items()) {
    if (item->IsSelected() && !item->IsFolder()) files.push_back(item->GetPath());
  }
  return files;
}

void PaneHolder::Copy() {
  const auto files = SelectedFiles();
  if (files.empty()) return;
  QApplication::clipboard()->setMimeData(MakeFileMimeData(files, true).release());
}

void PaneHolder::Cut() {
  Copy();
  RemoveSelected();
}

void PaneHolder::Paste() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  if (!data) return;
  if (data->hasUrls()) {
    AddFiles(FilesOf(*data));
  } else if (data->hasImage() && settings_->showPasteButton) {
    PastePicture(qvariant_cast<QImage>(data->imageData()));
  }
}

void PaneHolder::PastePicture(const QImage& picture) {
  if (picture.isNull()) return;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  Pixova::CatchAll([&] {
    const auto path = selection::MakePastedFileName(host_.GetTextProperty(u"PasteFileTemplate"),
                                                    upload::GetUploadTempFolder(), local);
    if (!path) return;
    std::error_code ignored;
    std::filesystem::remove(*path, ignored);
    thumbnails::Thumbnailer::SaveHBitmapAsJpegToFile(nullptr, &picture, path->c_str(),
                                                     kPastedPictureQuality);
    AddFiles({*path});
  });
}

void PaneHolder::OnDetailLoaded(PaneItem& item) {
  RedrawItem(item);
}

void PaneHolder::RedrawItem(const PaneItem& item) {
  if (grid_) grid_->UpdateItem(item);
  model_->ItemChanged(item);
}

void PaneHolder::Redraw() {
  if (grid_) grid_->viewport()->update();
  if (item_view_) item_view_->viewport()->update();
}

void PaneHolder::SyncSelectionToView() {
  if (!item_view_) return;
  const QSignalBlocker blocker(item_view_->selectionModel());
  QItemSelection selection;
  const auto& items = GetPane().Items();
  for (int row = 0; row < static_cast<int>(items.size()); ++row) {
    if (items[row]->IsSelected()) {
      selection.select(model_->index(row, 0), model_->index(row, PaneModel::kColumnCount - 1));
    }
    if (items[row]->IsFocused()) {
      item_view_->selectionModel()->setCurrentIndex(model_->index(row, 0),
                                                    QItemSelectionModel::NoUpdate);
    }
  }
  item_view_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  item_view_->viewport()->update();
}

void PaneHolder::SyncSelectionFromView() {
  if (!item_view_) return;
  const QItemSelectionModel* model = item_view_->selectionModel();
  const auto& items = GetPane().Items();
  const int current = model->currentIndex().isValid() ? model->currentIndex().row() : -1;
  for (int row = 0; row < static_cast<int>(items.size()); ++row) {
    items[row]->SetSelected(model->isRowSelected(row, {}));
    items[row]->SetFocused(row == current);
  }
  emit selectionChanged();
}

bool PaneHolder::eventFilter(QObject* watched, QEvent* event) {
  const bool onView = watched == ListWindow();
  if (onView && event->type() == QEvent::KeyPress) {
    return HandleKey(static_cast<QKeyEvent*>(event));
  }
  if (event->type() == QEvent::ContextMenu &&
      (onView || (item_view_ && watched == item_view_->viewport()))) {
    auto* menuEvent = static_cast<QContextMenuEvent*>(event);
    ShowContextMenu(menuEvent->reason() == QContextMenuEvent::Keyboard
                        ? mapToGlobal(QPoint(kKeyboardMenuOffset, kKeyboardMenuOffset))
                        : menuEvent->globalPos());
    return true;
  }
  if (item_view_ && watched == item_view_->viewport() &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
    ClickOnRow(*static_cast<QMouseEvent*>(event));
  }
  if (item_view_ && watched == item_view_->viewport() && event->type() == QEvent::MouseMove &&
      Has(kDragSource)) {
    auto* move = static_cast<QMouseEvent*>(event);
    if ((move->buttons() & Qt::LeftButton) && !SelectedFiles().empty() &&
        item_view_->indexAt(move->position().toPoint()).isValid()) {
      StartDrag();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void PaneHolder::ClickOnRow(const QMouseEvent& event) {
  const int row = item_view_->indexAt(event.position().toPoint()).row();
  if (event.type() == QEvent::MouseButtonPress) {
    pressed_row_ = event.button() == Qt::LeftButton ? row : -1;
    return;
  }
  const bool click = event.button() == Qt::LeftButton && row >= 0 && row == pressed_row_ &&
                     !(event.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier));
  pressed_row_ = -1;
  // Without a file viewer a click on a file is the click on its check box.
  if (!click || !Has(kCheckMarks) || settings_->enableFileViewer) return;
  if (row < static_cast<int>(GetPane().Size()) && !GetPane().Items()[row]->IsFolder()) {
    ToggleCheck(row);
  }
}

bool PaneHolder::HandleKey(QKeyEvent* event) {
  const Qt::KeyboardModifiers modifiers =
      event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
  const int key = event->key();
  const bool editing = Has(kEditingKeys) && Has(kUploadPane);
  const bool known =
      key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space ||
      (modifiers == Qt::ControlModifier &&
       (key == Qt::Key_A || key == Qt::Key_D || key == Qt::Key_C || key == Qt::Key_Insert)) ||
      (editing && ((key == Qt::Key_Delete) ||
                   (modifiers == Qt::ControlModifier && (key == Qt::Key_X || key == Qt::Key_V)) ||
                   (modifiers == Qt::ShiftModifier && key == Qt::Key_Insert)));
  if (!known) return false;
  if (Busy()) return true;
  const auto& items = GetPane().Items();
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    const auto focused = std::find_if(items.begin(), items.end(),
                                      [](const auto& item) { return item->IsFocused(); });
    if (focused != items.end()) Activate(static_cast<int>(focused - items.begin()));
  } else if (key == Qt::Key_Space) {
    if (modifiers != Qt::NoModifier || !Has(kCheckMarks)) return false;
    const bool anyChecked = std::any_of(items.begin(), items.end(), [](const auto& item) {
      return item->IsSelected() && !item->IsFolder() && item->IsChecked();
    });
    if (!anyChecked && !settings_->allowMultipleSelection) return true;
    for (const auto& item : std::vector<ItemRef>(items)) {
      if (item->IsSelected() && !item->IsFolder()) list_.SetChecked(*item, !anyChecked, false);
    }
    Redraw();
  } else if (key == Qt::Key_A) {
    if (Has(kCheckMarks)) {
      CheckAll(true);
    } else {
      SelectAll(true);
    }
  } else if (key == Qt::Key_D) {
    if (Has(kCheckMarks)) {
      CheckAll(false);
    } else {
      SelectAll(false);
    }
  } else if (key == Qt::Key_C || (key == Qt::Key_Insert && modifiers == Qt::ControlModifier)) {
    Copy();
  } else if (key == Qt::Key_Delete && modifiers == Qt::NoModifier) {
    RemoveSelected();
  } else if (key == Qt::Key_X || (key == Qt::Key_Delete && modifiers == Qt::ShiftModifier)) {
    Cut();
  } else if (key == Qt::Key_V || key == Qt::Key_Insert) {
    Paste();
  }
  return true;
}

QMenu* PaneHolder::MakeContextMenu() {
  auto* menu = new QMenu(this);
  const PaneSettings& settings = *settings_;
  const auto add = [&](const QString& caption, bool enabled, auto&& command) {
    // An item without a text is left out.
    if (caption.isEmpty()) return static_cast<QAction*>(nullptr);
    QAction* action = menu->addAction(caption);
    action->setEnabled(enabled);
    connect(action, &QAction::triggered, this, command);
    return action;
  };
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
  const bool noneSelected =
      SelectedFiles().empty() && std::none_of(GetPane().Items().begin(), GetPane().Items().end(),
                                              [](const auto& item) { return item->IsSelected(); });
  add(settings.menuSelectAll, !empty, [this] { SelectAll(true); });
  add(settings.menuDeselectAll, !empty, [this] { SelectAll(false); });
  add(settings.menuInvertSelection, !empty, [this] { InvertSelection(); });
  const selection::PaneLayout layout = settings.paneLayout;
  if (kind_ == selection::UploadList::PaneKind::Folder) {
    if (layout != selection::PaneLayout::TwoPanes) {
      add(settings.menuAddToUploadList, !noneSelected,
          [this] { emit addToUploadListRequested(SelectedFiles()); });
      add(settings.menuAddAllToUploadList, !empty, [this] {
        std::vector<std::filesystem::path> files;
        for (const auto& item : GetPane().Items()) {
          if (!item->IsFolder()) files.push_back(item->GetPath());
        }
        emit addToUploadListRequested(files);
      });
    }
    menu->addSeparator();
    add(settings.menuRefresh, true, [this] { emit refreshRequested(); });
  } else if (layout != selection::PaneLayout::TwoPanes) {
    add(settings.menuRemoveFromUploadList, !noneSelected, [this] { RemoveSelected(); });
    add(settings.menuRemoveAllFromUploadList, !empty, [this] { Clear(); });
  }
  return menu;
}

void PaneHolder::ShowContextMenu(QPoint global) {
  if (Busy() || !settings_->showContextMenu) return;
  QMenu* menu = MakeContextMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(global);
}

void PaneHolder::StartDrag() {
  if (!Has(kDragSource)) return;
  const auto files = SelectedFiles();
  if (files.empty()) return;
  auto* drag = new QDrag(this);
  drag->setMimeData(MakeFileMimeData(files, false).release());
  drag->exec(Qt::CopyAction);
}

int PaneHolder::IndexAt(QPoint holderPoint) const {
  if (grid_) {
    const QPoint inViewport = grid_->viewport()->mapFrom(this, holderPoint);
    for (int index = 0; index < static_cast<int>(const_cast<PaneHolder*>(this)->GetPane().Size());
         ++index) {
      if (grid_->TileViewportRect(index).contains(inViewport)) return index;
    }
    return -1;
  }
  if (item_view_) {
    const QModelIndex index =
        item_view_->indexAt(item_view_->viewport()->mapFrom(this, holderPoint));
    return index.isValid() ? index.row() : -1;
  }
  return -1;
}

void PaneHolder::SetDropHighlight(int index) {
  if (index == drop_highlight_) return;
  const auto& items = GetPane().Items();
  if (drop_highlight_ >= 0 && drop_highlight_ < static_cast<int>(items.size())) {
    items[drop_highlight_]->SetDropHighlighted(false);
    RedrawItem(*items[drop_highlight_]);
  }
  drop_highlight_ = index;
  if (index >= 0 && index < static_cast<int>(items.size())) {
    items[index]->SetDropHighlighted(true);
    RedrawItem(*items[index]);
  }
}

void PaneHolder::dragEnterEvent(QDragEnterEvent* event) {
  if (Has(kDropTarget) && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void PaneHolder::dragMoveEvent(QDragMoveEvent* event) {
  if (!Has(kDropTarget) || !event->mimeData()->hasUrls()) return;
  event->acceptProposedAction();
  SetDropHighlight(IndexAt(event->position().toPoint()));
}

void PaneHolder::dragLeaveEvent(QDragLeaveEvent*) {
  SetDropHighlight(-1);
}

void PaneHolder::dropEvent(QDropEvent* event) {
  SetDropHighlight(-1);
  if (!Has(kDropTarget) || Busy()) return;
  const auto files = FilesOf(*event->mimeData());
  if (files.empty()) return;
  event->acceptProposedAction();
  AddFiles(files);
}

}  // namespace ui
