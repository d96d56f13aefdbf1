#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "tests/support/ControlFolderFixture.h"
#include "ui/panes/PaneHolder.h"

namespace panes_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using selection::UploadList;

// Panes made over the lists of a control without its window. Pumps both the window system's
// events and the control's dispatcher, as the control's window thread does.
class PaneFixture : public testsupport::ControlFolderFixture {
 protected:
  PaneFixture() { probe.Set(u"PaneLayout", 2); }

  UploadList& List() { return probe.control->UploadList(); }

  std::unique_ptr<ui::PaneHolder> MakePane(UploadList::PaneKind kind, std::uint32_t flags,
                                           Sendora::ListView view, QSize size = QSize(500, 400)) {
    auto pane = std::make_unique<ui::PaneHolder>(*probe.control, style, kind);
    pane->SetFlags(flags);
    pane->SetView(view);
    pane->resize(size);
    pane->show();
    return pane;
  }

  void PumpOnce() override {
    QApplication::processEvents();
    ControlFolderFixture::PumpOnce();
  }
  // Waits until every item's `stages` have ended, loaded or failed.
  bool DetailsLoaded(ui::PaneHolder& pane, std::uint32_t stages = selection::kAllStages) {
    return Pump([&] {
      for (const auto& item : pane.GetPane().Items()) {
        for (const auto stage :
             {selection::kTypeAndIcon, selection::kFileFacts, selection::kPreview}) {
          if (!(stages & stage)) continue;
          const selection::DetailState state = item->GetDetailState(stage);
          if (state == selection::DetailState::Waiting ||
              state == selection::DetailState::Running) {
            return false;
          }
        }
      }
      return true;
    });
  }
  bool PreviewsLoaded(ui::PaneHolder& pane) { return DetailsLoaded(pane, selection::kPreview); }
  // Files put into the folder pane as navigation would.
  void FillFolderPane(ui::PaneHolder& pane, const std::vector<fs::path>& files) {
    for (const auto& file : files) {
      List().InsertIntoPane(UploadList::PaneKind::Folder,
                            std::make_shared<selection::PaneItem>(file, fs::is_directory(file)),
                            true);
    }
    pane.ItemsChanged();
  }
  void Settle() {
    for (int i = 0; i < 5; ++i) {
      QApplication::processEvents();
      probe.dispatcher.ProcessEvents(1ms);
    }
  }

  ui::PaneStyle style{probe.control->Properties()};
};

// Counts the paint events of the widgets it filters.
class PaintCounter final : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// The colour of one pixel of what the widget shows now.
inline QColor PixelOf(QWidget& widget, QPoint point) {
  return widget.grab().toImage().pixelColor(point);
}

}  // namespace panes_test
