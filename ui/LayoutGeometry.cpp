#include "ui/LayoutGeometry.h"

#include <algorithm>

namespace ui {
namespace {

// A rectangle from its edges; edges that cross give an empty rectangle at the left/top edge.
QRect Edges(int left, int top, int right, int bottom) {
  return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

constexpr Child kPanes[] = {Child::Tree, Child::FolderPane, Child::UploadPane, Child::StatusPane};

bool IsPane(Child child) {
  return std::find(std::begin(kPanes), std::end(kPanes), child) != std::end(kPanes);
}

}  // namespace

LayoutResult ComputeLayout(const LayoutInput& in) {
  LayoutResult out;
  const int W = in.width;
  const int H = in.height;
  const int P = in.padding;
  const bool onePane = in.arrangement == PaneLayout::OnePane;
  const bool threePanes = in.arrangement == PaneLayout::ThreePanes;
  const auto width = [&](Child c) { return in.Size(c).width(); };
  const auto height = [&](Child c) { return in.Size(c).height(); };
  const auto exists = [&](Child c) { return !in.Size(c).isEmpty(); };
  const auto place = [&](Child c, QRect rect) {
    out.rects[static_cast<std::size_t>(c)] = rect;
    out.placed[static_cast<std::size_t>(c)] = true;
  };

  // Outside ThreePanes the folder pane cannot fill: it takes its default height again.
  std::int32_t folderPaneHeight = in.folderPaneHeight;
  if (folderPaneHeight == -1 && !threePanes) folderPaneHeight = kDefaultFolderPaneHeight;
  const bool fills = folderPaneHeight == -1;

  // Top row.
  const int rowTop = in.showButtons || in.showDeleteButton ? in.textHeight + 10 + kGap : 0;
  int topW = 0;
  if (exists(Child::DeleteButton)) topW += width(Child::DeleteButton) + kGap;
  if (in.showButtons) {
    if (exists(Child::StopButton)) topW += width(Child::StopButton) + kGap;
    if (onePane) {
      if (exists(Child::AddFilesButton)) topW += width(Child::AddFilesButton) + kGap;
      if (exists(Child::AddFoldersButton)) topW += width(Child::AddFoldersButton) + kGap;
    } else if (in.allowMultipleSelection) {
      if (exists(Child::SelectAllButton)) topW += width(Child::SelectAllButton) + kGap;
      if (exists(Child::DeselectAllButton)) topW += width(Child::DeselectAllButton) + kGap;
    }
    if (exists(Child::SendButton)) topW += P + width(Child::SendButton);
  }
  topW = std::max(topW, P + 50);

  // Middle row: the upload-list buttons between the folder pane and the upload pane.
  const bool middleRow = threePanes && in.showUploadListButtons;
  int midW = 0;
  int midH = 0;
  if (middleRow) {
    midW = (exists(Child::PasteButton) ? width(Child::PasteButton) + kGap : 0) + P +
           width(Child::RemoveAllButton) + width(Child::RemoveButton) + width(Child::AddAllButton) +
           width(Child::AddButton) + 3 * kGap;
    // As high as the tallest button of the row (an icon-only Add button is lower than the
    // captioned ones beside it, which would otherwise reach into the upload pane).
    for (Child c : {Child::PasteButton, Child::AddButton, Child::AddAllButton, Child::RemoveButton,
                    Child::RemoveAllButton}) {
      midH = std::max(midH, height(c) + kGap);
    }
  }

  const int status = in.showStatusPane ? kStatusStripHeight : 0;

  // The tree column, splitter included; never narrower than the splitter itself.
  const bool tree = !onePane && in.treePaneWidth != -1;
  int treeCol = 0;
  if (tree) {
    const int T = std::max<int>(in.treePaneWidth, kMinimumPaneSize);
    const int limit = W - P - std::max(topW, midW) - kGap;
    treeCol = std::max(kGap, T >= limit ? limit + kGap : T + kGap);
  }

  // Folder pane height.
  int F = 0;
  if (threePanes) {
    if (fills) {
      F = H - P - midH - status - rowTop - P;
    } else {
      F = std::max<int>(folderPaneHeight, kMinimumPaneSize);
      if (H < P + F + status + rowTop + 55) F = H - P - status - rowTop - 55;
    }
    F = std::max(F, 0);
  }

  // Panes.
  if (onePane) {
    place(Child::UploadPane, Edges(P, P + rowTop, W - P, H - P - status));
  } else {
    if (tree) place(Child::Tree, Edges(P, P, P + treeCol - kGap, H - P - status));
    if (threePanes) {
      place(Child::FolderPane, Edges(P + treeCol, P + rowTop, W - P, F + P + rowTop));
      if (!fills) {
        place(Child::UploadPane,
              Edges(P + treeCol, F + P + midH + rowTop + kGap, W - P, H - P - status));
      }
    } else {
      place(Child::FolderPane, Edges(P + treeCol, P + rowTop, W - P, H - P - status));
    }
  }
  if (in.showStatusPane) place(Child::StatusPane, Edges(P, H - P - status + kGap, W - P, H - P));

  // Top row, right group, from the right edge leftwards.
  int x = W;
  const auto placeLeftOf = [&](Child c) {
    if (!exists(c)) return;
    place(c, Edges(x - width(c) - kGap, P, x - kGap, P + height(c)));
    x -= width(c) + kGap;
  };
  if (in.showButtons) {
    if (exists(Child::SendButton)) {
      x = W - P - width(Child::SendButton);
      place(Child::SendButton, Edges(x, P, W - P, P + height(Child::SendButton)));
    }
    if (!onePane && in.allowMultipleSelection) {
      placeLeftOf(Child::DeselectAllButton);
      placeLeftOf(Child::SelectAllButton);
    }
    placeLeftOf(Child::StopButton);
  }
  if (exists(Child::DeleteButton)) {
    x -= width(Child::DeleteButton) + kGap;
    // At the folder pane's left edge, unless the right group reaches further left.
    if (!onePane) x = std::min(x, P + treeCol);
    place(Child::DeleteButton,
          Edges(x, P, x + width(Child::DeleteButton), P + height(Child::DeleteButton)));
  }
  if (in.showButtons && onePane) {
    int left = P;
    for (Child c : {Child::AddFilesButton, Child::AddFoldersButton}) {
      if (!exists(c)) continue;
      place(c, Edges(left, P, left + width(c), P + height(c)));
      left += width(c) + kGap;
    }
  }

  // Middle row, right-aligned.
  if (middleRow) {
    const int y = F + P + rowTop + kGap;
    int right = W - P;
    for (Child c : {Child::RemoveAllButton, Child::RemoveButton, Child::AddAllButton,
                    Child::AddButton, Child::PasteButton}) {
      if (!exists(c)) continue;
      place(c, Edges(right - width(c), y, right, y + height(c)));
      right -= width(c) + kGap;
    }
  }

  // What a window too small for its content cannot show: everything is clipped to the client
  // area, and a button that would cover a pane or another button is left out.
  const QRect client(0, 0, std::max(W, 0), std::max(H, 0));
  for (std::size_t i = 0; i < kChildCount; ++i) {
    if (out.placed[i]) out.rects[i] = out.rects[i].intersected(client);
  }
  for (std::size_t i = 0; i < kChildCount; ++i) {
    if (!out.placed[i] || IsPane(static_cast<Child>(i))) continue;
    bool covers = out.rects[i].isEmpty();
    for (std::size_t j = 0; j < kChildCount && !covers; ++j) {
      const bool earlier = j < i || IsPane(static_cast<Child>(j));
      covers = j != i && earlier && out.placed[j] && out.rects[i].intersects(out.rects[j]);
    }
    if (covers) {
      out.rects[i] = QRect();
      out.placed[i] = false;
    }
  }

  out.topRowHeight = rowTop;
  out.middleRowHeight = midH;
  out.folderPaneFills = threePanes && fills;
  out.treePaneWidth = tree ? treeCol - kGap : in.treePaneWidth;
  // Outside ThreePanes the request stands, -1 included, for a later switch to ThreePanes.
  out.folderPaneHeight = threePanes && !fills ? F : in.folderPaneHeight;
  return out;
}

}  // namespace ui
