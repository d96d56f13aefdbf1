// The four entry points of libsendora.so, and what loading and unloading the module does.
#include <dlfcn.h>

#include <QCoreApplication>
#include <QThread>
#include <filesystem>
#include <memory>

#include "control/ClassObject.h"
#include "control/ClassTable.h"
#include "control/ModuleReference.h"
#include "control/Registration.h"
#include "control/Sendora3.h"
#include "control/Sendora3Combo.h"
#include "control/SendoraThumbnail.h"
#include "pixova/Common/Library.h"
#include "platform/dispatch/QtDispatcher.h"
#include "ui/ControlWindow.h"
#include "ui/FolderComboWindow.h"
#include "ui/ThumbnailControlWindow.h"
#include "ui/panes/FilePanes.h"

namespace {

// A control placed in a host's window gets the control window there, at the control's extent.
QWidget* MakeControlWindow(Sendora::Sendora3& control, QWidget* parent) {
  auto* window = new ui::ControlWindow(control, ui::FilePanes(ui::PaneFactory::Standard()), parent);
  const Sendora::Sendora3::Extent extent = control.ControlExtent();
  if (extent.cx > 0 && extent.cy > 0) {
    window->resize(static_cast<int>(extent.cx), static_cast<int>(extent.cy));
  }
  window->show();
  return window;
}

// The folder combo's window at the combo's extent.
QWidget* MakeComboWindow(Sendora::Sendora3Combo& combo, QWidget* parent) {
  auto* window = new ui::FolderComboWindow(combo, parent);
  if (combo.ExtentWidth() > 0 && combo.ExtentHeight() > 0) {
    window->resize(static_cast<int>(combo.ExtentWidth()), static_cast<int>(combo.ExtentHeight()));
  }
  window->show();
  return window;
}

// The thumbnail control's window at its extent.
QWidget* MakeThumbnailWindow(Sendora::SendoraThumbnail& thumbnail, QWidget* parent) {
  auto* window = new ui::ThumbnailControlWindow(thumbnail, parent);
  if (thumbnail.ExtentWidth() > 0 && thumbnail.ExtentHeight() > 0) {
    window->resize(static_cast<int>(thumbnail.ExtentWidth()),
                   static_cast<int>(thumbnail.ExtentHeight()));
  }
  window->show();
  return window;
}

void DestroyWindow(QWidget* window) {
  delete window;
}

// The imaging library lives as long as the module is loaded, with LZW enabled; the controls
// make their windows with the module's user interface.
struct ModuleLifetime {
  ModuleLifetime() {
    Pixova::SetLzwEnabled(true);
    Sendora::Sendora3::SetWindowMaker({&MakeControlWindow, &DestroyWindow});
    Sendora::Sendora3Combo::SetWindowMaker({&MakeComboWindow, &DestroyWindow});
    Sendora::SendoraThumbnail::SetWindowMaker({&MakeThumbnailWindow, &DestroyWindow});
  }
  Pixova::LibraryScope library;
};
const ModuleLifetime g_lifetime;

std::filesystem::path ModulePath() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&ModulePath), &info) == 0 || !info.dli_fname) return {};
  std::error_code error;
  const std::filesystem::path path = std::filesystem::canonical(info.dli_fname, error);
  return error ? std::filesystem::path(info.dli_fname) : path;
}

// A host with a Qt event loop creates its controls on the GUI thread; the controls' posted
// work and timers then run in that loop, as window messages run in a window thread's loop.
// The module keeps its own dispatcher there, since the host's is not visible to it.
void InstallWindowDispatcher() {
  const QCoreApplication* application = QCoreApplication::instance();
  if (dispatch::Dispatcher::Current() || !application ||
      application->thread() != QThread::currentThread()) {
    return;
  }
  struct Installed {
    dispatch::QtDispatcher dispatcher;
    dispatch::ScopedCurrent current{dispatcher};
  };
  static thread_local std::unique_ptr<Installed> installed;
  installed = std::make_unique<Installed>();
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) com::HRESULT DllGetClassObject(const com::Guid& clsid,
                                                                      const com::Guid& iid,
                                                                      void** object) {
  if (!object) return com::E_POINTER;
  *object = nullptr;
  const Sendora::ClassInfo* info = Sendora::FindClass(clsid);
  if (!info || !info->create) return com::CLASS_E_CLASSNOTAVAILABLE;
  InstallWindowDispatcher();
  return com::MakeObject<Sendora::ClassObject>(*info)->QueryInterface(iid, object);
}

__attribute__((visibility("default"))) com::HRESULT DllCanUnloadNow() {
  return Sendora::ModuleReference::Count() == 0 ? com::S_OK : com::S_FALSE;
}

__attribute__((visibility("default"))) com::HRESULT DllRegisterServer() {
  const std::filesystem::path path = ModulePath();
  if (path.empty()) return com::SELFREG_E_CLASS;
  return Sendora::RegisterServer(path);
}

__attribute__((visibility("default"))) com::HRESULT DllUnregisterServer() {
  return Sendora::UnregisterServer();
}

}  // extern "C"
