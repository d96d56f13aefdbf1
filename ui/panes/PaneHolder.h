#pragma once

#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "control/PaneCommands.h"
#include "selection/Pane.h"
#include "selection/PaneItem.h"
#include "selection/PaneLoader.h"
#include "selection/UploadList.h"
#include "ui/ListPane.h"
#include "ui/PaneFlags.h"
#include "ui/PaneSettings.h"
#include "ui/panes/PaneController.h"

class QAbstractItemView;
class QMenu;

namespace Sendora {
class Sendora3;
}

namespace ui {

class PaneModel;
class PanePlaceholder;
class PaneView;
class ThumbnailGrid;

// One file pane of the control: the folder pane or the upload pane. It shows the pane's items
// in one view (the thumbnail grid, or a list or details view over the item model), all of
// which read the pane's selection and hand their input to one controller; it loads the items'
// details in the background, most wanted what is on screen, and carries out what the visitor
// asks: checking, rotating, describing, opening, the context menu, dragging, dropping,
// copying and pasting.
class PaneHolder final : public QWidget,
                         public ListPane,
                         private PaneStyle::Listener,
                         private PaneActions,
                         private selection::PaneSelection::Observer {
  Q_OBJECT

 public:
  using View = Sendora::ListView;
  using FileOpener = std::function<void(const std::filesystem::path&)>;

  // `style` is the settings the pane draws and behaves by; it must outlive the pane.
  PaneHolder(Sendora::Sendora3& control, PaneStyle& style, selection::UploadList::PaneKind kind,
             QWidget* parent = nullptr);
  ~PaneHolder() override;

  // PaneFlag bits.
  void SetFlags(std::uint32_t flags);
  std::uint32_t Flags() const { return flags_; }
  void SetView(View view);
  View GetView() const { return view_; }

  selection::Pane& GetPane() { return list_.GetPane(kind_); }
  selection::PaneSelection& Selection() { return GetPane().Selection(); }
  selection::PaneLoader& Loader() { return loader_; }
  PaneModel& Model() { return *model_; }
  PaneController& Controller() { return controller_; }
  // The view showing the items now: the grid, or the list or details view.
  QWidget* ListWindow() const;
  ThumbnailGrid* Grid() const { return grid_; }
  QAbstractItemView* ItemView() const { return item_view_; }
  // The placeholder text shown instead of the items; empty while the items show.
  QString PlaceholderText() const;

  // The pane's items changed from outside (a folder was read into it): loads their details,
  // sorts them again and shows them.
  void ItemsChanged();
  // ListPane: shows the items again when the pane holds others than it shows, else redraws
  // their marks.
  void ListChanged() override;
  void ShowView(View view) override { SetView(view); }
  // The visitor's way into the upload pane (drop, paste, Add): files already there are
  // refused silently, the others go through the limit checks. Returns how many were added.
  int AddFiles(const std::vector<std::filesystem::path>& paths);
  void SelectAll(bool select);
  void InvertSelection();
  void SortBy(selection::Pane::SortColumn column);
  // ListPane: the outermost bracket shows "Loading files..." in place of the items at once,
  // before the filling that follows returns to the event loop.
  void BeginUpdate() override;
  void EndUpdate() override;

  // PaneActions, public for the menu and for tests.
  bool Busy() const override;
  void ToggleCheck(int index) override;
  void CheckAll(bool check) override;
  void Rotate(int index, int degrees) override;
  void Activate(int index) override;
  void EditDescription(int index) override;
  bool Copy() override;
  bool Cut() override;
  bool Paste() override;
  // The context menu for the pane as it is now; the caller owns it.
  QMenu* MakeContextMenu();
  // Opening a file with the desktop's program; tests may watch it instead.
  void SetFileOpener(FileOpener opener) { opener_ = std::move(opener); }

 signals:
  void viewChanged(Sendora::ListView view);
  void folderActivated(std::shared_ptr<selection::PaneItem> item);
  void refreshRequested();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // A new desktop palette: the list and details views take their text colour again.
  void changeEvent(QEvent* event) override;
  // Shown, or moved to a screen of another device pixel ratio: previews follow the ratio.
  bool event(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  // While the placeholder shows, the pane itself has the keys and the menu.
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The views take the new settings; the list and details views keep the background in their
  // palette, the grid and the placeholder read it when they paint.
  void SettingsChanged(const std::shared_ptr<const PaneSettings>& settings) override;
  // The views draw the new selection.
  void SelectionChanged(selection::PaneSelection& selection) override;
  // PaneActions
  bool HasCheckMarks() const override { return Has(kCheckMarks); }
  bool HasDragSource() const override { return Has(kDragSource); }
  bool PressChecks(int index) const override;
  void ToggleSelectedChecks() override;
  void StartDrag() override;
  bool RemoveSelected() override;

  bool Has(PaneFlag flag) const { return (flags_ & flag) != 0; }
  void CreateListWindow();
  void DestroyListWindow();
  void ShowItems();
  void UpdatePlaceholder();
  void ApplyBackground();
  // Previews are made at the screen's own pixels: when the window's ratio is not the one
  // they were made for, they are made again (the old ones stand in until then).
  void FollowDevicePixelRatio();
  void OnDetailLoaded(selection::PaneItem& item);
  void RedrawItem(const selection::PaneItem& item);
  void Redraw();
  // What is on screen goes to the front of the loading queues; asked by a timer after the
  // views scroll, resize or get new items, never by painting.
  void LoadVisibleFirst();
  void ShowContextMenu(QPoint global);
  void AddTileCommands(QMenu& menu);
  void SetDropHighlight(int index);
  int IndexAt(QPoint holderPoint) const;
  // Runs a command of the control on the lists; the pane then shows what it holds (a window
  // around the panes would have told it already).
  template <typename Command>
  auto Run(Command&& command);

  selection::SelectionHost& host_;
  selection::UploadList& list_;
  Sendora::PaneCommands& commands_;
  PaneStyle& style_;
  std::shared_ptr<const PaneSettings> settings_;
  selection::UploadList::PaneKind kind_;
  // The device pixel ratio previews are made for.
  double preview_ratio_ = 1;
  selection::PaneLoader loader_;
  std::unique_ptr<PaneModel> model_;
  PaneController controller_;
  std::uint32_t flags_ = 0;
  View view_ = View::Thumbnails;
  ThumbnailGrid* grid_ = nullptr;
  QAbstractItemView* item_view_ = nullptr;
  // The grid or the list or details view, whichever shows the items.
  PaneView* pane_view_ = nullptr;
  PanePlaceholder* placeholder_ = nullptr;
  QTimer visible_items_;
  int update_nesting_ = 0;
  int drop_highlight_ = -1;
  // What the view was last given, to tell a change of marks from a change of items.
  std::size_t shown_count_ = 0;
  const selection::PaneItem* shown_first_ = nullptr;
  const selection::PaneItem* shown_last_ = nullptr;
  FileOpener opener_;
};

}  // namespace ui
