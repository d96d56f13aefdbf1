#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QProgressBar>
#include <QPushButton>
#include <functional>
#include <memory>

#include "ui/ElidedLabel.h"

namespace Sendora {
class PropertyRecord;
}

namespace selection {
class PaneItem;
}

namespace ui {

class ThumbnailWindow;

// The modeless dialog that follows an upload: the item, the bar, what is being done, the time
// estimate, a "close when complete" box, a picture area and a Cancel button that turns into
// Close when the upload has completed. Laid out in dialog units of its font; it can be made
// wider or narrower, never taller or shorter.
class UploadProgressDialog final : public QDialog {
 public:
  // The texts, the width and the picture size come from `properties` when it opens.
  // `onButton` runs when the visitor presses the button (or Escape).
  UploadProgressDialog(QWidget* parent, const Sendora::PropertyRecord& properties,
                       std::function<void()> onButton);

  // The bar, the three lines and the item whose picture shows (null: none).
  void Update(int maximum, int position, const QString& line1, const QString& line2,
              const QString& line3, std::shared_ptr<selection::PaneItem> item);
  // The upload has completed and the visitor asked to keep the dialog: the button closes.
  void TurnIntoCloseButton(const QString& text);
  bool IsCompleted() const { return completed_; }
  // Whether completion closes the dialog by itself: the box is hidden or checked.
  bool ClosesWhenComplete() const;

  QProgressBar& Bar() { return *bar_; }
  QPushButton& Button() { return *button_; }
  QCheckBox& CloseBox() { return *close_box_; }
  QFrame& PictureArea() { return *picture_area_; }
  ThumbnailWindow& Picture() { return *picture_; }
  const QString& Line(int line) const;
  ElidedLabel& Label(int line);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  int DialogX(int units) const;
  int DialogY(int units) const;

  std::function<void()> on_button_;
  ElidedLabel* lines_[3];
  QProgressBar* bar_;
  QCheckBox* close_box_;
  QFrame* picture_area_;
  ThumbnailWindow* picture_;
  QPushButton* button_;
  int picture_size_;
  int line_height_ = 0;
  int client_height_ = 0;
  int last_maximum_ = -1;
  int last_position_ = -1;
  bool completed_ = false;
};

}  // namespace ui
