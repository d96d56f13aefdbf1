/*
 * Replaces the base factory's folder and upload pane makers; everything else in base is kept. Each
 * maker builds a PaneHolder for the window's control, sets its flags, and sets its view from the
 * control's folder or upload view property. It then connects the pane's signals: a view change
 * fires the control's view-change event with the pane's number, an activated folder makes the
 * control navigate to it, and a refresh request invokes the control's Refresh method.
 */
#include "ui/panes/FilePanes.h"

#include <filesystem>
#include <vector>

#include "control/ControlEvents.h"
#include "control/MethodTable.h"
#include "control/PropertyRecord.h"
#include "control/Sendora3.h"
#include "platform/com/Unicode.h"
#include "selection/ItemPathInfo.h"
#include "ui/ControlWindow.h"
#include "ui/panes/PaneHolder.h"

namespace ui {
namespace {

using Kind = selection::UploadList::PaneKind;

void CallMethod(Sendora::Sendora3& control, Sendora::MethodId method,
                std::vector<com::Variant> args = {}) {
  com::Variant result;
  // Goes through the control's dispatch entry like an outside call; the result is discarded.
  control.Invoke(static_cast<com::DISPID>(method), com::DISPATCH_METHOD, args, &result, nullptr);
}

PaneHolder* MakePane(ControlWindow& window, Kind kind, std::uint32_t flags) {
  Sendora::Sendora3& control = window.Control();
  auto* pane = new PaneHolder(control, window.Style(), kind, &window);
  pane->SetFlags(flags);
  pane->SetView(control.Properties().Enumeration<Sendora::ListView>(
      kind == Kind::Folder ? Sendora::PropertyId::FolderView : Sendora::PropertyId::UploadView));
  // The window reports the pane's first view; later changes are reported from here.
  const std::int32_t number = kind == Kind::Folder ? 0 : 1;
  // The pane is the context, so this connection ends when the pane is deleted.
  QObject::connect(pane, &PaneHolder::viewChanged, pane, [&control, number](Sendora::ListView) {
    control.Events().FireViewChange(number);
  });
  // By the item, not its path: a virtual folder (Computer, Trash) has none.
  QObject::connect(pane, &PaneHolder::folderActivated, &window,
                   [&control](std::shared_ptr<selection::PaneItem> folder) {
                     control.NavigateTo(selection::ItemPathInfo::FromPidl(folder->GetItemId()));
                   });
  QObject::connect(pane, &PaneHolder::refreshRequested, &window,
                   [&control] { CallMethod(control, Sendora::MethodId::Refresh); });
  // The items are loaded last, after the flags, view and connections are in place.
  pane->ItemsChanged();
  return pane;
}

}  // namespace

PaneFactory FilePanes(PaneFactory base) {
  base.makeFolderPane = [](ControlWindow& window, std::uint32_t flags) -> QWidget* {
    return MakePane(window, Kind::Folder, flags);
  };
  base.makeUploadPane = [](ControlWindow& window, std::uint32_t flags) -> QWidget* {
    return MakePane(window, Kind::Upload, flags);
  };
  return base;
}

}  // namespace ui
