#pragma once

#include <QFont>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <array>

#include "control/IControlWindow.h"
#include "control/MethodTable.h"
#include "selection/PaneSelection.h"
#include "ui/LayoutGeometry.h"
#include "ui/PaneFactory.h"
#include "ui/PaneSettings.h"

namespace Sendora {
class Sendora3;
}

namespace ui {

class SplitterBar;
class StatusPane;
class UploadProgressDialog;

// The control's window: the tree, the folder pane and the upload pane, the command buttons
// above them, the upload-list buttons between the two list panes, the status strip at the
// bottom, and the two splitters. Every child sits at the rectangle the layout gives it; the
// window follows the control's properties while it exists and shows its uploads.
//
// The window must go before the control: it detaches itself from the control when deleted.
class ControlWindow final : public QWidget,
                            public Sendora::IAttachedWindow,
                            private selection::PaneSelection::Observer {
 public:
  ControlWindow(Sendora::Sendora3& control, PaneFactory panes = PaneFactory::Placeholders(),
                QWidget* parent = nullptr);
  ~ControlWindow() override;

  Sendora::Sendora3& Control() { return control_; }
  // The settings the file panes draw by.
  PaneStyle& Style() { return style_; }
  // The child in a slot, or null when it does not exist.
  QWidget* ChildWidget(Child child) const { return children_[Index(child)]; }
  const LayoutResult& Layout() const { return layout_; }
  StatusPane* Status() const;
  UploadProgressDialog* ProgressDialog() const;
  const QFont& ButtonFont() const { return button_font_; }
  // The bar shown while a splitter is dragged.
  const QWidget& SplitterTrackingBar() const;

  // Sendora::IAttachedWindow
  void ApplyPropertyChange(Sendora::PropertyId id, Sendora::SideEffect effect) override;
  std::int32_t ApplyPaneSize(Sendora::PropertyId id, std::int32_t requested) override;
  void ShowMessageBox(std::u16string_view text, std::u16string_view caption) override;
  std::optional<net::Credentials> AskLogin(const net::LoginPrompt& prompt) override;
  void OnUploadListChanged() override;
  void OnFolderPaneFilling(bool filling) override;
  std::optional<std::vector<std::filesystem::path>> PickFiles(
      const Sendora::FilePickRequest& request) override;
  std::optional<Sendora::FolderPick> PickFolder(const Sendora::FolderPickRequest& request) override;
  void OpenProgressDialog() override;
  void UpdateProgressDialog(std::int32_t maximum, std::int32_t position,
                            const std::u16string& line1, const std::u16string& line2,
                            const std::u16string& line3,
                            std::shared_ptr<selection::PaneItem> item) override;
  void CloseProgressDialog(bool success) override;
  void ShowStatusProgress(std::int32_t value, std::int32_t maximum) override;
  void HideStatusProgress() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  enum class Drag { None, Vertical, Horizontal };

  static std::size_t Index(Child child) { return static_cast<std::size_t>(child); }

  PaneLayout Arrangement() const;
  // Which children should exist, from the properties; makes and deletes them.
  void SyncPanes();
  void SyncButtons();
  void SyncStatusPane();
  void SetChild(Child child, QWidget* widget);
  QPushButton* MakeButton(Child child);
  LayoutInput ReadLayoutInput() const;
  // Places every child and fires PaneResize. Not run while the window has no area.
  void Relayout();
  void FixStackingAndTabOrder();
  void DeferredInitialization();
  void UpdateSelectedFiles();
  // The Delete and upload-list buttons follow the panes' selections.
  void SelectionChanged(selection::PaneSelection& selection) override;
  void UpdateCommandButtons();
  void OnButton(Child child);
  void CallMethod(Sendora::MethodId method);
  Drag HitTest(QPoint point) const;
  void EndDrag(bool apply);

  Sendora::Sendora3& control_;
  PaneStyle style_;
  PaneFactory panes_;
  std::array<QWidget*, kChildCount> children_{};
  QFont button_font_;
  LayoutResult layout_;
  SplitterBar* splitter_bar_;
  QPointer<UploadProgressDialog> dialog_;
  Drag drag_ = Drag::None;
  QPoint drag_start_;
  int drag_start_size_ = 0;
  int drag_size_ = 0;
};

}  // namespace ui
