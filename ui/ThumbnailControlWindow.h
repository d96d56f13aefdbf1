#pragma once

#include <QWidget>

#include "control/SendoraThumbnail.h"

namespace ui {

class ThumbnailWindow;

// The thumbnail control's window: the picture window over its whole client area, given the
// control's item, colour and view.
class ThumbnailControlWindow final : public QWidget, public Sendora::IThumbnailPicture {
 public:
  ThumbnailControlWindow(Sendora::SendoraThumbnail& control, QWidget* parent);
  ~ThumbnailControlWindow() override;

  ThumbnailWindow& Picture() { return *picture_; }

  // Sendora::IThumbnailPicture
  void ShowItem(std::shared_ptr<selection::PaneItem> item) override;
  void SetBackground(Sendora::ColorValue color) override;
  void SetView(std::int32_t view) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  Sendora::SendoraThumbnail& control_;
  ThumbnailWindow* picture_;
};

}  // namespace ui
